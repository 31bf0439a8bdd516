#include "graphics/ScreenSteps.h"

#include "graphics/Blend.h"
#include "graphics/PixelOps.h"
#include "graphics/RowKernels.h"
#include "graphics/StepKernels.h"
#include "graphics/Tables.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace graphics {

namespace {

// Floor division and the remainder that goes with it (0 <= remainder < divisor > 0).
struct FloorDivision {
    int64_t quotient;
    int64_t remainder;
};
FloorDivision floorDivide(int64_t n, int64_t divisor) {
    int64_t q = n / divisor;
    int64_t r = n % divisor;
    if (r < 0) {
        r += divisor;
        --q;
    }
    return {q, r};
}

int64_t wrap(int64_t value, int64_t size) {
    const int64_t r = value % size;
    return r < 0 ? r + size : r;
}

// trunc((n0 + i * step) / divisor) wrapped into 0..size-1, for i = 0, 1, 2, ... without a
// division per value: the floor quotient and its remainder are carried from one value to the
// next, and truncation differs from the floor only for a negative numerator that does not
// divide evenly.
class WrappedQuotients {
public:
    WrappedQuotients(int64_t n0, int64_t step, int64_t divisor, int32_t size) : m_size(size) {
        if (divisor < 0) {
            n0 = -n0;
            step = -step;
            divisor = -divisor;
        }
        m_divisor = divisor;
        m_numerator = n0;
        m_step = step;
        const FloorDivision start = floorDivide(n0, divisor);
        const FloorDivision by = floorDivide(step, divisor);
        m_wrapped = static_cast<int32_t>(wrap(start.quotient, size));
        m_remainder = start.remainder;
        m_wrappedStep = static_cast<int32_t>(wrap(by.quotient, size));
        m_remainderStep = by.remainder;
    }
    int32_t value() const {
        const int32_t up = (m_numerator < 0 && m_remainder != 0) ? 1 : 0;
        const int32_t v = m_wrapped + up;
        return v == m_size ? 0 : v;
    }
    void advance() {
        m_numerator += m_step;
        m_remainder += m_remainderStep;
        int32_t w = m_wrapped + m_wrappedStep;
        if (m_remainder >= m_divisor) {
            m_remainder -= m_divisor;
            ++w;
        }
        if (w >= m_size) // both parts are below the size: one turn at most
            w -= m_size;
        m_wrapped = w;
    }

private:
    int64_t m_divisor;
    int64_t m_numerator;
    int64_t m_step;
    int64_t m_remainder;
    int64_t m_remainderStep;
    int32_t m_wrapped;
    int32_t m_wrappedStep;
    int32_t m_size;
};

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

void rotateAndZoom(int32_t angle, const StepPictures& p) {
    if (angle == 0) {
        copyAll(p.current, p.back);
        return;
    }
    // Angles outside 1..360 are taken modulo 360 (360 itself stays: it draws nothing).
    const int32_t b = static_cast<int32_t>(wrap(int64_t{angle} - 1, 360)) + 1;
    const int32_t c = sineTable[b + 90 > 360 ? b - 270 : b + 90] / 4;
    const int32_t s = sineTable[b] / 4;
    const int64_t e = int64_t{c} * (c - s);
    if (e == 0)
        return;
    const int32_t width = p.current.width();
    const int32_t height = p.current.height();
    for (int32_t y = 0; y < height; ++y) {
        // u = ((x c + y s) 256) / e and v = ((y c - x s) 256) / e along the row.
        WrappedQuotients u(int64_t{y} * s * 256, int64_t{c} * 256, e, width);
        WrappedQuotients v(int64_t{y} * c * 256, -int64_t{s} * 256, e, height);
        uint8_t* out = p.back.row(y);
        for (int32_t x = 0; x < width; ++x, out += 3) {
            std::memcpy(out, p.current.pixel(u.value(), v.value()), 3);
            u.advance();
            v.advance();
        }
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
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* indices = picture->row(y);
        for (int32_t x = 0; x < width; ++x)
            std::memcpy(&colours[3 * static_cast<size_t>(x)], &palette[indices[x]], 3);
        stepkernels::towardColour(p.back.row(y), colours.data(), 3 * static_cast<size_t>(width),
                                  static_cast<uint32_t>(l), path);
    }
}

void blind(int32_t level, const StepPictures& p) {
    const int32_t through = static_cast<int32_t>(floorDivide(level, 7).quotient);
    if (through < 0)
        return;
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

void swirl(int32_t level, const StepPictures& p) {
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
    // m depends on the distance |dx| + |dy| + 1 only: one division per distance, not per pixel.
    const int32_t farthest = std::max(cx, width - 1 - cx) + std::max(cy, height - 1 - cy) + 1;
    std::vector<int64_t> turn(static_cast<size_t>(farthest) + 1);
    for (int32_t d = 1; d <= farthest; ++d)
        turn[static_cast<size_t>(d)] = half + int64_t{height} * half / d;
    for (int32_t y = 0; y < height; ++y) {
        const int64_t dy = y - cy;
        const int32_t ady = static_cast<int32_t>(dy < 0 ? -dy : dy);
        uint8_t* out = p.back.row(y);
        for (int32_t x = 0; x < width; ++x, out += 3) {
            const int64_t dx = x - cx;
            const int64_t m = turn[static_cast<size_t>((dx < 0 ? -dx : dx) + ady + 1)];
            const int64_t sx = x + dy * m / 100;
            const int64_t sy = y - dx * m / 100;
            if (sx < 0 || sy < 0 || sx >= width || sy >= height) {
                std::memset(out, 0, 3);
                continue;
            }
            std::memcpy(out, p.current.pixel(static_cast<int32_t>(sx), static_cast<int32_t>(sy)), 3);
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
        rotateAndZoom(level, pictures);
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
        swirl(level, pictures);
        break;
    default:
        break;
    }
}

} // namespace graphics
