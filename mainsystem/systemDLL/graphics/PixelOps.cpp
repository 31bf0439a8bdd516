/*
 * Copies or blends rectangles between pictures, rescales 24-bit pictures by averaging source
 * pixels, and turns a picture into the bytes of a BMP file. blit clips first and then works row by
 * row; scaleInto has spans work out the source range and weights of each output column and row
 * once, then combines the two for each pixel; writeBmp streams what encodeBmp returns. No function
 * here takes a picture's lock.
 */
#include "graphics/PixelOps.h"

#include "graphics/Blend.h"
#include "graphics/DrawRows.h"
#include "graphics/Picture.h"
#include "graphics/RowKernels.h"
#include "resource/ResourceStream.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace graphics {

// Handles 24 to 24, 8 to 24 and 8 to 8 bits; other pairs draw nothing. Only mode.path is used, not
// mode.rules.
void blit(const Picture& source, Picture& destination, int32_t dstX, int32_t dstY, int32_t srcX,
          int32_t srcY, int32_t width, int32_t height, int32_t level, PixelMode mode) {
    if (source.empty() || destination.empty())
        return;
    if (!detail::clipCopy(dstX, dstY, srcX, srcY, width, height, destination.width(),
                          destination.height(), source.width(), source.height()))
        return;
    const uint32_t a = static_cast<uint32_t>(std::clamp(level, 0, 255));
    const int from = source.bits();
    const int to = destination.bits();
    if (from == 24 && to == 24) {
        if (a == 0)
            return;
        for (int32_t y = 0; y < height; ++y) {
            uint8_t* d = destination.pixel(dstX, dstY + y);
            const uint8_t* s = source.pixel(srcX, srcY + y);
            if (a == 255)
                std::memmove(d, s, static_cast<size_t>(width) * 3);
            else
                kernels::blendCConst(d, s, static_cast<size_t>(width) * 3, a, mode.path);
        }
    } else if (from == 8 && to == 24) {
        const RgbQuad* palette = source.palette();
        const auto l = static_cast<int32_t>(a);
        for (int32_t y = 0; y < height; ++y) {
            uint8_t* d = destination.pixel(dstX, dstY + y);
            const uint8_t* s = source.pixel(srcX, srcY + y);
            for (int32_t x = 0; x < width; ++x, d += 3) {
                const RgbQuad& c = palette[s[x]];
                // Moves d towards the palette colour, the shift rounding down: at level 128, d =
                // 100 and colour 200 give (-12800 + 255) >> 8 = -50 and so 150. At level 0 the
                // shifted term is 0 and d stays.
                d[0] = static_cast<uint8_t>(d[0] - ((l * (d[0] - c.blue) + 255) >> 8));
                d[1] = static_cast<uint8_t>(d[1] - ((l * (d[1] - c.green) + 255) >> 8));
                d[2] = static_cast<uint8_t>(d[2] - ((l * (d[2] - c.red) + 255) >> 8));
            }
        }
    } else if (from == 8 && to == 8) {
        // The level is not used here. The destination takes over the source's palette so that
        // copied indices keep their colours; its pixels outside the rectangle are then read
        // through the new entries too.
        for (int32_t y = 0; y < height; ++y)
            std::memmove(destination.pixel(dstX, dstY + y), source.pixel(srcX, srcY + y),
                         static_cast<size_t>(width));
        const uint32_t entries = std::min<uint32_t>(paletteEntries(source.info()->header), 256);
        std::memmove(destination.palette(), source.palette(), entries * sizeof(RgbQuad));
    }
}

namespace {

// One destination column (or row) of the reduction: the source span it averages and the
// weight of each source column in it.
struct Span {
    int32_t first = 0;
    int32_t count = 0;
    // An index stays valid while the shared weight vector grows; a pointer would not.
    size_t weights = 0; // index of the first weight
};

// The spans of outputs first .. first + count - 1 (indices counted from the rectangle's corner).
std::vector<Span> spans(int64_t first, int32_t count, int32_t sourceSize, int64_t f, int64_t s,
                        std::vector<uint32_t>& weights) {
    std::vector<Span> result(static_cast<size_t>(count));
    for (int32_t k = 0; k < count; ++k) {
        const int64_t i = first + k;
        // With f = 512 (50%) and s = 2, output 1 starts at source 2 and ends at 4. Both ends are
        // held to the last source column, so outputs past the source repeat its edge.
        const int64_t start = std::min<int64_t>(i * 1024 / f, sourceSize - 1);
        const int64_t end = std::min<int64_t>(i * 1024 / f + s, sourceSize - 1);
        Span& span = result[static_cast<size_t>(k)];
        span.first = static_cast<int32_t>(start);
        span.count = static_cast<int32_t>(end - start + 1);
        span.weights = weights.size();
        if (start == end) {
            // A single column: its weight cancels out (and f may be huge when enlarging).
            weights.push_back(1);
            continue;
        }
        // Each source column counts f except the last, which gets what is left up to the output's
        // far edge at (i + 1) * 1024. At 30% (f = 307) output 0 weighs 307, 307, 307 and 103, in
        // sum 1024. At 100% the last of two weights is 0, so pixels are copied unchanged.
        for (int64_t c = start; c <= end; ++c)
            weights.push_back(static_cast<uint32_t>(c == end ? (i + 1) * 1024 - c * f : f));
    }
    return result;
}

} // namespace

void scaleInto(int32_t percent, const Picture& source, Picture& destination, int32_t x, int32_t y,
               int32_t width, int32_t height) {
    if (source.empty() || destination.empty() || source.bits() != 24 || destination.bits() != 24)
        return;
    const int64_t f = int64_t{percent} * 1024 / 100;
    // f is the scale in 1024ths and divides below, so it must be positive. 50% gives f = 512 and s
    // = 2; 200% gives 2048 and 0, which repeats single source pixels.
    if (f <= 0)
        return;
    const int64_t s = 1024 / f;
    if (width <= 0 || height <= 0)
        return;
    // Adds in 64 bits and stops at INT32_MAX, so a huge width or height cannot overflow the
    // rectangle's edge.
    auto end = [](int32_t from, int32_t size) {
        return static_cast<int32_t>(std::min<int64_t>(int64_t{from} + size, INT32_MAX));
    };
    platform::Rect target =
        platform::Rect{x, y, end(x, width), end(y, height)}.intersected(destination.bounds());
    if (target.empty())
        return;
    // Spans are indexed from the rectangle's corner, which may lie outside the destination.
    const int64_t skipX = int64_t{target.left} - x;
    const int64_t skipY = int64_t{target.top} - y;
    std::vector<uint32_t> columnWeights, rowWeights;
    // With x = -10 the target starts at 0 and skipX is 10, so the first span is that of output 10:
    // at 50%, source columns 20 to 22.
    const std::vector<Span> columns =
        spans(skipX, target.width(), source.width(), f, s, columnWeights);
    const std::vector<Span> rows = spans(skipY, target.height(), source.height(), f, s, rowWeights);
    for (int32_t j = 0; j < target.height(); ++j) {
        const Span& rowSpan = rows[static_cast<size_t>(j)];
        uint8_t* out = destination.pixel(target.left, target.top + j);
        for (int32_t i = 0; i < target.width(); ++i, out += 3) {
            const Span& columnSpan = columns[static_cast<size_t>(i)];
            uint64_t sum[3] = {0, 0, 0};
            uint64_t total = 0;
            for (int32_t r = 0; r < rowSpan.count; ++r) {
                const uint64_t rowWeight = rowWeights[rowSpan.weights + static_cast<size_t>(r)];
                const uint8_t* p = source.pixel(columnSpan.first, rowSpan.first + r);
                // The weights of one span add up to less than 2048, so 32 bits hold a line's sum,
                // which stays below 255 * 2048.
                uint32_t line[3] = {0, 0, 0};
                uint32_t lineWeight = 0;
                for (int32_t c = 0; c < columnSpan.count; ++c, p += 3) {
                    const uint32_t w = columnWeights[columnSpan.weights + static_cast<size_t>(c)];
                    line[0] += p[0] * w;
                    line[1] += p[1] * w;
                    line[2] += p[2] * w;
                    lineWeight += w;
                }
                sum[0] += line[0] * rowWeight;
                sum[1] += line[1] * rowWeight;
                sum[2] += line[2] * rowWeight;
                total += lineWeight * rowWeight;
            }
            if (total == 0)
                continue;
            out[0] = static_cast<uint8_t>(sum[0] / total);
            out[1] = static_cast<uint8_t>(sum[1] / total);
            out[2] = static_cast<uint8_t>(sum[2] / total);
        }
    }
}

std::vector<uint8_t> encodeBmp(const Picture& picture) {
    if (picture.empty())
        return {};
    const BitmapInfoHeader& header = picture.info()->header;
    // The entries the header declares (a 24-bit bitmap may carry a few); the palette holds 256.
    const uint32_t entries = std::min<uint32_t>(paletteEntries(header), 256);
    // Without a palette 4 zero bytes still follow the header, so the pixels of a plain 24-bit
    // picture start at byte 58; with 256 entries they start at 1078.
    const uint32_t paletteBytes = entries ? entries * 4 : 4;
    const uint32_t offset = 14 + 40 + paletteBytes;
    const size_t image = picture.imageBytes();
    std::vector<uint8_t> out(offset + image, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    out[0] = 'B';
    out[1] = 'M';
    put32(2, static_cast<uint32_t>(out.size()));
    put32(10, offset);
    std::memcpy(out.data() + 14, &header, 40);
    if (entries)
        std::memcpy(out.data() + 54, picture.palette(), entries * 4);
    // The rows are already bottom-up and padded to 32-bit words, as a BMP file with a positive
    // height stores them, so one copy is enough.
    std::memcpy(out.data() + offset, picture.pixels(), image);
    return out;
}

bool writeBmp(resource::ResourceStream& stream, const Picture& picture) {
    std::vector<uint8_t> bytes = encodeBmp(picture);
    if (bytes.empty())
        return false;
    stream.write(bytes.data(), bytes.size());
    return true;
}

} // namespace graphics
