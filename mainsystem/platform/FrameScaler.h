#pragma once
// Scaling the presented screen to the window's device pixels. The source is the top-down
// xRGB32 image the window paints from; the target is the picture box inside the window (its
// size in device pixels). Only the target pixels that a changed source rectangle reaches are
// computed, so a small change (the wait cursor) costs a small rectangle at any window size.
//
// Each target pixel is a blend of at most two source columns and two source rows with 7-bit
// weights, read from per-axis tables made once per size. The row kernels behind it have a
// portable form and SSE2/AVX2 forms that give the same bytes.
#include "platform/Surface.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace platform {

enum class ScaleQuality : uint8_t {
    Smooth,  // bilinear to the final size
    Sharp,   // the largest whole multiple by pixel repetition, then bilinear to the size
    Integer, // whole multiples only (nearest below the logical size)
};
inline constexpr ScaleQuality DefaultScaleQuality = ScaleQuality::Sharp;

// "smooth", "sharp" or "integer" (ASCII case-insensitive); nothing for anything else.
std::optional<ScaleQuality> parseScaleQuality(std::string_view text);
const char* scaleQualityName(ScaleQuality quality);

// Where the logical screen goes inside an output of the given device size: the letterbox
// for smooth and sharp; for integer the largest whole multiple that fits, centred (the
// letterbox when not even 1x fits). Never larger than the output; at least 1 x 1 when the
// output has pixels.
Rect pictureBox(int32_t logicalWidth, int32_t logicalHeight, int32_t outputWidth,
                int32_t outputHeight, ScaleQuality quality);

namespace scale {

// Weights are 0..WeightOne; a pixel is (a * (WeightOne - w) + b * w + WeightOne / 2) >> 7
// per byte.
inline constexpr uint32_t WeightOne = 128;

enum class SimdLevel : uint8_t { None, Sse2, Avx2 };
// The best the processor has; tests and benchmarks may force a lower one.
SimdLevel supportedSimdLevel();
SimdLevel simdLevel();
void forceSimdLevel(SimdLevel level);

// out[i] = blend of a[i] and b[i] at weight w, per byte.
void blendRows(uint32_t* out, const uint32_t* a, const uint32_t* b, size_t pixels, uint32_t w,
               SimdLevel level);
// out[i] = blend of row[first[i]] and row[second[i]] at weight[i].
void sampleRow(uint32_t* out, const uint32_t* row, size_t rowPixels, const int32_t* first, const int32_t* second,
               const uint16_t* weight, size_t pixels, SimdLevel level);
// out[i] = row[first[i]].
void pickRow(uint32_t* out, const uint32_t* row, size_t rowPixels, const int32_t* first, size_t pixels,
             SimdLevel level);

namespace scalar {
void blendRows(uint32_t* out, const uint32_t* a, const uint32_t* b, size_t pixels, uint32_t w);
void sampleRow(uint32_t* out, const uint32_t* row, size_t rowPixels, const int32_t* first, const int32_t* second,
               const uint16_t* weight, size_t pixels);
void pickRow(uint32_t* out, const uint32_t* row, size_t rowPixels, const int32_t* first, size_t pixels);
} // namespace scalar

#if defined(__x86_64__)
#define VN_HAVE_X86_SCALER 1
namespace sse2 {
void blendRows(uint32_t* out, const uint32_t* a, const uint32_t* b, size_t pixels, uint32_t w);
void sampleRow(uint32_t* out, const uint32_t* row, size_t rowPixels, const int32_t* first, const int32_t* second,
               const uint16_t* weight, size_t pixels);
void pickRow(uint32_t* out, const uint32_t* row, size_t rowPixels, const int32_t* first, size_t pixels);
} // namespace sse2
namespace avx2 {
void blendRows(uint32_t* out, const uint32_t* a, const uint32_t* b, size_t pixels, uint32_t w);
void sampleRow(uint32_t* out, const uint32_t* row, size_t rowPixels, const int32_t* first, const int32_t* second,
               const uint16_t* weight, size_t pixels);
void pickRow(uint32_t* out, const uint32_t* row, size_t rowPixels, const int32_t* first, size_t pixels);
} // namespace avx2
#endif

// Which two source positions (and the weight of the second) make each target position of
// one axis. second == first wherever the weight is 0.
struct AxisTable {
    std::vector<int32_t> first;
    std::vector<int32_t> second;
    std::vector<uint16_t> weight;
    bool anyWeight = false; // some position blends two sources
};
// `multiple` is the whole-number pre-scale (1 for plain bilinear); `blend` false gives the
// nearest source (pixel repetition).
AxisTable makeAxis(int32_t sourceSize, int32_t targetSize, int32_t multiple, bool blend);

} // namespace scale

class FrameScaler {
public:
    // Source of sourceWidth x sourceHeight to a target of targetWidth x targetHeight. Sizes
    // below 1 make a scaler that computes nothing.
    void configure(int32_t sourceWidth, int32_t sourceHeight, int32_t targetWidth,
                   int32_t targetHeight, ScaleQuality quality);
    int32_t targetWidth() const { return static_cast<int32_t>(m_x.first.size()); }
    int32_t targetHeight() const { return static_cast<int32_t>(m_y.first.size()); }
    // True when the target is the source pixel for pixel.
    bool identity() const { return m_identity; }

    // The target rectangle whose pixels depend on the source rectangle.
    Rect affected(const Rect& sourceRect) const;
    // Computes the target pixels that depend on sourceRect and answers their rectangle.
    // source and target are top-down xRGB32 images; strides are in bytes.
    Rect scale(const uint8_t* source, int32_t sourceStride, const Rect& sourceRect,
               uint8_t* target, int32_t targetStride) const;
    Rect scale(const uint8_t* source, int32_t sourceStride, const Rect& sourceRect,
               uint8_t* target, int32_t targetStride, scale::SimdLevel level) const;

private:
    int32_t m_sourceWidth = 0;
    int32_t m_sourceHeight = 0;
    bool m_identity = false;
    scale::AxisTable m_x;
    scale::AxisTable m_y;
    mutable std::vector<uint32_t> m_rows[2]; // source rows scaled to the target's width
};

} // namespace platform
