#pragma once
// The decoders behind the loaders (PictureLoader.h). Each reads from the stream's current
// position, where the format's data starts.
#include "resource/ResourceStream.h"

#include <cstdint>

namespace graphics {
class Picture;
}

namespace resource::image::detail {

enum class PngMode {
    General, // palettes and tRNS expanded, alpha into the mask
    Plain,   // palettes kept as 8-bit pictures, alpha dropped
};

// The stream is past the 8 signature bytes. mask may be null (the plain loader).
void decodePng(ResourceStream& stream, graphics::Picture& picture, graphics::Picture* mask,
               bool mirror, PngMode mode);
void decodeBmp(ResourceStream& stream, graphics::Picture& picture, bool mirror);
void decodeJpeg(ResourceStream& stream, graphics::Picture& picture, bool mirror);
void decodeTim2(ResourceStream& stream, graphics::Picture& picture, graphics::Picture* mask,
                bool mirror);
// Answers whether the plug-in delivered a picture.
bool decodeWithPlugin(ResourceStream& stream, graphics::Picture& picture, bool mirror);

// Reverses the pixels of a row of `width` pixels of `bits` each.
void reverseRow(uint8_t* row, int32_t width, int bits);

// The out-of-memory exception the engine raises for working buffers it cannot allocate.
[[noreturn]] void throwOutOfMemory();

} // namespace resource::image::detail
