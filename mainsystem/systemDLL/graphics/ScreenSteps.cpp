#include "graphics/ScreenSteps.h"

#include "graphics/Blend.h"
#include "graphics/PixelOps.h"
#include "graphics/RowKernels.h"
#include "graphics/StepKernels.h"
#include "graphics/Tables.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <vector>

namespace graphics {

namespace {

int64_t wrap(int64_t value, int64_t size) {
    const int64_t r = value % size;
    return r < 0 ? r + size : r;
}

// The step kernels address the source by 32-bit byte offsets, row and column walks each
// below 2^30: every picture there can be.
static_assert(MaxPictureBytes < (size_t{1} << 30));

// The first i >= 0 at which n0 + i * step changes sign (from negative to not, or back), or
// `count` when it does not within count values.
int32_t signChange(int64_t n0, int64_t step, int32_t count) {
    if (step == 0)
        return count;
    int64_t i;
    if (n0 < 0 && step > 0)
        i = (-n0 + step - 1) / step; // first value >= 0
    else if (n0 >= 0 && step < 0)
        i = n0 / -step + 1; // first value < 0
    else
        return count;
    return static_cast<int32_t>(std::min<int64_t>(i, count));
}

void copyAll(const Picture& from, Picture& to) {
    blit(from, to, 0, 0, 0, 0, from.width(), from.height(), 255);
}

void fade(int32_t level, const StepPictures& p, KernelPath path) {
    // 0 and 256 (and anything outside) leave back as it is.
    if (level <= 0 || level > 255)
        return;
    blit(p.current, p.back, 0, 0, 0, 0, p.current.width(), p.current.height(), level,
         PixelMode{PixelRules::Mmx, path});
}

void rule(int32_t level, const Picture* rulePicture, const StepPictures& p, KernelPath path) {
    if (!rulePicture || rulePicture->empty())
        return;
    const int bits = rulePicture->bits();
    if (bits != 8 && bits != 24)
        return;
    const int32_t width = std::min(p.current.width(), rulePicture->width());
    const int32_t height = std::min(p.current.height(), rulePicture->height());
    if (width <= 0 || height <= 0)
        return;
    const int64_t wide = int64_t{4} * level;
    const auto fourLevel = static_cast<int32_t>(std::clamp<int64_t>(wide, -1024, 2048));
    std::vector<uint8_t> values(bits == 24 ? static_cast<size_t>(width) : 0);
    std::vector<uint8_t> levels(static_cast<size_t>(width));
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* r = rulePicture->row(y);
        if (bits == 24) {
            for (int32_t x = 0; x < width; ++x)
                values[static_cast<size_t>(x)] = r[3 * x];
            r = values.data();
        }
        stepkernels::ruleLevels(levels.data(), r, static_cast<size_t>(width), fourLevel, path);
        kernels::blendDLevelsFull(p.back.row(y), p.current.row(y), levels.data(),
                                  static_cast<size_t>(width), path);
    }
}

void rotateAndZoom(int32_t angle, const StepPictures& p, KernelPath path) {
    if (angle == 0) {
        copyAll(p.current, p.back);
        return;
    }
    // Angles outside 1..360 are taken modulo 360 (360 itself stays: it draws nothing).
    const int32_t b = static_cast<int32_t>(wrap(int64_t{angle} - 1, 360)) + 1;
    const int32_t c = sineTable[b + 90 > 360 ? b - 270 : b + 90] / 4;
    const int32_t s = sineTable[b] / 4;
    int64_t e = int64_t{c} * (c - s);
    if (e == 0)
        return;
    const int32_t width = p.current.width();
    const int32_t height = p.current.height();
    // Target (x, y) takes current (u, v): u = trunc((x c + y s) 256 / e) and
    // v = trunc((y c - x s) 256 / e), both wrapped into the screen. With a positive divisor
    // truncation is the floor for numerators >= 0 and the floor of n + e - 1 below 0, so each
    // row splits where a numerator changes sign and every piece walks floors. The walks give
    // byte offsets: 3 u for the column and, for the bottom-up row, (height - 1 - v) stride,
    // the wrapped floor of (-n - 1) / e when v is the floor of n / e.
    const int64_t sign = e < 0 ? -1 : 1;
    e *= sign;
    const int32_t stride = p.current.stride();
    const size_t bytes = p.current.imageBytes();
    std::vector<int32_t> offsets(static_cast<size_t>(width));
    for (int32_t y = 0; y < height; ++y) {
        const int64_t u0 = sign * int64_t{y} * s * 256, uStep = sign * int64_t{c} * 256;
        const int64_t v0 = sign * int64_t{y} * c * 256, vStep = -sign * int64_t{s} * 256;
        const int32_t uCut = signChange(u0, uStep, width);
        const int32_t vCut = signChange(v0, vStep, width);
        int32_t x = 0;
        for (const int32_t end : {std::min(uCut, vCut), std::max(uCut, vCut), width}) {
            if (end <= x)
                continue;
            const int64_t u = u0 + x * uStep, v = v0 + x * vStep;
            const int64_t uFloor = u < 0 ? u + e - 1 : u, vFloor = v < 0 ? v + e - 1 : v;
            stepkernels::walkOffsets(offsets.data() + x, static_cast<size_t>(end - x),
                                     {uFloor, uStep, width, 3}, {-vFloor - 1, -vStep, height, stride},
                                     e, path);
            x = end;
        }
        stepkernels::gatherPixels(p.back.row(y), p.current.pixels(), bytes, offsets.data(),
                                  static_cast<size_t>(width), path);
    }
}

void solid(int32_t level, const Picture* picture, const StepPictures& p, KernelPath path) {
    if (!picture || picture->empty() || picture->bits() != 8)
        return;
    const int32_t l = std::min(level, 256);
    if (l <= 0)
        return; // level 0 changes nothing
    const int32_t width = std::min(p.back.width(), picture->width());
    const int32_t height = std::min(p.back.height(), picture->height());
    if (width <= 0 || height <= 0)
        return;
    std::vector<uint8_t> colours(3 * static_cast<size_t>(width) + 1);
    const RgbQuad* palette = picture->palette();
    const uint8_t* expanded = nullptr; // the index row the colours were made from
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* indices = picture->row(y);
        // The pictures used here are of one colour: most rows repeat the one before.
        if (!expanded || std::memcmp(indices, expanded, static_cast<size_t>(width)) != 0) {
            for (int32_t x = 0; x < width; ++x)
                std::memcpy(&colours[3 * static_cast<size_t>(x)], &palette[indices[x]], 3);
            expanded = indices;
        }
        stepkernels::towardColour(p.back.row(y), colours.data(), 3 * static_cast<size_t>(width),
                                  static_cast<uint32_t>(l), path);
    }
}

void blind(int32_t level, const StepPictures& p) {
    if (level < 0)
        return; // level / 7 rounded down is negative: no row qualifies
    const int32_t through = level / 7;
    const size_t bytes = static_cast<size_t>(p.current.width()) * 3;
    for (int32_t y = 0; y < p.current.height(); ++y) {
        if (y % 7 <= through)
            std::memcpy(p.back.row(y), p.current.row(y), bytes);
    }
}

// row shifted left by `shift` pixels (right when negative), black where nothing is left.
void shiftedRow(uint8_t* out, const uint8_t* row, int32_t width, int32_t shift) {
    const int64_t from = std::clamp<int64_t>(shift, -int64_t{width}, width);
    const auto s = static_cast<int32_t>(from);
    const int32_t kept = width - (s < 0 ? -s : s);
    if (s >= 0) {
        std::memcpy(out, row + 3 * static_cast<size_t>(s), 3 * static_cast<size_t>(kept));
        std::memset(out + 3 * static_cast<size_t>(kept), 0, 3 * static_cast<size_t>(width - kept));
    } else {
        std::memset(out, 0, 3 * static_cast<size_t>(-s));
        std::memcpy(out + 3 * static_cast<size_t>(-s), row, 3 * static_cast<size_t>(kept));
    }
}

void raster(int32_t level, int32_t phaseStep, const StepPictures& p, KernelPath path) {
    if (level < 0 || level >= 256)
        return;
    const int32_t width = p.current.width();
    const size_t bytes = 3 * static_cast<size_t>(width);
    std::vector<uint8_t> shiftedCurrent(bytes);
    for (int32_t y = 0; y < p.current.height(); ++y) {
        const int32_t g = sineTable[static_cast<size_t>(wrap(int64_t{y} * phaseStep, 360))];
        const int32_t previousShift = (level * g) >> 10;
        const int32_t currentShift = (g * (256 - level)) >> 10;
        uint8_t* out = p.back.row(y);
        shiftedRow(out, p.previous.row(y), width, previousShift);
        shiftedRow(shiftedCurrent.data(), p.current.row(y), width, currentShift);
        kernels::blendDConst(out, shiftedCurrent.data(), bytes, static_cast<uint32_t>(level), path);
    }
}

void swirl(int32_t level, const StepPictures& p, KernelPath path) {
    const int32_t a = std::clamp(level, 0, 256);
    if (a == 0) {
        copyAll(p.current, p.back);
        return;
    }
    const int32_t width = p.current.width();
    const int32_t height = p.current.height();
    const int32_t cx = width / 2;
    const int32_t cy = height / 2;
    const int64_t half = a / 2;
    // Target (x, y) takes current (x + dy m / 100, y - dx m / 100) with
    // m = half + height half / (|dx| + |dy| + 1): m depends on the distance only, one
    // division per distance, not per pixel.
    const int32_t right = width - 1 - cx; // |dx| runs to cx on the left, to this on the right
    const int32_t reach = std::max(cy, height - 1 - cy);
    const int32_t farthest = std::max(cx, right) + reach + 1;
    std::vector<int64_t> turn(static_cast<size_t>(farthest) + 1);
    for (int32_t d = 1; d <= farthest; ++d)
        turn[static_cast<size_t>(d)] = half + int64_t{height} * half / d;
    // 32 bits hold every product for the screen sizes in use; 64 otherwise.
    const bool narrow = turn[1] * (farthest + 1) < INT32_MAX / 4;
    std::vector<int32_t> narrowTurn(narrow ? turn.size() : 0);
    std::copy(turn.begin(), turn.begin() + static_cast<ptrdiff_t>(narrowTurn.size()),
              narrowTurn.begin());
    const stepkernels::SwirlGeometry geometry{width, height, p.current.stride(), cx};
    const int32_t stride = p.current.stride();
    const size_t bytes = p.current.imageBytes();
    std::vector<int32_t> across(static_cast<size_t>(width)), down(static_cast<size_t>(width));
    std::vector<int32_t> offsets(static_cast<size_t>(width));
    for (int32_t t = 0; t <= reach; ++t) {
        // Every column's turn as byte offsets: across t m / 100 columns, down |dx| m / 100
        // rows, m of the distance |dx| + t + 1, both clamped to the screen (a source a whole
        // screen away is off it either way, and the offsets then fit 32 bits).
        if (narrow)
            stepkernels::swirlTurns(across.data(), down.data(), narrowTurn.data(), t, geometry, path);
        else
            stepkernels::swirlTurnsWide(across.data(), down.data(), turn.data(), t, geometry);
        // Rows cy + t and cy - t share the turns, across with the opposite sign.
        for (const int32_t flip : {1, -1}) {
            const int32_t y = cy + flip * t;
            if ((flip < 0 && t == 0) || y < 0 || y >= height)
                continue;
            const stepkernels::SwirlRow row{(height - 1 - y) * stride, height * stride, 3 * width,
                                            flip};
            stepkernels::swirlOffsets(offsets.data(), across.data(), down.data(),
                                      static_cast<size_t>(width), row, path);
            stepkernels::gatherPixelsOrBlack(p.back.row(y), p.current.pixels(), bytes,
                                             offsets.data(), static_cast<size_t>(width), path);
        }
    }
}

bool usable(const StepPictures& p) {
    const Picture* all[] = {&p.current, &p.previous, &p.back};
    for (const Picture* q : all) {
        if (q->empty() || q->bits() != 24 || q->width() != p.back.width() ||
            q->height() != p.back.height())
            return false;
    }
    return true;
}

} // namespace

void renderStep(int32_t kind, int32_t level, const Picture* picture, int32_t parameter,
                const StepPictures& pictures, KernelPath path) {
    if (!usable(pictures))
        return;
    switch (kind) {
    case step::Fade:
        fade(level, pictures, path);
        break;
    case step::Rule:
        rule(level, picture, pictures, path);
        break;
    case step::RotateZoom:
        rotateAndZoom(level, pictures, path);
        break;
    case step::Solid:
        solid(level, picture, pictures, path);
        break;
    case step::Blind:
        blind(level, pictures);
        break;
    case step::Raster:
        raster(level, parameter, pictures, path);
        break;
    case step::Swirl:
        swirl(level, pictures, path);
        break;
    default:
        break;
    }
}

} // namespace graphics
