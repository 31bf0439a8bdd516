// Any bytes through the general picture loader with the answering plug-in beside the
// program: whatever picture the plug-in's answer builds is drawn as a layer, mirrored or not.
#include "base/OCException.h"
#include "graphics/LayerDraw.h"
#include "graphics/MaskedPicture.h"
#include "resource/ResourceStream.h"
#include "resource/image/PictureLoader.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    resource::setMissingFilePrompt(false);
    for (bool mirror : {false, true}) {
        resource::ResourceStream stream;
        stream.openMemory(std::vector<uint8_t>(data, data + size), "fuzz.tm2");
        graphics::MaskedPicture picture;
        try {
            resource::image::decodePicture(stream, picture, mirror);
        } catch (const OCException&) {
            // The out-of-memory exception is an answer, not a fault.
        }
        static graphics::Picture screen;
        if (screen.empty())
            screen.create(64, 48, 24);
        graphics::LayerSource layer;
        layer.picture = &picture;
        layer.mask = graphics::usableMask(picture);
        layer.opacityLevel = 160;
        layer.key = graphics::ColourKey::topLeft();
        graphics::drawLayer(screen, screen.bounds(), layer);
    }
    return 0;
}
