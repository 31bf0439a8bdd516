#pragma once
// The scene's part of the graphics state: the staged records, the position tables of the
// layout files and the pictures the player has seen.
#include "graphics/SceneLayout.h"
#include "graphics/SceneRecords.h"
#include "graphics/SeenPictures.h"

namespace graphics {

struct SceneState {
    StagedScene staged;
    PositionTable positions; // ALIGN.INI: where bust-ups stand
    FaceTable faces;         // FACE.INI: where faces sit, and their message boxes
    SeenPictures seen;
};

} // namespace graphics
