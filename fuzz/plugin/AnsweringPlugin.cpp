// A picture plug-in that decodes nothing: its answers are written in the file it is given.
//   byte 0      'N': IsSupported declines the file
//   byte 1      bit 0: GetPictureInfo hands back a text block; bit 1: GetPicture fails;
//               bit 2: GetPicture delivers no pixel block; bit 3: no information block
//   bytes 2-41  the bitmap information header GetPicture hands back
//   then        the palette (1024 bytes) and the pixel rows, as far as the file goes
// Blocks are as large as the header says (the header size plus a full palette; rows of
// the header's width and depth padded to 4 bytes), the rest zero, as a plug-in that keeps
// its word would allocate them.
#include "resource/image/PicturePlugin.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#define VN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr size_t HeaderAt = 2;
constexpr size_t HeaderBytes = 40;
constexpr uint64_t MaxPixelBytes = 8u << 20; // more than this a plug-in could not allocate

uint32_t u32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// Bytes [at, at + n) of the file into out, zeros past its end.
void copyOut(unsigned char* out, const char* data, long size, size_t at, size_t n) {
    std::memset(out, 0, n);
    if (size > 0 && at < static_cast<size_t>(size))
        std::memcpy(out, data + at, std::min(n, static_cast<size_t>(size) - at));
}

unsigned char flags(const char* data, long size) { return size > 1 ? static_cast<unsigned char>(data[1]) : 0; }

} // namespace

VN_EXPORT int IsSupported(const char*, const void* data) { return static_cast<const char*>(data)[0] != 'N'; }

VN_EXPORT int GetPictureInfo(const char* data, long size, unsigned, VnSusiePictureInfo* info) {
    *info = VnSusiePictureInfo{};
    if (flags(data, size) & 1)
        info->text = std::calloc(16, 1);
    return 0;
}

VN_EXPORT int GetPicture(const char* data, long size, unsigned, void** bitmapInfo, void** bits, VnSusieProgress,
                         long) {
    const unsigned char f = flags(data, size);
    if (f & 2)
        return 1;
    unsigned char header[HeaderBytes];
    copyOut(header, data, size, HeaderAt, HeaderBytes);
    const uint32_t headerSize = std::clamp<uint32_t>(u32(header), HeaderBytes, 4096);
    const int64_t width = static_cast<int32_t>(u32(header + 4));
    const int64_t height = static_cast<int32_t>(u32(header + 8));
    const uint64_t depth = static_cast<uint64_t>(header[14] | header[15] << 8);
    const uint64_t stride = ((static_cast<uint64_t>(std::abs(width)) * depth + 31) / 32) * 4;
    const uint64_t rows = static_cast<uint64_t>(std::abs(height));
    if (rows != 0 && stride > MaxPixelBytes / rows)
        return 1;
    const size_t infoBytes = headerSize + 1024;
    auto* info = static_cast<unsigned char*>(std::malloc(infoBytes));
    copyOut(info, data, size, HeaderAt, infoBytes);
    const size_t pixelBytes = static_cast<size_t>(std::max<uint64_t>(stride * rows, 1));
    auto* pixels = static_cast<unsigned char*>(std::malloc(pixelBytes));
    copyOut(pixels, data, size, HeaderAt + HeaderBytes + 1024, pixelBytes);
    if (f & 8) {
        std::free(info);
        info = nullptr;
    }
    if (f & 4) {
        std::free(pixels);
        pixels = nullptr;
    }
    *bitmapInfo = info;
    *bits = pixels;
    return 0;
}
