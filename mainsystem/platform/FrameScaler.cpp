/*
 * Scales frames of four-byte pixels to a target size, for the whole frame or just the part a
 * changed source rectangle reaches. configure turns the two sizes and the quality into one lookup
 * table per axis, naming for each target position two source positions and a blend weight. scale
 * then asks affected for the target rectangle, resizes the needed source rows horizontally and
 * blends pairs of them vertically. The row loops go through a dispatcher that picks a vector or
 * scalar version by SIMD level. Until configure has succeeded the tables are empty and scale
 * writes nothing.
 */
#include "platform/FrameScaler.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace platform {

// Matches a whole word, ignoring ASCII case; anything else, empty text included, gives nullopt.
std::optional<ScaleQuality> parseScaleQuality(std::string_view text) {
    // Only text is folded, so the names passed in must be lower case. The length test comes first
    // because the loop indexes text by the length of name.
    auto same = [text](std::string_view name) {
        if (text.size() != name.size())
            return false;
        for (size_t i = 0; i < name.size(); ++i) {
            char c = text[i];
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
            if (c != name[i])
                return false;
        }
        return true;
    };
    if (same("smooth"))
        return ScaleQuality::Smooth;
    if (same("sharp"))
        return ScaleQuality::Sharp;
    if (same("integer"))
        return ScaleQuality::Integer;
    return std::nullopt;
}

const char* scaleQualityName(ScaleQuality quality) {
    switch (quality) {
    case ScaleQuality::Smooth:
        return "smooth";
    case ScaleQuality::Integer:
        return "integer";
    // Leaves the switch for the shared return, so a value outside the enumerators is also called
    // "sharp".
    case ScaleQuality::Sharp:
        break;
    }
    return "sharp";
}

// The centred box of the picture in output pixels, empty when a size is not positive. For 1280x720
// on 1920x1200, Smooth and Sharp give 1920x1080 at (0, 60), and Integer gives 1280x720 at (320,
// 240).
Rect pictureBox(int32_t logicalWidth, int32_t logicalHeight, int32_t outputWidth,
                int32_t outputHeight, ScaleQuality quality) {
    if (logicalWidth <= 0 || logicalHeight <= 0 || outputWidth <= 0 || outputHeight <= 0)
        return Rect{};
    int64_t w = outputWidth;
    int64_t h = outputHeight;
    // The largest whole factor that fits both axes. It is 0 when the output is smaller than the
    // picture, and Integer then falls through to the proportional fit below.
    const int64_t multiple = std::min(w / logicalWidth, h / logicalHeight);
    if (quality == ScaleQuality::Integer && multiple >= 1) {
        w = multiple * logicalWidth;
        h = multiple * logicalHeight;
    } else if (w * logicalHeight > h * logicalWidth) {
        // 64 bits: output * logical passes 2^31 on large screens.
        w = h * logicalWidth / logicalHeight; // wider than the picture: bars left and right
    } else {
        h = w * logicalHeight / logicalWidth; // taller: bars above and below
    }
    // A sliver of an output still shows the picture, one pixel of it at least.
    w = std::max<int64_t>(w, 1);
    h = std::max<int64_t>(h, 1);
    // An odd remainder rounds down here, so the right or bottom bar is the one pixel larger.
    const auto left = static_cast<int32_t>((outputWidth - w) / 2);
    const auto top = static_cast<int32_t>((outputHeight - h) / 2);
    return Rect{left, top, left + static_cast<int32_t>(w), top + static_cast<int32_t>(h)};
}

namespace scale {

namespace scalar {

namespace {
// Weighs b by w and a by the rest of WeightOne, alike for all four bytes. The shift by 7 requires
// WeightOne to be 128. At w = 0 a byte returns unchanged: (200 * 128 + 64) >> 7 = 200.
inline uint32_t blendPixel(uint32_t a, uint32_t b, uint32_t w) {
    // Two bytes at a time in 16-bit fields: each field's sum stays below 2^15, so the
    // fields never carry into each other and every byte gets the one formula.
    constexpr uint32_t Mask = 0x00FF00FFu;
    constexpr uint32_t Half = (WeightOne / 2) * 0x00010001u;
    const uint32_t v = WeightOne - w;
    // The shift pushes low bits of the upper field into the top of the lower one; the mask clears
    // them.
    const uint32_t even = (((a & Mask) * v + (b & Mask) * w + Half) >> 7) & Mask;
    const uint32_t odd = ((((a >> 8) & Mask) * v + ((b >> 8) & Mask) * w + Half) >> 7) & Mask;
    return even | (odd << 8);
}
} // namespace

void blendRows(uint32_t* out, const uint32_t* a, const uint32_t* b, size_t pixels, uint32_t w) {
    for (size_t i = 0; i < pixels; ++i)
        out[i] = blendPixel(a[i], b[i], w);
}

// The unnamed parameter is the row length, which this version has no use for; it keeps the
// argument list that the dispatcher passes to every version.
void sampleRow(uint32_t* out, const uint32_t* row, size_t, const int32_t* first,
               const int32_t* second, const uint16_t* weight, size_t pixels) {
    for (size_t i = 0; i < pixels; ++i)
        out[i] = blendPixel(row[first[i]], row[second[i]], weight[i]);
}

void pickRow(uint32_t* out, const uint32_t* row, size_t, const int32_t* first, size_t pixels) {
    for (size_t i = 0; i < pixels; ++i)
        out[i] = row[first[i]];
}

} // namespace scalar

namespace {

// Runs during static initialisation, hence the explicit init before the CPU query. On x86 builds
// Sse2 is the floor and is returned without a query.
SimdLevel detect() {
#if defined(VN_HAVE_X86_SCALER)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? SimdLevel::Avx2 : SimdLevel::Sse2;
#else
    return SimdLevel::None;
#endif
}

// Must stay above g_level, which is initialised from it.
const SimdLevel g_supported = detect();
std::atomic<SimdLevel> g_level{g_supported};

} // namespace

SimdLevel supportedSimdLevel() { return g_supported; }
SimdLevel simdLevel() { return g_level.load(std::memory_order_relaxed); }
// Can lower the level but not raise it past what the CPU supports. The min needs the enumerators
// ordered from weakest to strongest.
void forceSimdLevel(SimdLevel level) { g_level.store(std::min(level, g_supported)); }

#if defined(VN_HAVE_X86_SCALER)
// Clamps again because callers may pass a level of their own, not just the one from simdLevel.
// None leaves the switch and reaches the scalar version.
#define VN_SCALE_DISPATCH(name, ...)                                                               \
    switch (std::min(level, g_supported)) {                                                        \
    case SimdLevel::Avx2:                                                                          \
        return avx2::name(__VA_ARGS__);                                                            \
    case SimdLevel::Sse2:                                                                          \
        return sse2::name(__VA_ARGS__);                                                            \
    case SimdLevel::None:                                                                          \
        break;                                                                                     \
    }                                                                                              \
    return scalar::name(__VA_ARGS__);
#else
#define VN_SCALE_DISPATCH(name, ...) ((void)level, scalar::name(__VA_ARGS__))
#endif

void blendRows(uint32_t* out, const uint32_t* a, const uint32_t* b, size_t pixels, uint32_t w,
               SimdLevel level) {
    VN_SCALE_DISPATCH(blendRows, out, a, b, pixels, w);
}

void sampleRow(uint32_t* out, const uint32_t* row, size_t rowPixels, const int32_t* first, const int32_t* second,
               const uint16_t* weight, size_t pixels, SimdLevel level) {
    VN_SCALE_DISPATCH(sampleRow, out, row, rowPixels, first, second, weight, pixels);
}

void pickRow(uint32_t* out, const uint32_t* row, size_t rowPixels, const int32_t* first, size_t pixels,
             SimdLevel level) {
    VN_SCALE_DISPATCH(pickRow, out, row, rowPixels, first, pixels);
}

// Builds one axis. With blend off, 3 pixels to 5 read 0, 0, 1, 2, 2. With blend on and multiple 1,
// 2 pixels to 4 read pixel 0, then mixes with 1/4 and 3/4 of pixel 1, then pixel 1. A larger
// multiple narrows the mixing to the seams: 2 pixels to 5 with multiple 2 give 0, 0, an even mix,
// 1, 1.
AxisTable makeAxis(int32_t sourceSize, int32_t targetSize, int32_t multiple, bool blend) {
    AxisTable t;
    if (sourceSize <= 0 || targetSize <= 0)
        return t;
    const auto n = static_cast<size_t>(targetSize);
    t.first.resize(n);
    t.second.resize(n);
    t.weight.resize(n);
    const int64_t src = sourceSize;
    const int64_t dst = targetSize;
    const int64_t k = std::max(1, multiple);
    const int64_t upscaled = src * k;
    for (int64_t x = 0; x < dst; ++x) {
        const auto i = static_cast<size_t>(x);
        if (!blend) {
            // The source pixel under the target pixel's centre.
            const int64_t s = std::min(src - 1, (2 * x + 1) * src / (2 * dst));
            t.first[i] = t.second[i] = static_cast<int32_t>(s);
            continue;
        }
        // The target centre in the k-times repeated picture, in halves of a target pixel:
        // u = ((x + 1/2) * upscaled / dst) - 1/2 = num / (2 * dst).
        const int64_t num = (2 * x + 1) * upscaled - dst;
        int64_t u0 = 0;
        int64_t w = 0;
        if (num > 0) {
            u0 = num / (2 * dst);
            const int64_t rest = num - u0 * 2 * dst;
            w = (rest * WeightOne + dst) / (2 * dst); // rounded to the weight's steps
            // Rounding can reach a full step, which is the next pixel with no weight.
            if (w >= WeightOne) {
                ++u0;
                w = 0;
            }
        }
        // The last repeated pixel has no right neighbour; without this clamp second could point
        // past the end of the source.
        if (u0 >= upscaled - 1) {
            u0 = upscaled - 1;
            w = 0;
        }
        const int64_t a = u0 / k;
        const int64_t b = (u0 + 1) / k;
        t.first[i] = static_cast<int32_t>(a);
        // Two repeats of one source pixel need no blend. A weight is therefore nonzero only where
        // second is first + 1, and anyWeight tells scale whether the axis blends at all.
        if (w == 0 || a == b) {
            t.second[i] = static_cast<int32_t>(a);
        } else {
            t.second[i] = static_cast<int32_t>(b);
            t.weight[i] = static_cast<uint16_t>(w);
            t.anyWeight = true;
        }
    }
    return t;
}

} // namespace scale

void FrameScaler::configure(int32_t sourceWidth, int32_t sourceHeight, int32_t targetWidth,
                            int32_t targetHeight, ScaleQuality quality) {
    // Cleared before the size check, so a rejected configuration leaves nothing of the previous
    // one in use.
    m_x = {};
    m_y = {};
    m_identity = false;
    m_sourceWidth = std::max(sourceWidth, 0);
    m_sourceHeight = std::max(sourceHeight, 0);
    if (sourceWidth <= 0 || sourceHeight <= 0 || targetWidth <= 0 || targetHeight <= 0)
        return;
    int32_t multiple = 1;
    bool blend = true;
    switch (quality) {
    case ScaleQuality::Smooth:
        break;
    case ScaleQuality::Sharp:
        // One factor serves both axes, taken from the tighter one: 640x480 to 1920x1080 gives
        // min(3, 2) = 2. Below twice the size it is 1, and Sharp builds the same tables as Smooth.
        multiple = std::max(1, std::min(targetWidth / sourceWidth, targetHeight / sourceHeight));
        break;
    case ScaleQuality::Integer:
        blend = false;
        break;
    }
    m_x = scale::makeAxis(sourceWidth, targetWidth, multiple, blend);
    m_y = scale::makeAxis(sourceHeight, targetHeight, multiple, blend);
    m_identity = sourceWidth == targetWidth && sourceHeight == targetHeight && !m_x.anyWeight &&
                 !m_y.anyWeight;
}

namespace {

// The target positions [begin, end) of one axis that read a source position in [low, high).
// Both tables grow with the position, second never below first.
std::pair<int32_t, int32_t> reach(const scale::AxisTable& t, int32_t low, int32_t high) {
    const auto n = static_cast<int32_t>(t.first.size());
    int32_t begin = 0;
    while (begin < n && t.second[static_cast<size_t>(begin)] < low)
        ++begin;
    int32_t end = begin;
    while (end < n && t.first[static_cast<size_t>(end)] < high)
        ++end;
    return {begin, end};
}

} // namespace

// Clips to the source first, so the rectangle may extend beyond the frame.
Rect FrameScaler::affected(const Rect& sourceRect) const {
    const Rect clip = sourceRect.intersected(Rect{0, 0, m_sourceWidth, m_sourceHeight});
    if (clip.empty() || m_x.first.empty() || m_y.first.empty())
        return Rect{};
    const auto [left, right] = reach(m_x, clip.left, clip.right);
    const auto [top, bottom] = reach(m_y, clip.top, clip.bottom);
    return Rect{left, top, right, bottom};
}

Rect FrameScaler::scale(const uint8_t* source, int32_t sourceStride, const Rect& sourceRect,
                        uint8_t* target, int32_t targetStride) const {
    return scale(source, sourceStride, sourceRect, target, targetStride, scale::simdLevel());
}

// Both pointers address the top left of the full images and strides are in bytes. Returns the
// target rectangle written. The row buffers are members reused between calls, so calls on one
// object must not overlap.
Rect FrameScaler::scale(const uint8_t* source, int32_t sourceStride, const Rect& sourceRect,
                        uint8_t* target, int32_t targetStride, scale::SimdLevel level) const {
    const Rect t = affected(sourceRect);
    if (t.empty())
        return t;
    const auto pixels = static_cast<size_t>(t.width());
    const auto l = static_cast<size_t>(t.left);
    // Horizontal first: each source row the target rows read is scaled once into one of two
    // rows of the target's width (target rows walk down, so two are all that are live), and
    // the target rows are contiguous blends of those two.
    for (std::vector<uint32_t>& r : m_rows)
        r.resize(pixels);
    // The source row in each buffer, -1 for none. It starts afresh on each call because the source
    // contents and the horizontal span may have changed.
    int32_t held[2] = {-1, -1};
    // Returns source row y at target width, reusing a buffer that already has it. Otherwise it
    // overwrites the buffer that does not hold keep, the other row of the current blend.
    auto scaledRow = [&](int32_t y, int32_t keep) -> const uint32_t* {
        for (int i = 0; i < 2; ++i)
            if (held[i] == y)
                return m_rows[i].data();
        const int slot = held[0] == keep ? 1 : 0;
        const auto* row =
            reinterpret_cast<const uint32_t*>(source + static_cast<size_t>(y) * sourceStride);
        uint32_t* out = m_rows[slot].data();
        // Without weights the two loops would give the same pixels; picking just skips the
        // arithmetic.
        if (m_x.anyWeight)
            scale::sampleRow(out, row, static_cast<size_t>(m_sourceWidth), m_x.first.data() + l, m_x.second.data() + l,
                             m_x.weight.data() + l, pixels, level);
        else
            scale::pickRow(out, row, static_cast<size_t>(m_sourceWidth), m_x.first.data() + l,
                           pixels, level);
        held[slot] = y;
        return out;
    };
    for (int32_t y = t.top; y < t.bottom; ++y) {
        const auto yi = static_cast<size_t>(y);
        auto* out = reinterpret_cast<uint32_t*>(target + yi * static_cast<size_t>(targetStride)) + l;
        const int32_t a = m_y.first[yi];
        const int32_t w = m_y.weight[yi];
        // An unblended row is a plain copy, so repeated rows of an enlarged picture cost one
        // horizontal pass. No other row is needed, hence -1 for keep.
        if (w == 0) {
            std::memcpy(out, scaledRow(a, -1), pixels * 4);
            continue;
        }
        const int32_t b = m_y.second[yi];
        const uint32_t* upper = scaledRow(a, b);
        // Passing a as keep protects the buffer upper points to. On the next step down, this row
        // is usually the new upper one and is found in place.
        const uint32_t* lower = scaledRow(b, a);
        scale::blendRows(out, upper, lower, pixels, static_cast<uint32_t>(w), level);
    }
    return t;
}

} // namespace platform
