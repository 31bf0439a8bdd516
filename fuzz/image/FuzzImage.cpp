// Any bytes through the general and the plain picture loader, then drawn as a layer, so
// that whatever a decoder builds is also read to its last pixel.
#include "base/OCException.h"
#include "graphics/LayerDraw.h"
#include "graphics/MaskedPicture.h"
#include "resource/ResourceStream.h"
#include "resource/image/PictureLoader.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

void drawOnto(const graphics::Picture& picture, const graphics::Picture* mask) {
    static graphics::Picture screen;
    if (screen.empty())
        screen.create(64, 48, 24);
    graphics::LayerSource layer;
    layer.picture = &picture;
    layer.mask = mask;
    layer.opacityLevel = 200;
    layer.key = graphics::ColourKey::topLeft();
    graphics::drawLayer(screen, screen.bounds(), layer);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    resource::setMissingFilePrompt(false);
    const std::vector<uint8_t> bytes(data, data + size);
    const bool mirror = size % 2 == 1;
    {
        resource::ResourceStream stream;
        stream.openMemory(bytes, "fuzz.bin");
        graphics::MaskedPicture picture;
        try {
            resource::image::decodePicture(stream, picture, mirror);
        } catch (const OCException&) {
            // PNG errors and the out-of-memory exception are answers, not faults.
        }
        drawOnto(picture, graphics::usableMask(picture));
    }
    {
        resource::ResourceStream stream;
        stream.openMemory(bytes, "fuzz.bin");
        graphics::Picture picture;
        try {
            resource::image::decodePlainPicture(stream, picture, mirror);
        } catch (const OCException&) {
        }
        drawOnto(picture, nullptr);
    }
    return 0;
}
