#pragma once
// Where the game window opens on the desktop and how large: centred in the work area unless
// a saved position is known, the question when the screen is smaller than the picture, the
// size the player last gave the window, never larger than the work area, clamping. Pure
// functions of what the desktop and the settings say; sizes are in the desktop's
// device-independent pixels, so a HiDPI screen's work area is its device size over its
// ratio.
#include "platform/MessageBox.h"
#include "platform/Surface.h"
#include "platform/Window.h"

#include <cstdint>
#include <optional>

namespace frame {

struct PlacementInput {
    platform::Rect workArea;
    int32_t clientWidth = 800;
    int32_t clientHeight = 600;
    platform::FrameMetrics frame;
    std::optional<int32_t> savedX; // XPos
    std::optional<int32_t> savedY; // YPos
    std::optional<platform::Size> savedSize; // WindowWidth, WindowHeight
    uint32_t fullScreenSetting = 0;
};

struct Placement {
    int32_t x = 0;
    int32_t y = 0;
    int32_t outerWidth = 0;
    int32_t outerHeight = 0;
    platform::Size client; // the window's client size (the picture is scaled into it)
    bool fullScreen = false; // full screen requested (setting, or Yes to the question)
    bool cancelled = false;  // Cancel to the question: start-up ends
};

int32_t outerWidth(int32_t clientWidth, const platform::FrameMetrics& frame);
int32_t outerHeight(int32_t clientHeight, const platform::FrameMetrics& frame);

// The wanted client size when its outer size fits the work area; else the largest size of
// the picture's aspect that does. At least 1 x 1.
platform::Size fitClientSize(platform::Size wanted, platform::Size picture,
                             const platform::Rect& workArea, const platform::FrameMetrics& frame);

// True when the window does not fit the work area in a window (and the setting does not
// ask for full screen): the player is asked before the window opens.
bool needsSmallScreenQuestion(const PlacementInput& in);

// The placement; `answer` is the player's answer to the small-screen question (used only
// when needsSmallScreenQuestion).
Placement placeWindow(const PlacementInput& in, platform::Answer answer = platform::Answer::None);

} // namespace frame
