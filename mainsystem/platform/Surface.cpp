/*
 * Rectangle arithmetic for clipping and merging areas, and the allocation of a pixel buffer sized
 * from its clamped dimensions.
 */
#include "Surface.h"

#include <algorithm>

namespace platform {

Rect Rect::intersected(const Rect& o) const {
    Rect r{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
           std::min(bottom, o.bottom)};
    // Disjoint inputs give inverted edges; returning zeros instead makes such results compare
    // equal.
    return r.empty() ? Rect{} : r;
}

Rect Rect::united(const Rect& o) const {
    if (empty())
        return o.empty() ? Rect{} : o;
    if (o.empty())
        return *this;
    return Rect{std::min(left, o.left), std::min(top, o.top), std::max(right, o.right),
                std::max(bottom, o.bottom)};
}

// Rows round up to 4 bytes: a width of 5 needs 15 bytes and gets a stride of 16. Negative sizes
// become 0.
Surface::Surface(int32_t width, int32_t height)
    : m_width(std::max(width, 0)), m_height(std::max(height, 0)),
      m_stride((m_width * 3 + 3) & ~3),
      m_bits(static_cast<size_t>(m_stride) * static_cast<size_t>(m_height)) {}

} // namespace platform
