#pragma once
// The colour key of a drawing: no key, the value of the source's top-left pixel, or an
// explicit value (a 24-bit pixel value B | G << 8 | R << 16, or a palette index for 8-bit
// sources). Pixels equal to the key are not drawn.
#include <cstdint>
#include <optional>

namespace graphics {

class Picture;

struct ColourKey {
    enum class Kind : uint8_t { None, TopLeft, Value };
    Kind kind = Kind::None;
    uint32_t value = 0;

    static constexpr ColourKey none() { return {}; }
    static constexpr ColourKey topLeft() { return {Kind::TopLeft, 0}; }
    static constexpr ColourKey of(uint32_t value) { return {Kind::Value, value}; }
    friend bool operator==(const ColourKey&, const ColourKey&) = default;
};

// The value pixels are compared with, or none.
std::optional<uint32_t> keyValue(const ColourKey& key, const Picture& source);

} // namespace graphics
