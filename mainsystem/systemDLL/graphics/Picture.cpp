/*
 * Builds, copies, releases and recolours an uncompressed bitmap held as a header-and-palette block
 * plus a pixel buffer. create and set both go through build, which releases the old pixels, stores
 * the header, derives the stride and then asks the virtual allocatePixels for memory, so a derived
 * class can keep its pixels elsewhere. A failed create or set leaves the picture empty. The
 * drawing methods clip to the picture but take no lock themselves; a caller sharing it between
 * threads has to hold it.
 */
#include "graphics/Picture.h"

#include "resource/image/PictureLoader.h"

#include <algorithm>
#include <cstring>

namespace graphics {

namespace {

bool supportedDepth(int bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// The largest information header we take a palette after (BITMAPV5HEADER).
constexpr uint32_t MaxHeaderSize = 124;

} // namespace

uint32_t paletteEntries(const BitmapInfoHeader& header) {
    // clrUsed ends at byte 36, so a shorter header has no such field. Without it 4 bits give 16
    // entries and 24 bits give none. The declared count is returned unchecked, so callers cap it
    // at 256 before copying.
    if (header.size >= 36 && header.clrUsed != 0)
        return header.compression == 3 ? header.clrUsed - 1 : header.clrUsed;
    if (header.bitCount <= 8)
        return 1u << header.bitCount;
    return 0;
}

bool acceptableSize(int32_t width, int32_t height, int bits) {
    if (width <= 0 || height <= 0 || width > MaxPictureSide || height > MaxPictureSide)
        return false;
    // At 24 bits a width of 65535 has a stride of 196608 bytes, so 1365 rows fit and 1366 are
    // refused.
    return static_cast<size_t>(strideFor(width, bits)) * static_cast<size_t>(height) <=
           MaxPictureBytes;
}

Picture::Picture() = default;

Picture::~Picture() = default;

uint8_t* Picture::allocatePixels(int32_t, int32_t, int, size_t bytes) {
    // One spare byte past the rows, as every picture buffer has had.
    m_storage.assign(bytes + 1, 0);
    return m_storage.data();
}

void Picture::freePixels() {
    m_storage.clear();
    m_storage.shrink_to_fit();
}

// header must not be this picture's own stored header: the release below destroys that before it
// is read.
bool Picture::build(const BitmapInfoHeader& header) {
    // Only this picture's own pixels: a masked picture keeps its mask until it is released.
    Picture::release();
    if (!supportedDepth(header.bitCount) ||
        !acceptableSize(header.width, header.height, header.bitCount))
        return false;
    m_info = std::make_unique<BitmapInfo>();
    m_info->header = header;
    m_info->header.size = 40;
    // imageBytes on the next line multiplies by this stride, so the order matters.
    recomputeStride();
    m_pixels = allocatePixels(header.width, header.height, header.bitCount, imageBytes());
    if (!m_pixels) {
        Picture::release();
        return false;
    }
    return true;
}

bool Picture::create(int32_t width, int32_t height, int bits) {
    BitmapInfoHeader header;
    header.width = width;
    header.height = height;
    header.bitCount = static_cast<uint16_t>(bits);
    if (!build(header))
        return false;
    if (bits == 8)
        m_info->palette[255] = RgbQuad{255, 255, 255, 0};
    return true;
}

bool Picture::load(std::string_view name, bool mirror, bool localOnly) {
    return resource::image::loadPlainPicture(*this, name, mirror, localOnly);
}

bool Picture::set(const void* bitmapInfo, const void* pixels) {
    if (!bitmapInfo || !pixels) {
        Picture::release();
        return false;
    }
    BitmapInfoHeader header;
    std::memcpy(&header, bitmapInfo, sizeof header);
    const bool topDown = header.height < 0;
    // All 40 bytes were read before this check, so bitmapInfo must hold at least that many.
    // INT32_MIN is refused because its negation does not fit an int32_t.
    if (header.size < 40 || header.size > MaxHeaderSize || header.height == INT32_MIN ||
        (header.compression != 0 && header.compression != 3)) {
        Picture::release();
        return false;
    }
    if (topDown)
        header.height = -header.height;
    // build releases the old contents first, so bitmapInfo and pixels must not point into this
    // picture.
    if (!build(header))
        return false;
    if (header.bitCount <= 8) {
        // The local header keeps the source's size, which build replaced by 40 only in the stored
        // copy: after a 108-byte header the palette starts at byte 108.
        uint32_t entries = std::min<uint32_t>(paletteEntries(header), 256);
        std::memcpy(m_info->palette, static_cast<const uint8_t*>(bitmapInfo) + header.size,
                    entries * sizeof(RgbQuad));
    }
    const auto* source = static_cast<const uint8_t*>(pixels);
    if (!topDown) {
        std::memcpy(m_pixels, source, imageBytes());
    } else {
        // Source row 0 is the top one; in a picture of 3 rows, row(0) puts it 2 strides into the
        // buffer.
        for (int32_t y = 0; y < height(); ++y)
            std::memcpy(row(y), source + static_cast<size_t>(y) * m_stride, m_stride);
    }
    return true;
}

void Picture::release() {
    m_info.reset();
    freePixels();
    m_pixels = nullptr;
    m_stride = 0;
}

uint8_t* Picture::maskPixel(int32_t, int32_t) {
    return nullptr;
}

void Picture::recomputeStride() {
    // Five pixels at 24 bits take 15 bytes and give a stride of 16.
    m_stride = m_info ? strideFor(width(), bits()) : 0;
}

uint32_t Picture::pixelValue(int32_t x, int32_t y) const {
    if (empty() || x < 0 || y < 0 || x >= width() || y >= height())
        return 0;
    const uint8_t* p = pixel(x, y);
    if (bits() == 24)
        return p[0] | p[1] << 8 | p[2] << 16;
    if (bits() == 8)
        return p[0];
    return 0;
}

void Picture::lock() {
    // Counted before blocking, so useCount also sees threads that are still waiting.
    ++m_users;
    m_lock.lock();
}

void Picture::unlock() {
    --m_users;
    m_lock.unlock();
}

void Picture::fill(uint32_t colour) {
    fill(bounds(), colour);
}

void Picture::fill(const platform::Rect& rect, uint32_t colour) {
    if (empty())
        return;
    platform::Rect r = rect.intersected(bounds());
    if (r.empty())
        return;
    if (bits() == 8) {
        for (int32_t y = r.top; y < r.bottom; ++y)
            std::memset(pixel(r.left, y), static_cast<uint8_t>(colour), r.width());
        return;
    }
    if (bits() != 24)
        return;
    // A Windows colour has red in the low byte while pixels are stored blue first: 0x112233
    // becomes blue 0x11, green 0x22, red 0x33.
    const uint8_t bgr[3] = {static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 8),
                            static_cast<uint8_t>(colour)};
    // Build the first row once, then copy it: a row is far cheaper to copy than to fill.
    uint8_t* first = pixel(r.left, r.top);
    for (int32_t x = 0; x < r.width(); ++x)
        std::memcpy(first + 3 * x, bgr, 3);
    for (int32_t y = r.top + 1; y < r.bottom; ++y)
        std::memcpy(pixel(r.left, y), first, static_cast<size_t>(r.width()) * 3);
}

void Picture::replaceColour(const platform::Rect& rect, uint32_t from, uint32_t to) {
    if (empty() || bits() != 24)
        return;
    platform::Rect r = rect.intersected(bounds());
    const uint8_t f[3] = {static_cast<uint8_t>(from >> 16), static_cast<uint8_t>(from >> 8),
                          static_cast<uint8_t>(from)};
    const uint8_t t[3] = {static_cast<uint8_t>(to >> 16), static_cast<uint8_t>(to >> 8),
                          static_cast<uint8_t>(to)};
    for (int32_t y = r.top; y < r.bottom; ++y) {
        uint8_t* p = pixel(r.left, y);
        for (int32_t x = 0; x < r.width(); ++x, p += 3) {
            if (p[0] == f[0] && p[1] == f[1] && p[2] == f[2])
                std::memcpy(p, t, 3);
        }
    }
}

} // namespace graphics
