// The input is a seq value: its waypoints are parsed and a layer is walked along them (a
// bounded number of steps, round the list more than once), ending each waypoint exactly at
// its target. The same text is read as a FLASH colour.
#include "graphics/Motion.h"
#include "graphics/Picture.h"
#include "graphics/Screen.h"
#include "graphics/Scroll.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

using namespace graphics;

constexpr int32_t LayerId = 8;
constexpr int64_t MaxSteps = 4096;

Screen& screen() {
    static Picture picture;
    static Screen* s = [] {
        auto* created = new Screen;
        picture.create(4, 4, 24);
        created->addLayer(LayerId, &picture);
        return created;
    }();
    return *s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    uint32_t colour = 0;
    (void)flashColour(text, colour);

    const std::vector<Waypoint> waypoints = parseScrollSequence(text);
    for (const Waypoint& w : waypoints) {
        if (w.x < -ScrollReach || w.x > ScrollReach || w.y < -ScrollReach || w.y > ScrollReach)
            std::abort();
    }
    if (waypoints.empty())
        return 0;
    Screen& s = screen();
    s.moveLayer(LayerId, 0, 0);
    ScrollGroup group;
    group.layerId = LayerId;
    group.marksCompletion = true;
    group.waypoints = waypoints;
    prepareWaypoint(s, group);
    for (int64_t step = 0; step < MaxSteps && !group.done; ++step) {
        const size_t index = group.index;
        const bool last = group.remaining == 1;
        advanceGroup(s, group);
        if (last) {
            // The end of a waypoint puts the layer on its target exactly.
            const ScreenLayer* l = s.findLayer(LayerId);
            if (!l || l->left != -waypoints[index].x || l->top != -waypoints[index].y)
                std::abort();
        }
    }
    return 0;
}
