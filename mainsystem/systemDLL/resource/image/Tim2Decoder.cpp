// TIM2 pictures (the PlayStation 2 texture format): 24-bit, 32-bit and 8-bit indexed
// images; 4-bit and other types give a black picture of the right size. A file with
// several pictures leaves the last one. Sizes that disagree with each other or with the
// file, and indices beyond the palette, leave the picture empty.
#include "graphics/Picture.h"
#include "resource/image/Decoders.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace resource::image::detail {

namespace {

uint16_t le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
uint32_t le32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

struct PictureHeader {
    uint32_t totalSize;
    uint32_t paletteSize;
    uint32_t imageSize;
    uint16_t headerSize;
    uint8_t imageType;
    int32_t width;
    int32_t height;
};

// The palette entry of an index: entries 8-15 and 16-23 of every block of 32 change places,
// the order in which the hardware stores 8-bit palettes.
constexpr uint32_t exchangedIndex(uint32_t i) {
    if ((i & 0x1F) > 7) {
        if ((i & 0x10) == 0)
            return i + 8;
        if ((i & 0x1F) < 24)
            return i - 8;
    }
    return i;
}

void clear(graphics::Picture& picture, graphics::Picture* mask) {
    picture.release();
    if (mask)
        mask->release();
}

bool readBytes(ResourceStream& stream, std::vector<uint8_t>& out, size_t count) {
    try {
        out.resize(count);
    } catch (const std::bad_alloc&) {
        throwOutOfMemory();
    }
    return stream.read(out.data(), count) == count;
}

// Decodes one picture whose data is in image and palette. False when the data is unusable.
bool decodeOne(const PictureHeader& h, const std::vector<uint8_t>& image,
               const std::vector<uint8_t>& palette, graphics::Picture& picture,
               graphics::Picture* mask, bool mirror) {
    const size_t pixels = static_cast<size_t>(h.width) * static_cast<size_t>(h.height);
    const int bytesPerPixel = h.imageType == 2 ? 3 : h.imageType == 3 ? 4 : 1;
    const bool decoded = h.imageType == 2 || h.imageType == 3 || h.imageType == 5;
    if (decoded && image.size() < pixels * static_cast<size_t>(bytesPerPixel))
        return false;
    if (h.imageType == 5) {
        for (size_t i = 0; i < pixels; ++i) {
            if (4 * exchangedIndex(image[i]) + 4 > palette.size())
                return false;
        }
    }
    if (!picture.create(h.width, h.height, 24))
        return false;
    const bool withAlpha = h.imageType == 3 || h.imageType == 5;
    if (mask) {
        if (withAlpha) {
            if (!mask->create(h.width, h.height, 8))
                return false;
        } else {
            mask->release();
        }
    }
    if (!decoded)
        return true; // the picture stays black
    const uint8_t* in = image.data();
    for (int32_t y = 0; y < h.height; ++y) {
        uint8_t* out = picture.row(y);
        uint8_t* alpha = withAlpha && mask ? mask->row(y) : nullptr;
        for (int32_t x = 0; x < h.width; ++x, in += bytesPerPixel) {
            const int32_t column = mirror ? h.width - 1 - x : x;
            const uint8_t* rgba = h.imageType == 5 ? palette.data() + 4 * exchangedIndex(*in) : in;
            uint8_t* p = out + 3 * column;
            p[0] = rgba[2];
            p[1] = rgba[1];
            p[2] = rgba[0];
            if (alpha)
                alpha[column] = rgba[3];
        }
    }
    return true;
}

} // namespace

void decodeTim2(ResourceStream& stream, graphics::Picture& picture, graphics::Picture* mask,
                bool mirror) {
    const int64_t start = stream.position();
    const int64_t end = static_cast<int64_t>(stream.size());
    uint8_t fileHeader[16];
    if (stream.read(fileHeader, sizeof fileHeader) != sizeof fileHeader) {
        clear(picture, mask);
        return;
    }
    const uint16_t count = le16(fileHeader + 6);
    // Alignment 1 puts the first picture at 128 bytes instead of 16.
    int64_t at = start + (fileHeader[5] == 1 ? 128 : 16);
    std::vector<uint8_t> image, palette;
    for (uint16_t n = 0; n < count; ++n) {
        uint8_t raw[48];
        stream.seek(at, SeekOrigin::Start);
        if (stream.read(raw, sizeof raw) != sizeof raw) {
            clear(picture, mask);
            return;
        }
        PictureHeader h{le32(raw), le32(raw + 4),  le32(raw + 8), le16(raw + 12),
                        raw[19],   le16(raw + 20), le16(raw + 22)};
        const int64_t dataSize = int64_t{h.headerSize} + h.imageSize + h.paletteSize;
        if (h.headerSize < 48 || h.totalSize < dataSize || at + dataSize > end) {
            clear(picture, mask);
            return;
        }
        if (h.imageType <= 1) {
            at += h.totalSize;
            continue; // nothing to show
        }
        stream.seek(at + h.headerSize, SeekOrigin::Start);
        if (!readBytes(stream, image, h.imageSize) || !readBytes(stream, palette, h.paletteSize) ||
            !decodeOne(h, image, palette, picture, mask, mirror)) {
            clear(picture, mask);
            return;
        }
        at += h.totalSize;
    }
}

} // namespace resource::image::detail
