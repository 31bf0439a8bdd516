// Windows bitmaps: the header and palette go into the picture's header block, the pixel
// rows are taken as stored. A file whose headers do not describe a bitmap we can hold, or
// whose pixels lie outside the file, leaves the picture empty.
#include "graphics/Picture.h"
#include "resource/image/Decoders.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace resource::image::detail {

namespace {

// The top byte is widened to unsigned before the shift, since a value of 0x80 or more would
// otherwise reach the sign bit of an int.
uint32_t le32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

bool readAt(ResourceStream& stream, int64_t offset, void* out, size_t count) {
    stream.seek(offset, SeekOrigin::Start);
    return stream.read(out, count) == count;
}

} // namespace

// Every file offset is taken relative to the position on entry, so a bitmap may begin partway
// through the stream.
void decodeBmp(ResourceStream& stream, graphics::Picture& picture, bool mirror) {
    const int64_t start = stream.position();
    const int64_t fileSize = static_cast<int64_t>(stream.size()) - start;
    // 14 bytes of file header plus the 40-byte information header; longer information headers are
    // accepted, but their extra fields are not read.
    uint8_t headers[54];
    if (stream.read(headers, sizeof headers) != sizeof headers) {
        picture.release();
        return;
    }
    const uint32_t pixelOffset = le32(headers + 10);
    graphics::BitmapInfoHeader header;
    std::memcpy(&header, headers + 14, sizeof header);
    const uint32_t headerSize = header.size;
    const bool topDown = header.height < 0;
    const bool fieldsOk = header.bitCount == 1 || header.bitCount == 4 || header.bitCount == 8 ||
                          header.bitCount == 16 || header.bitCount == 24 || header.bitCount == 32;
    // Bit fields only for 16 and 32 bits; run-length and embedded formats are not decoded.
    const bool compressionOk =
        header.compression == 0 || (header.compression == 3 && header.bitCount >= 16);
    // INT32_MIN has no positive counterpart, so it must be refused before the height is negated
    // below.
    if (headerSize < 40 || headerSize > fileSize || !fieldsOk || !compressionOk ||
        header.height == INT32_MIN) {
        picture.release();
        return;
    }
    if (topDown)
        header.height = -header.height;
    const int64_t imageBytes =
        static_cast<int64_t>(graphics::strideFor(header.width, header.bitCount)) * header.height;
    // The offset is tested first, so the subtraction after it cannot go negative.
    if (!graphics::acceptableSize(header.width, header.height, header.bitCount) ||
        pixelOffset > fileSize || imageBytes > fileSize - pixelOffset) {
        picture.release();
        return;
    }
    // The palette follows the information header; a palette cannot hold more than 256.
    if (header.clrUsed > 256)
        header.clrUsed = 256;
    const uint32_t entries = std::min<uint32_t>(graphics::paletteEntries(header), 256);
    graphics::RgbQuad palette[256];
    // Adding headerSize steps over any extended header: with 40 the palette starts 54 bytes in,
    // with 124 it starts 138 bytes in.
    if (entries && !readAt(stream, start + 14 + headerSize, palette, entries * 4)) {
        picture.release();
        return;
    }
    // Only the 40-byte part is kept, so the stored size must say so.
    header.size = 40;
    if (!picture.create(header.width, header.height, header.bitCount))
        return;
    graphics::BitmapInfo* info = picture.info();
    // This replaces the whole header set up by create, which is why the stride is recomputed
    // before it is used.
    info->header = header;
    // Slots beyond the file's entries become zero: a 16-colour palette leaves 240 cleared.
    std::fill(std::begin(info->palette), std::end(info->palette), graphics::RgbQuad{});
    std::copy(palette, palette + entries, info->palette);
    picture.recomputeStride();
    const size_t stride = static_cast<size_t>(picture.stride());
    stream.seek(start + pixelOffset, SeekOrigin::Start);
    if (stream.read(picture.pixels(), picture.imageBytes()) != picture.imageBytes()) {
        picture.release();
        return;
    }
    // Swapping rows from both ends gives the bottom-up order that the now positive height
    // declares. With height 5, rows 0 and 4 and rows 1 and 3 change places and row 2 stays.
    if (topDown) {
        std::vector<uint8_t> swap(stride);
        for (int32_t y = 0; y < header.height / 2; ++y) {
            uint8_t* a = picture.pixels() + static_cast<size_t>(y) * stride;
            uint8_t* b = picture.pixels() + static_cast<size_t>(header.height - 1 - y) * stride;
            std::memcpy(swap.data(), a, stride);
            std::memcpy(a, b, stride);
            std::memcpy(b, swap.data(), stride);
        }
    }
    if (mirror) {
        for (int32_t y = 0; y < header.height; ++y)
            reverseRow(picture.row(y), header.width, header.bitCount);
    }
}

// Works in place and leaves padding after the last pixel alone. The width must be at least 1,
// because the last pixel is found from width - 1.
void reverseRow(uint8_t* row, int32_t width, int bits) {
    if (bits >= 8) {
        const size_t step = static_cast<size_t>(bits) / 8;
        uint8_t* a = row;
        uint8_t* b = row + (static_cast<size_t>(width) - 1) * step;
        uint8_t t[4];
        for (; a < b; a += step, b -= step) {
            std::memcpy(t, a, step);
            std::memcpy(a, b, step);
            std::memcpy(b, t, step);
        }
        return;
    }
    // 1 and 4 bits: pixels packed from the high bits of each byte.
    auto get = [&](int32_t x) {
        // At 4 bits, pixel 0 gets shift 4 and pixel 1 shift 0; at 1 bit, pixel 10 is in byte 1
        // with shift 5.
        const int shift = 8 - bits - (x * bits) % 8;
        return (row[(x * bits) / 8] >> shift) & ((1 << bits) - 1);
    };
    auto put = [&](int32_t x, int v) {
        const int shift = 8 - bits - (x * bits) % 8;
        uint8_t& byte = row[(x * bits) / 8];
        // Clears just this pixel's bits before setting them, so its neighbours in the byte
        // survive, even when both swapped pixels share it.
        byte = static_cast<uint8_t>((byte & ~(((1 << bits) - 1) << shift)) | (v << shift));
    };
    for (int32_t a = 0, b = width - 1; a < b; ++a, --b) {
        const int va = get(a);
        put(a, get(b));
        put(b, va);
    }
}

} // namespace resource::image::detail
