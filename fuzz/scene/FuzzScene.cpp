// The first byte picks the saved game's version (1 to 17); the rest is read as the scene's
// records of a saved game. Every picture record is then zoomed and softened as it asks,
// from a small picture with a mask, within a small screen.
#include "graphics/MaskedPicture.h"
#include "graphics/Resample.h"
#include "graphics/ScenePictures.h"
#include "graphics/SceneRecords.h"
#include "resource/ResourceStream.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using namespace graphics;

const MaskedPicture& sourcePicture() {
    static MaskedPicture p;
    if (p.empty()) {
        p.create(9, 7, 24);
        p.mask().create(9, 7, 8);
        for (int32_t y = 0; y < 7; ++y)
            for (int32_t x = 0; x < 9; ++x) {
                p.pixel(x, y)[0] = static_cast<uint8_t>(x * 29);
                p.pixel(x, y)[1] = static_cast<uint8_t>(y * 37);
                *p.mask().pixel(x, y) = static_cast<uint8_t>((x + y) * 20);
            }
    }
    return p;
}

void zoomAndSoften(int32_t zoom, int32_t zoomType, int32_t shade, int32_t rowOffset) {
    const MaskedPicture& source = sourcePicture();
    MaskedPicture out;
    const int32_t w = zoomedSide(source.width(), zoom, 64);
    const int32_t h = zoomedSide(source.height(), zoom, 48);
    if (!out.create(w, h, 24) || !out.mask().create(w, h, 8))
        return;
    resample(source, out, zoom, zoomType, rowOffset);
    resample(source.mask(), out.mask(), zoom, zoomType, rowOffset);
    boxBlur(out, shade);
    boxBlur(out.mask(), shade);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const uint32_t version = 1u + data[0] % 17u;
    resource::ResourceStream stream;
    stream.openMemory(std::vector<uint8_t>(data + 1, data + size));
    StagedScene scene;
    readStagedScene(stream, scene, version);
    uint32_t colour = 0;
    auto picture = [&](const PictureRecord& r) {
        colourName(r.name, colour);
        zoomAndSoften(r.zoom, r.zoomType, r.shade, r.y);
        (void)pictureRecordPlacement(r, true);
    };
    picture(scene.background);
    for (const PictureRecord& r : scene.layers)
        picture(r);
    for (const BustupSlot& s : scene.bustups) {
        zoomAndSoften(s.zoom, s.zoomType, s.shade, s.y < 0 ? s.y : 0);
        (void)bustupPlacement(s, 48);
    }
    return 0;
}
