#pragma once
// The graphics subsystem's state inside the game object: the display device, the frame's
// back buffer as a picture, and the Screen. The scene and what builds on it keep their
// state here too, after the Screen.
#include "frame/OCGame.h"
#include "graphics/DisplayDevice.h"
#include "graphics/SceneState.h"
#include "graphics/Screen.h"
#include "graphics/SurfacePicture.h"

namespace graphics {

struct GraphicsState : SubsystemState {
    static constexpr Subsystem slot = Subsystem::Graphics;

    DisplayDevice display;
    // Declared before the Screen, which draws into it until it stops.
    SurfacePicture backBuffer;
    // The scene's pictures are on the Screen's layers: declared before it, like the back
    // buffer, so that they outlive it.
    SceneState scene;
    Screen screen;
};

// The game's graphics state, attached on first use (at start-up, on the window thread,
// before any other thread runs).
GraphicsState& graphicsState(OCGame& game);

// Attaches the graphics state and fills the frame's graphics hooks.
void attachGraphics(OCGame& game);

// The MMXUsed setting picks the pixel rules and kernels: call after the settings change.
void applyPixelSetting();

} // namespace graphics
