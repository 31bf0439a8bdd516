/*
 * Draws an 8-bit or 24-bit picture onto a 24-bit one, with mask, colour key and opacity deciding
 * how strongly each pixel is blended. drawLayer and drawOver turn away pictures they cannot use,
 * clip the rectangle and fill a DrawJob; drawRows walks the job row by row and hands short runs to
 * row24 or row8 by the source's depth. The row code checks neither depths nor bounds again, so
 * both must be settled before drawRows is called.
 */
#include "graphics/Blend.h"
#include "graphics/DrawRows.h"
#include "graphics/MaskedPicture.h"
#include "graphics/PixelOps.h"
#include "graphics/RowKernels.h"
#include "graphics/Tables.h"

#include <algorithm>
#include <cstring>

namespace graphics {

std::optional<uint32_t> keyValue(const ColourKey& key, const Picture& source) {
    switch (key.kind) {
    case ColourKey::Kind::None:
        return std::nullopt;
    case ColourKey::Kind::TopLeft:
        return source.pixelValue(0, 0);
    case ColourKey::Kind::Value:
        return key.value;
    }
    return std::nullopt;
}

namespace detail {

namespace {

// Runs are drawn in pieces of this many pixels so the level and colour rows stay on the stack.
constexpr size_t Chunk = 1024;

// skip m = 0; copy when m = 255 and o = 255; else C at (m * o) >> 8.
void plainMaskedRow(uint8_t* d, const uint8_t* s, const uint8_t* m, size_t n, uint32_t o) {
    for (size_t x = 0; x < n; ++x, d += 3, s += 3) {
        const uint32_t coverage = m[x];
        if (coverage == 0)
            continue;
        if (coverage == 255 && o == 255) {
            std::memcpy(d, s, 3);
            continue;
        }
        // The shift rounds down, so coverage 1 at opacity 128 gives a = 0, and C still lowers the
        // channel: 200 becomes (200 * 255) >> 8 = 199.
        const uint32_t a = (coverage * o) >> 8;
        d[0] = blendC(d[0], s[0], a);
        d[1] = blendC(d[1], s[1], a);
        d[2] = blendC(d[2], s[2], a);
    }
}

// Masked or keyed runs first get one level per pixel and are then blended with D; other runs use
// one constant level. The destination's mask is combined from those same levels, and the plain
// masked rule returns before that step, so a job asking for both would leave the destination's
// mask unchanged.
void row24(const DrawJob& job, uint8_t* d, const uint8_t* s, const uint8_t* m, uint8_t* dm,
           size_t n) {
    uint8_t levels[Chunk];
    const uint32_t o = job.level;
    const uint32_t key = job.key ? *job.key : kernels::NoKey;
    if (m) {
        if (!job.key && job.plainMaskedRule) {
            plainMaskedRow(d, s, m, n, o);
            return;
        }
        kernels::levels24(levels, s, m, n, o, key, job.path);
        kernels::blendDLevels(d, s, levels, n, job.path);
        if (dm)
            kernels::combineMask(dm, m, levels, n, job.path);
        return;
    }
    // The exit covers the C branch as well, where level 0 would still darken the run.
    if (o == 0)
        return; // D and copy at level 0 change nothing
    if (job.key) {
        kernels::levels24(levels, s, nullptr, n, o, key, job.path);
        kernels::blendDLevels(d, s, levels, n, job.path);
    } else if (o == 255) {
        // memmove allows the two runs to overlap, as they can when a picture is drawn onto itself.
        std::memmove(d, s, 3 * n);
    } else if (job.unmaskedBlendC) {
        kernels::blendCConst(d, s, 3 * n, o, job.path);
    } else {
        kernels::blendDConst(d, s, 3 * n, o, job.path);
    }
}

void row8(const DrawJob& job, uint8_t* d, const uint8_t* indices, const uint8_t* m, size_t n) {
    uint8_t levels[Chunk];
    uint8_t colours[3 * Chunk + kernels::ExpandSlack];
    if (m)
        kernels::maskLevels(levels, m, n, job.level, job.path);
    else
        std::memset(levels, static_cast<int>(job.level), n);
    // An 8-bit index cannot equal a key above 0xFF. Without the test the cast would cut 0x1FF down
    // to 255 and drop the pixels of that index.
    if (job.key && *job.key <= 0xFF)
        kernels::clearKeyed8(levels, indices, n, static_cast<uint8_t>(*job.key), job.path);
    const RgbQuad* palette = job.source->palette();
    if (job.palettedBlend) {
        for (size_t x = 0; x < n; ++x) {
            // The callback is not run for pixels at level 0, so it need not leave the destination
            // unchanged there.
            if (levels[x] != 0)
                job.palettedBlend(d + 3 * x, palette[indices[x]], levels[x]);
        }
        return;
    }
    kernels::expandPalette(colours, indices, levels, n, palette, job.path);
    kernels::blendDLevels(d, colours, levels, n, job.path);
}

} // namespace

// The mask is addressed with source coordinates and the destination's mask with destination
// coordinates. A row 2500 pixels wide is drawn as runs of 1024, 1024 and 452, which keeps each run
// within the row functions' stack buffers. A source that is not 24-bit is taken as 8-bit.
void drawRows(const DrawJob& job) {
    const int sourceBits = job.source->bits();
    for (int32_t y = 0; y < job.height; ++y) {
        uint8_t* d = job.destination->pixel(job.dstX, job.dstY + y);
        const uint8_t* s = job.source->pixel(job.srcX, job.srcY + y);
        const uint8_t* m = job.mask ? job.mask->pixel(job.srcX, job.srcY + y) : nullptr;
        uint8_t* dm =
            job.destinationMask ? job.destinationMask->pixel(job.dstX, job.dstY + y) : nullptr;
        for (int32_t x = 0; x < job.width; x += static_cast<int32_t>(Chunk)) {
            const size_t n = std::min<size_t>(Chunk, static_cast<size_t>(job.width - x));
            if (sourceBits == 24)
                row24(job, d + 3 * x, s + 3 * x, m ? m + x : nullptr, dm ? dm + x : nullptr, n);
            else
                row8(job, d + 3 * x, s + x, m ? m + x : nullptr, n);
        }
    }
}

bool clipCopy(int32_t& dstX, int32_t& dstY, int32_t& srcX, int32_t& srcY, int32_t& width,
              int32_t& height, int32_t dstWidth, int32_t dstHeight, int32_t srcWidth,
              int32_t srcHeight) {
    // 64-bit arithmetic: callers pass script coordinates, which may be anything.
    auto clipAxis = [](int32_t& d, int32_t& s, int32_t& n, int32_t dLimit, int32_t sLimit) {
        int64_t dd = d, ss = s, nn = n;
        // One shift brings both starts to zero or above and shortens the run by as much. With d =
        // -5, s = 2, n = 20, limits 640 and 10, the shift is 5, giving d = 0, s = 7 and n =
        // min(15, 640, 3) = 3.
        int64_t shift = std::max<int64_t>({0, -dd, -ss});
        dd += shift;
        ss += shift;
        nn -= shift;
        nn = std::min({nn, int64_t{dLimit} - dd, int64_t{sLimit} - ss});
        if (nn <= 0)
            return false;
        d = static_cast<int32_t>(dd);
        s = static_cast<int32_t>(ss);
        n = static_cast<int32_t>(nn);
        return true;
    };
    // The horizontal values are already rewritten when the vertical axis fails, so after false the
    // caller must not use any of them.
    return clipAxis(dstX, srcX, width, dstWidth, srcWidth) &&
           clipAxis(dstY, srcY, height, dstHeight, srcHeight);
}

} // namespace detail

void drawLayer(Picture& destination, const platform::Rect& area, const LayerSource& layer,
               PixelMode mode) {
    const Picture* source = layer.picture;
    if (!source || source->empty() || destination.empty() || destination.bits() != 24)
        return;
    if (source->bits() != 24 && source->bits() != 8)
        return;
    // A frame width of zero or less means the whole picture is one frame.
    const int32_t frameWidth = layer.frameWidth > 0 ? layer.frameWidth : source->width();
    platform::Rect layerRect{layer.left, layer.top, layer.left + frameWidth,
                             layer.top + source->height()};
    platform::Rect r = area.intersected(layerRect).intersected(destination.bounds());
    if (r.empty())
        return;
    detail::DrawJob job;
    job.dstX = r.left;
    job.dstY = r.top;
    // Moves from screen columns to picture columns: a layer at 100 with sourceX 640, clipped to
    // start at 120, reads from column 660.
    job.srcX = r.left - layer.left + layer.sourceX;
    job.srcY = r.top - layer.top;
    job.width = r.width();
    job.height = r.height();
    // The frame must lie inside the picture, however the caller computed sourceX.
    int32_t firstColumn = std::max(layer.sourceX, 0);
    // Handed to clipCopy as the source width, so that a frame in a wider picture cannot run on
    // into the columns of the next one.
    int32_t columnLimit = std::min(layer.sourceX + frameWidth, source->width());
    // The clipped area never starts left of the layer, so this acts only on a negative sourceX: at
    // -10 an unclipped layer loses its first 10 columns. A width that falls to zero or below is
    // rejected by clipCopy.
    if (job.srcX < firstColumn) {
        int32_t shift = firstColumn - job.srcX;
        job.srcX += shift;
        job.dstX += shift;
        job.width -= shift;
    }
    if (!detail::clipCopy(job.dstX, job.dstY, job.srcX, job.srcY, job.width, job.height,
                          destination.width(), destination.height(), columnLimit, source->height()))
        return;
    job.destination = &destination;
    job.source = source;
    const Picture* mask = layer.mask;
    // drawRows reads the mask at the source's coordinates, so a mask of another size would be read
    // out of place or out of bounds. Such a mask is ignored and the layer is drawn without one.
    if (mask && (mask->empty() || mask->bits() != 8 || mask->width() != source->width() ||
                 mask->height() != source->height()))
        mask = nullptr;
    job.mask = mask;
    job.level = std::min<uint32_t>(layer.opacityLevel, 255);
    job.key = keyValue(layer.key, *source);
    job.plainMaskedRule = mode.rules == PixelRules::Plain;
    job.unmaskedBlendC = mode.rules == PixelRules::Plain;
    job.palettedBlend = layer.palettedBlend;
    job.path = mode.path;
    detail::drawRows(job);
}

void drawOver(const Picture& source, Picture& destination, int32_t dstX, int32_t dstY, int32_t srcX,
              int32_t srcY, int32_t width, int32_t height, ColourKey key, int32_t opacityPercent,
              PixelMode mode) {
    if (source.empty() || destination.empty() || destination.bits() != 24)
        return;
    if (source.bits() != 24 && source.bits() != 8)
        return;
    if (!detail::clipCopy(dstX, dstY, srcX, srcY, width, height, destination.width(),
                          destination.height(), source.width(), source.height()))
        return;
    detail::DrawJob job;
    job.destination = &destination;
    job.source = &source;
    job.mask = usableMask(source);
    // Only row24 can update a destination mask; an 8-bit source leaves it as it is.
    if (job.mask && source.bits() == 24)
        job.destinationMask = usableMask(destination);
    job.dstX = dstX;
    job.dstY = dstY;
    job.srcX = srcX;
    job.srcY = srcY;
    job.width = width;
    job.height = height;
    job.level = static_cast<uint32_t>(opacityLevel(opacityPercent));
    job.key = keyValue(key, source);
    // plainMaskedRule stays false here, unlike in drawLayer, so masked pixels are blended with D
    // under either set of rules.
    job.unmaskedBlendC = mode.rules == PixelRules::Plain;
    job.path = mode.path;
    detail::drawRows(job);
}

} // namespace graphics
