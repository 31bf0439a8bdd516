#pragma once
// Where the game window opens on the desktop: centred in the work area unless a saved
// position is known, the question when the screen is smaller than the window, clamping.
// A pure function of what the desktop and the settings say.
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
    uint32_t fullScreenSetting = 0;
};

struct Placement {
    int32_t x = 0;
    int32_t y = 0;
    int32_t outerWidth = 0;
    int32_t outerHeight = 0;
    bool fullScreen = false; // full screen requested (setting, or Yes to the question)
    bool cancelled = false;  // Cancel to the question: start-up ends
};

int32_t outerWidth(int32_t clientWidth, const platform::FrameMetrics& frame);
int32_t outerHeight(int32_t clientHeight, const platform::FrameMetrics& frame);

// True when the window does not fit the work area in a window (and the setting does not
// ask for full screen): the player is asked before the window opens.
bool needsSmallScreenQuestion(const PlacementInput& in);

// The placement; `answer` is the player's answer to the small-screen question (used only
// when needsSmallScreenQuestion).
Placement placeWindow(const PlacementInput& in, platform::Answer answer = platform::Answer::None);

} // namespace frame
