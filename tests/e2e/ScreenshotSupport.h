#pragma once
// Reading back the screenshots of a headless run: a PNG as RGB bytes, pixels compared as
// (r, g, b).
#include <png.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace e2e {

struct Rgb {
    uint8_t r, g, b;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

inline std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ")";
}

struct Shot {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> rgb;
    Rgb at(int32_t x, int32_t y) const {
        const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        return {p[0], p[1], p[2]};
    }
};

// An empty shot when the file cannot be read.
inline Shot readPng(const std::string& path) {
    Shot s;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return s;
    image.format = PNG_FORMAT_RGB;
    s.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, s.rgb.data(), 0, nullptr))
        return {};
    s.width = static_cast<int32_t>(image.width);
    s.height = static_cast<int32_t>(image.height);
    return s;
}

} // namespace e2e
