#pragma once
// The row engine shared by layer drawing and drawOver: a clipped rectangle of a 24-bit or
// 8-bit source drawn onto a 24-bit destination through an optional mask.
#include "graphics/LayerDraw.h"

#include <optional>

namespace graphics::detail {

struct DrawJob {
    Picture* destination = nullptr;
    const Picture* source = nullptr;
    const Picture* mask = nullptr;      // of the source
    Picture* destinationMask = nullptr; // combined coverage (drawOver onto a masked picture)
    int32_t dstX = 0, dstY = 0, srcX = 0, srcY = 0, width = 0, height = 0; // already clipped
    uint32_t level = 255;
    std::optional<uint32_t> key;
    // 24-bit masked pixels without a key: the Plain layer rule (skip m = 0, copy at full
    // coverage and opacity, else C) instead of D.
    bool plainMaskedRule = false;
    // 24-bit unmasked pixels without a key at a level below 255: C instead of D.
    bool unmaskedBlendC = false;
    PalettedBlend palettedBlend = nullptr;
    KernelPath path = KernelPath::Simd;
};

void drawRows(const DrawJob& job);

// Clips a copy of width x height pixels from (srcX, srcY) to (dstX, dstY) to both pictures'
// sizes; false when nothing is left.
bool clipCopy(int32_t& dstX, int32_t& dstY, int32_t& srcX, int32_t& srcY, int32_t& width,
              int32_t& height, int32_t dstWidth, int32_t dstHeight, int32_t srcWidth,
              int32_t srcHeight);

} // namespace graphics::detail
