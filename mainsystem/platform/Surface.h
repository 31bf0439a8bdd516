#pragma once
// Pixels the window can show, and the seam through which the compositor shows them.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

// A rectangle in top-down client coordinates; right and bottom are exclusive.
struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    int32_t width() const { return right - left; }
    int32_t height() const { return bottom - top; }
    bool empty() const { return right <= left || bottom <= top; }
    Rect intersected(const Rect& o) const;
    // The union; an empty rectangle contributes nothing.
    Rect united(const Rect& o) const;
    friend bool operator==(const Rect&, const Rect&) = default;
};

// A 24-bit bottom-up BGR pixel buffer with rows padded to 4 bytes: row 0 in memory is the
// bottom row of the picture, as in a Windows bitmap. The game window's back buffer is one.
class Surface {
public:
    Surface(int32_t width, int32_t height);
    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }
    int32_t stride() const { return m_stride; }
    uint8_t* bits() { return m_bits.data(); }
    const uint8_t* bits() const { return m_bits.data(); }
    // Pixel row y counted from the top.
    uint8_t* rowFromTop(int32_t y) { return m_bits.data() + static_cast<size_t>(m_height - 1 - y) * m_stride; }
    const uint8_t* rowFromTop(int32_t y) const {
        return m_bits.data() + static_cast<size_t>(m_height - 1 - y) * m_stride;
    }

private:
    int32_t m_width;
    int32_t m_height;
    int32_t m_stride;
    std::vector<uint8_t> m_bits;
};

// Where presented pixels go: the game window (it copies the rectangle and repaints it), an
// offscreen recorder in tests. Called from the script and presentation threads.
class PresentTarget {
public:
    virtual ~PresentTarget() = default;
    virtual void presentRect(const Surface& source, const Rect& rect) = 0;
};

} // namespace platform
