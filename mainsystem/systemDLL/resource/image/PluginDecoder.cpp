// Pictures the engine does not decode itself go to the picture plug-in, when there is one.
// Its calls and what they hand back are described in PicturePlugin.h. The answer is
// mirrored here when the load asks for it.
#include "graphics/Picture.h"
#include "platform/Module.h"
#include "resource/image/Decoders.h"
#include "resource/image/PicturePlugin.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <vector>

namespace resource::image::detail {

bool decodeWithPlugin(ResourceStream& stream, graphics::Picture& picture, bool mirror) {
    std::unique_ptr<platform::Module> plugin = platform::loadModule(PluginName);
    if (!plugin)
        return false;
    const auto isSupported = plugin->function<VnSusieIsSupported>("IsSupported");
    if (!isSupported)
        return false;
    const size_t size = stream.size();
    std::vector<uint8_t> data;
    try {
        // The plug-in may look at its first 2 KB whatever the file's size.
        data.assign(std::max(size, PluginProbeBytes), 0);
    } catch (const std::bad_alloc&) {
        throwOutOfMemory();
    }
    const auto length = static_cast<long>(stream.read(data.data(), size));
    if (!isSupported(stream.resolvedName().c_str(), data.data()))
        return false;
    const auto* bytes = reinterpret_cast<const char*>(data.data());
    if (const auto getInfo = plugin->function<VnSusieGetPictureInfo>("GetPictureInfo")) {
        VnSusiePictureInfo info{};
        getInfo(bytes, length, 1, &info);
        std::free(info.text);
    }
    const auto getPicture = plugin->function<VnSusieGetPicture>("GetPicture");
    if (!getPicture)
        return false;
    void* bitmapInfo = nullptr;
    void* bits = nullptr;
    const int result = getPicture(bytes, length, 1, &bitmapInfo, &bits, nullptr, 0);
    const bool delivered = result == 0 && bitmapInfo && bits && picture.set(bitmapInfo, bits);
    std::free(bitmapInfo);
    std::free(bits);
    // The plug-in knows nothing of mirroring; a mirrored layer is mirrored whatever its format.
    if (delivered && mirror) {
        for (int32_t y = 0; y < picture.height(); ++y)
            reverseRow(picture.row(y), picture.width(), picture.bits());
    }
    return delivered;
}

} // namespace resource::image::detail
