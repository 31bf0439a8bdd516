#pragma once
// The picture every graphics and text routine shares: an uncompressed Windows
// device-independent bitmap with its rows stored bottom-up.
//
//   Picture          pixels in memory owned by the picture
//   GdiPicture       24-bit pixels in a platform::Surface the window can paint
//   MaskedPicture    a GdiPicture with an 8-bit coverage mask (0 transparent, 255 opaque)
//
// Every pixel access goes through the row rule: row y (0 = top) starts at
// pixels() + (height - y - 1) * stride, column x starts (x * bits) >> 3 bytes into it.
// A picture is empty when it has no header or no pixels; drawing with an empty picture
// does nothing.
#include "platform/Surface.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

namespace graphics {

// The 40-byte bitmap information header, laid out as in a bitmap file.
struct BitmapInfoHeader {
    uint32_t size = 40;
    int32_t width = 0;
    int32_t height = 0;
    uint16_t planes = 1;
    uint16_t bitCount = 0;
    uint32_t compression = 0;
    uint32_t sizeImage = 0;
    int32_t xPelsPerMeter = 0;
    int32_t yPelsPerMeter = 0;
    uint32_t clrUsed = 0;
    uint32_t clrImportant = 0;
};
static_assert(sizeof(BitmapInfoHeader) == 40);

struct RgbQuad {
    uint8_t blue = 0;
    uint8_t green = 0;
    uint8_t red = 0;
    uint8_t reserved = 0;
    friend bool operator==(const RgbQuad&, const RgbQuad&) = default;
};

// The header block: the information header followed by a 256-entry palette.
struct BitmapInfo {
    BitmapInfoHeader header;
    RgbQuad palette[256];
};
static_assert(sizeof(BitmapInfo) == 1064);

// Pictures larger than this are refused and left empty: a side may reach 65535 (a credits
// strip of the ending roll is a narrow picture many screens tall), but a damaged header must
// not make us allocate gigabytes, so the rows together stay within 256 MB.
inline constexpr int32_t MaxPictureSide = 65535;
inline constexpr size_t MaxPictureBytes = size_t{256} << 20;

// Bytes per row: rows are padded to whole 32-bit words.
constexpr int32_t strideFor(int32_t width, int bits) {
    return static_cast<int32_t>(((static_cast<int64_t>(width) * bits + 31) >> 5) << 2);
}

// How many palette entries a header declares: the colours-used field when the header is
// long enough to have one and it is set (one fewer with bit fields), else 2^bits up to
// 8 bits, else none.
uint32_t paletteEntries(const BitmapInfoHeader& header);

// Whether a picture of this geometry may be created (positive size within the limits).
bool acceptableSize(int32_t width, int32_t height, int bits);

class Picture {
public:
    Picture();
    virtual ~Picture();
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    // Rebuilds the header and a zeroed pixel buffer. A new 8-bit picture has palette entry
    // 0 black and entry 255 white. Answers false, leaving the picture empty, for a size
    // outside the limits.
    virtual bool create(int32_t width, int32_t height, int bits);
    // The plain picture loader (PNG, BMP and JPEG; no mask). Stores the mirror flag first.
    // Answers whether the file opened; other content leaves the picture unchanged.
    virtual bool load(std::string_view name, bool mirror, bool localOnly);
    // Copies a header (bitmapInfo points at a header followed, up to 8 bits, by its palette)
    // and height * stride pixel bytes. A negative height (top-down rows) is stored bottom-up.
    // Answers false, leaving the picture empty, when the header is not a usable bitmap.
    virtual bool set(const void* bitmapInfo, const void* pixels);
    virtual void release();
    virtual bool hasMask() const { return false; }
    // The address of (x, y) in the mask by the row rule; null without a mask.
    virtual uint8_t* maskPixel(int32_t x, int32_t y);
    virtual uint8_t* maskPixels() { return nullptr; }
    virtual void recomputeStride();

    bool empty() const { return !m_info || !m_pixels; }
    int32_t width() const { return m_info ? m_info->header.width : 0; }
    int32_t height() const { return m_info ? m_info->header.height : 0; }
    int bits() const { return m_info ? m_info->header.bitCount : 0; }
    int32_t stride() const { return m_stride; }
    // height * stride: the bytes the rows take (the buffer may hold more).
    size_t imageBytes() const {
        return static_cast<size_t>(height()) * static_cast<size_t>(m_stride);
    }

    uint8_t* pixels() { return m_pixels; }
    const uint8_t* pixels() const { return m_pixels; }
    uint8_t* row(int32_t y) { return m_pixels + static_cast<size_t>(height() - y - 1) * m_stride; }
    const uint8_t* row(int32_t y) const {
        return m_pixels + static_cast<size_t>(height() - y - 1) * m_stride;
    }
    uint8_t* pixel(int32_t x, int32_t y) { return row(y) + ((x * bits()) >> 3); }
    const uint8_t* pixel(int32_t x, int32_t y) const { return row(y) + ((x * bits()) >> 3); }
    // The value a colour key is compared with: B | G << 8 | R << 16 for 24 bits, the
    // index for 8 bits, 0 otherwise.
    uint32_t pixelValue(int32_t x, int32_t y) const;

    BitmapInfo* info() { return m_info.get(); }
    const BitmapInfo* info() const { return m_info.get(); }
    RgbQuad* palette() { return m_info ? m_info->palette : nullptr; }
    const RgbQuad* palette() const { return m_info ? m_info->palette : nullptr; }

    bool mirror() const { return m_mirror; }
    void setMirror(bool mirror) { m_mirror = mirror; }

    // The picture's own lock, recursive like a critical section; the use counter counts
    // the holders and those waiting.
    void lock();
    void unlock();
    int useCount() const { return m_users.load(); }

    // Windows colour values (red in the low byte) for 24-bit pictures, the index value for
    // 8-bit ones. Rectangles are clipped to the picture.
    void fill(uint32_t colour);
    void fill(const platform::Rect& rect, uint32_t colour);
    void replaceColour(const platform::Rect& rect, uint32_t from, uint32_t to);

    // The whole picture as a rectangle.
    platform::Rect bounds() const { return {0, 0, width(), height()}; }

protected:
    // Where the pixels live; GdiPicture keeps 24-bit pixels in a surface.
    virtual uint8_t* allocatePixels(int32_t width, int32_t height, int bits, size_t bytes);
    virtual void freePixels();
    bool build(const BitmapInfoHeader& header);

    std::unique_ptr<BitmapInfo> m_info;
    uint8_t* m_pixels = nullptr;
    int32_t m_stride = 0;
    bool m_mirror = false;

private:
    std::vector<uint8_t> m_storage;
    std::recursive_mutex m_lock;
    std::atomic<int> m_users{0};
};

// Holds a picture's lock for a scope.
class PictureLock {
public:
    explicit PictureLock(Picture& picture) : m_picture(picture) { m_picture.lock(); }
    ~PictureLock() { m_picture.unlock(); }
    PictureLock(const PictureLock&) = delete;
    PictureLock& operator=(const PictureLock&) = delete;

private:
    Picture& m_picture;
};

} // namespace graphics
