#pragma once
// SCROLL: picture layers slid along waypoints. One group alone runs on the script thread
// (synchronous, `time` tenths of a second a waypoint) or, with async="TRUE", on the
// presentation thread as the ticker of slot 3, one step a tick and round its waypoints for
// ever until the next SCROLL. Two or three groups (num2, num3) run together on the script
// thread, 100 ms a step, until each has been round its waypoints once. Where a synchronous
// scroll leaves a layer is stored in its picture record, so that a rebuilt or saved scene
// keeps it.
//
// A waypoint (x, y, n) brings the picture's point (x, y) to the screen's top-left corner
// in n steps: the layer goes to (-x, -y). Positions are kept in 8.8 fixed point.
#include "graphics/Screen.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

class OCGame;

namespace graphics {

struct Waypoint {
    int32_t x = 0;
    int32_t y = 0;
    int32_t n = 0;
    friend bool operator==(const Waypoint&, const Waypoint&) = default;
};

// Coordinates are held within this many pixels either way, so that the fixed-point
// arithmetic cannot overflow.
inline constexpr int32_t ScrollReach = 1 << 22;
// Displacements and positions held within ScrollReach, so that a layer's rectangle (its
// position plus its size) stays a 32-bit number.
inline int32_t withinReach(int32_t v) { return std::clamp(v, -ScrollReach, ScrollReach); }

// The waypoints of a `seq` value: the text split at '(', ')' and ',' (empty pieces and
// pieces of blanks only skipped), the numbers taken three at a time as x, y and n; a
// trailing incomplete triple is dropped. Coordinates are held within ScrollReach.
std::vector<Waypoint> parseScrollSequence(std::string_view seq);

struct ScrollGroup {
    int32_t record = 0;
    int32_t layerId = -1;
    std::vector<Waypoint> waypoints;
    size_t index = 0; // the waypoint being approached
    int64_t px = 0;   // the position, pixels x 256
    int64_t py = 0;
    int64_t dx = 0; // the change a step
    int64_t dy = 0;
    int64_t remaining = 0;
    bool done = false;
    bool marksCompletion = false; // done is set only for groups that mark their completion
    bool opaqueFullScreen = false;
};

// The current waypoint made ready from where the layer is now: n steps of (target - p) / n
// (truncating), or one step straight there when n is not positive.
void prepareWaypoint(Screen& screen, ScrollGroup& group);
// One step: the layer moved to the position, the position moved on; at the end of a
// waypoint the layer goes exactly to its target and the next waypoint (the first again
// after the last, marking the group done) is prepared.
void advanceGroup(Screen& screen, ScrollGroup& group);

// The SCROLL tag.
void scrollTag(OCGame& game, std::string_view entryText);

} // namespace graphics
