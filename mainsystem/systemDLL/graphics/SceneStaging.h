#pragma once
// What the picture tags do to the staged scene. Nothing here draws: the staged records
// become screen layers when a transition applies them.
#include "base/ScanString.h"
#include "graphics/SceneLayout.h"
#include "graphics/SceneRecords.h"

#include <cstdint>

namespace script {
class Variables;
}

namespace graphics {

// What every picture tag says of its picture: position, zoom and its resampling, the blur
// radius, the mirror flag ("ON" in any case mirrors).
struct PictureAttributes {
    int32_t x = 0;
    int32_t y = 0;
    int32_t zoom = 100;
    int32_t zoomType = 0;
    int32_t shade = 0;
    bool reverse = false;
};

// The attributes of BACKGROUND, read.
struct BackgroundRequest {
    ScanString src;
    PictureAttributes picture;
};

// The attributes of BUSTUP, read.
struct BustupRequest {
    ScanString name;
    ScanString body;
    ScanString face;
    ScanString front;
    ScanString mode = "ON";
    ScanString align = "default";
    PictureAttributes picture; // x and y add to the position's offset
};

// The attributes of GLASS and LAYER, read.
struct LayerRequest {
    int32_t num = 1;
    ScanString src;
    ScanString mode = "ON";
    int32_t opacity = 100;
    PictureAttributes picture;
};

// The attributes of FACE, read (zoom and its resampling do not apply).
struct FaceRequest {
    ScanString name;
    ScanString face;
    ScanString mode = "ON"; // "OFF" removes every face
    ScanString align = "default";
    PictureAttributes picture;
};

// "ON" and "TRUE", without case: the mode values that show.
bool modeShows(std::string_view mode);
// "OFF" and "FALSE", without case: the mode values that remove at the next apply.
bool modeRemoves(std::string_view mode);

// Reading the tags' attributes by the runtime rule. Numbers are decimal; an empty value
// counts as missing.
BackgroundRequest readBackgroundAttributes(std::string_view tagText, script::Variables& variables);
BustupRequest readBustupAttributes(std::string_view tagText, script::Variables& variables);
LayerRequest readLayerAttributes(std::string_view tagText, script::Variables& variables);
FaceRequest readFaceAttributes(std::string_view tagText, script::Variables& variables);

// BACKGROUND: the new background, dirty.
void stageBackground(StagedScene& scene, const BackgroundRequest& request);

// GLASS/LAYER: false, with the scene unchanged, when num is not 0-5. A mode that does not
// show only clears the record's name.
bool stageLayer(StagedScene& scene, const LayerRequest& request);

// BUSTUP: chooses the slot (the character's own, else one at the same position, else the
// first free one) and stages or removes the character there. Answers the slot, or -1 when
// none was chosen (every slot taken by other characters at other positions).
int stageBustup(StagedScene& scene, PositionTable& positions, const BustupRequest& request);

} // namespace graphics
