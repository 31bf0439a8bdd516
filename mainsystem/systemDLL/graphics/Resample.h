#pragma once
// Zooming scene pictures, and softening them with a box blur.
//
// The zoom of a scene record is a percentage; u = floor(zoom * 256 / 100) is the 8.8
// fixed-point scale, so target pixel (x, y) looks at source position (x * 256 / u,
// y * 256 / u). The zoomtype picks the method:
//   -1    nearest neighbour: the source pixel at (floor(x * 256 / u), floor(y * 256 / u))
//   0, 1  bilinear interpolation between the four neighbours, with 8-bit fractions
//   2     area averaging: every source pixel the target pixel covers, weighted by the
//         covered part in 8.8 fixed point
// other values leave the target as it was created. Target pixels that fall outside the
// source are left as created too.
#include "graphics/Picture.h"

#include <cstdint>

namespace graphics {

// floor(side * zoom / 100), at most limit (the screen side); 0 for a zoom below 1.
int32_t zoomedSide(int32_t side, int32_t zoom, int32_t limit);

// Resamples source into the created target (same bit depth, 24 or 8 bits; 8-bit values
// are levels such as a mask's, so a palette picture is expanded to 24 bits first). Target
// row y is row y + rowOffset of the zoomed picture, which lets a caller crop the zoomed
// picture's top rows without building them.
void resample(const Picture& source, Picture& target, int32_t zoom, int32_t zoomType,
              int32_t rowOffset = 0);

// The in-place box blur of radius r: every channel of every pixel becomes the integer
// average of that channel over the (2r + 1) x (2r + 1) square around it, clipped to the
// picture, computed row by row from the top and left to right, so the neighbours above and
// to the left take part already blurred. 24-bit pictures and 8-bit levels (masks; not
// palette indices); r < 1 does nothing.
void boxBlur(Picture& picture, int32_t radius);

} // namespace graphics
