#pragma once
// The staged scene: what BACKGROUND, BUSTUP, GLASS/LAYER and FACE have asked for, held in
// the game state and turned into screen layers when a transition applies it.
//
//   background          one picture record, screen id 0
//   picture layers 0-5  picture records; 0-4 become screen ids 1, 8, 9, 10, 11, layer 5 is
//                       kept and saved but never shown
//   bust-ups 0-4        character slots, kept packed from slot 0, screen ids 2-6
//   faces 0-4           face slots, screen ids 60, 70, 80, 90, 100
//
// Each record owns its decoded picture; the screen id is -1 while the record has no layer.
// The saved form (inside a saved game) is written and read here, field by field, for the
// file version the saved game carries.
#include "base/ScanString.h"
#include "graphics/MaskedPicture.h"

#include <array>
#include <cstdint>

namespace resource {
class ResourceStream;
}

namespace graphics {

// The background and the picture layers.
struct PictureRecord {
    ScanString name; // a picture name, or "#RRGGBB"
    int32_t x = 0;
    int32_t y = 0;
    int32_t zoom = 100;
    int32_t zoomType = 0;
    int32_t shade = 0;
    int32_t opacity = 100; // picture layers only
    bool reverse = false;
    bool dirty = true;
    int32_t screenId = -1;
    MaskedPicture picture;

    // The staged fields back to their defaults, dirty. The picture and the screen id stay:
    // the layer goes when the scene is next applied.
    void clearStaged();
    void takeStaged(const PictureRecord& from);
};

// A character picture: composed from body, face and front inside the character's folder,
// or one pre-composed picture "name_face".
struct BustupSlot {
    ScanString name;
    ScanString body;
    ScanString face;
    ScanString front;
    ScanString mode;         // "ON"/"TRUE" shows
    ScanString positionName; // the align value
    int32_t x = 0;           // horizontal centre
    int32_t y = 0;           // vertical reference
    int32_t zoom = 100;
    int32_t zoomType = 0;
    int32_t shade = 0;
    bool reverse = false;
    bool composed = true;
    bool present = false;
    bool dirty = true;
    int32_t screenId = -1;
    MaskedPicture picture;

    void clearStaged();
    // Takes every staged field of from; the picture and the screen id stay where they are.
    void takeStaged(const BustupSlot& from);
};

// A face picture beside a message box.
struct FaceSlot {
    ScanString name;
    ScanString face;
    ScanString mode;
    ScanString positionName;
    int32_t x = 0; // top-left corner
    int32_t y = 0;
    int32_t shade = 0;
    bool reverse = false;
    int32_t box = 0; // the message box the face belongs to
    bool present = false;
    bool dirty = true;
    int32_t screenId = -1;
    MaskedPicture picture;

    void clearStaged();
    void takeStaged(const FaceSlot& from);
};

inline constexpr int BustupSlots = 5;
inline constexpr int FaceSlots = 5;
inline constexpr int PictureLayers = 6;

struct StagedScene {
    PictureRecord background;
    std::array<BustupSlot, BustupSlots> bustups;
    std::array<FaceSlot, FaceSlots> faces;
    std::array<PictureRecord, PictureLayers> layers;
};

// Every staged field of every record of from, into to; pictures and screen ids stay.
void copyStagedScene(const StagedScene& from, StagedScene& to);

// The screen id of picture layer n (0-4), -1 for layer 5, which is never shown.
int32_t pictureLayerId(int n);

// ---- the saved form
// Every record ends in the common tail: the position (the background and picture layers
// store it negated), zoom, zoomtype, shade, then the opacity from version 2 and the mirror
// flag from version 13. Reading a record leaves it without a screen layer and dirty, so
// that the next apply rebuilds it.
void writePictureRecord(resource::ResourceStream& stream, const PictureRecord& record, uint32_t version);
void readPictureRecord(resource::ResourceStream& stream, PictureRecord& record, uint32_t version);
void writeBustupSlot(resource::ResourceStream& stream, const BustupSlot& slot, uint32_t version);
void readBustupSlot(resource::ResourceStream& stream, BustupSlot& slot, uint32_t version);
// The message box number is stored from version 12.
void writeFaceSlot(resource::ResourceStream& stream, const FaceSlot& slot, uint32_t version);
void readFaceSlot(resource::ResourceStream& stream, FaceSlot& slot, uint32_t version);

// Items 8 to 11 of a saved game in their order: the background, the five bust-up slots, the
// five face slots, the six picture layers.
void writeStagedScene(resource::ResourceStream& stream, const StagedScene& scene, uint32_t version);
void readStagedScene(resource::ResourceStream& stream, StagedScene& scene, uint32_t version);

} // namespace graphics
