#pragma once
// The one pass from the back buffer (24-bit bottom-up BGR) to a top-down 32-bit xRGB image,
// the form the window paints from. Only the given rectangle is converted.
#include "platform/Surface.h"

#include <cstdint>

namespace platform {

// dst is the top-left pixel of a top-down image of dstWidth x dstHeight pixels whose rows
// are dstStride bytes apart. The rectangle is clipped to both pictures; answers the part
// actually converted.
Rect convertToRgb32(const Surface& source, const Rect& rect, uint8_t* dst, int32_t dstStride,
                    int32_t dstWidth, int32_t dstHeight);

} // namespace platform
