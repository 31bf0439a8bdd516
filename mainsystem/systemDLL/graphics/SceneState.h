#pragma once
// The scene's part of the graphics state: the staged records, the position tables of the
// layout files and the pictures the player has seen.
#include "graphics/SceneLayout.h"
#include "graphics/SceneRecords.h"
#include "graphics/SeenPictures.h"

#include <atomic>

namespace graphics {

struct SceneState {
    StagedScene staged;
    PositionTable positions; // ALIGN.INI: where bust-ups stand
    FaceTable faces;         // FACE.INI: where faces sit, and their message boxes
    SeenPictures seen;
    // A clear asked for by another thread (a script file dropped on the window): the staged
    // records belong to the script thread, which clears them at its next apply, or when the
    // dropped script starts if no apply came first.
    std::atomic<bool> clearRequested{false};
};

} // namespace graphics
