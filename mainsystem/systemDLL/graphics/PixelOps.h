#pragma once
// Copies and blends between pictures. Every rectangle is clipped to both pictures; empty
// pictures and unsupported pixel formats leave the destination as it was.
#include "graphics/ColourKey.h"
#include "graphics/PixelMode.h"

#include <cstdint>
#include <vector>

namespace resource {
class ResourceStream;
}

namespace graphics {

class Picture;

// The general copy of the source rectangle at (srcX, srcY) to (dstX, dstY), level 0..255:
//  24 onto 24 bits: 255 copies exactly, 0 changes nothing, other levels blend by C;
//  8 onto 24 bits:  d' = d - ((level * (d - c) + 255) >> 8) per channel, c the palette colour;
//  8 onto 8 bits:   rows are copied and the source palette replaces the destination's.
void blit(const Picture& source, Picture& destination, int32_t dstX, int32_t dstY, int32_t srcX,
          int32_t srcY, int32_t width, int32_t height, int32_t level, PixelMode mode = pixelMode());

// Area-averaging reduction of a 24-bit source into the width x height rectangle at (x, y)
// of a 24-bit destination: with f = percent * 1024 / 100 and s = 1024 / f, rectangle pixel
// (i, j) averages source columns i * 1024 / f .. + s and rows j * 1024 / f .. + s (clamped
// to the source), each weighing f except the last of a block of several, which weighs
// (i + 1) * 1024 - column * f. Percentages above 100 enlarge by repetition.
void scaleInto(int32_t percent, const Picture& source, Picture& destination, int32_t x, int32_t y,
               int32_t width, int32_t height);

// Draws a source rectangle onto a 24-bit destination at an opacity percent, through the
// source's mask when it has one; a masked destination keeps the combined coverage
// (its mask becomes min(mask + source mask, 255) where a pixel was drawn).
void drawOver(const Picture& source, Picture& destination, int32_t dstX, int32_t dstY, int32_t srcX,
              int32_t srcY, int32_t width, int32_t height, ColourKey key, int32_t opacityPercent,
              PixelMode mode = pixelMode());

// A Windows bitmap file of the picture: file header, information header, the declared
// palette (or four zero bytes without one), then the rows as stored.
std::vector<uint8_t> encodeBmp(const Picture& picture);
// Writes encodeBmp() to the stream; false for an empty picture.
bool writeBmp(resource::ResourceStream& stream, const Picture& picture);

} // namespace graphics
