#pragma once
// Turning a staged record into its picture: colours, the picture files of the picture
// folder (with the extra-CG variant first when the player asked for it), zoom, shade, the
// composed and pre-composed character pictures, and where each picture is placed.
#include "graphics/SceneRecords.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace graphics {

class SeenPictures;

struct LayerPosition {
    int32_t left = 0;
    int32_t top = 0;
    friend bool operator==(const LayerPosition&, const LayerPosition&) = default;
};

struct PictureSource {
    std::string_view folder = "cg\\"; // the picture folder
    int32_t screenWidth = 800;
    int32_t screenHeight = 600;
    bool extraCg = false; // try "name_a" first (backgrounds and picture layers)
    bool shade = false;   // soften pictures that ask for it (shading on, not skipping)
    SeenPictures* seen = nullptr; // every picture loaded is recorded here
};

// "#RRGGBB" as a Windows colour value (red in the low byte); false when the name is no
// colour (does not start with "#"). Digits that are not hexadecimal count as 0.
bool colourName(std::string_view name, uint32_t& colour);

// Loads folder + name + ".*" (the "_a" variant first when extraCg) into picture, mirrored
// when asked, and records the name as seen. False when no file opened.
bool loadScenePicture(MaskedPicture& picture, const PictureSource& source, std::string_view name,
                      bool mirror, bool extraCg);

// The background or a picture layer: a colour, the picture file (zoomed and softened as the
// record asks) or, for the background only, a black screen when the name is empty or
// nothing loads. A layer that loads nothing is left empty.
void buildPictureRecord(PictureRecord& record, const PictureSource& source, bool background);
// The position of the record's layer: (x, y), except that a zoomed background and an
// enlarged picture layer stay at (0, 0).
LayerPosition pictureRecordPlacement(const PictureRecord& record, bool background);

// The character picture of a slot; empty when nothing loaded.
void buildBustup(BustupSlot& slot, const PictureSource& source);
// Where the slot's picture goes: left = x - w / 2; top = y (composed; max(y, 0) when
// zoomed), or screen height - h + y (pre-composed; - y when zoomed).
LayerPosition bustupPlacement(const BustupSlot& slot, int32_t screenHeight);

// "character_face": the name of a pre-composed character picture and of a face picture.
ScanString precomposedName(std::string_view character, std::string_view face);

// The face picture "name_face" of a slot; empty when nothing loaded.
void buildFace(FaceSlot& slot, const PictureSource& source);

// Every picture file the staged scene names (picture-folder names without the folder and
// the ".*"), in the order a rebuild loads them; colours are left out.
std::vector<ScanString> stagedPictureNames(const StagedScene& scene);

// Every picture the staged scene names, as they would be loaded, recorded as seen without
// loading anything (skipping without drawing).
void recordStagedPicturesSeen(const StagedScene& scene, const PictureSource& source);

} // namespace graphics
