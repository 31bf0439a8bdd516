#pragma once
// Pictures for the scene tests: solid blocks with an optional coverage mask, written as PNG
// files of the game folder by the engine's own writer, and read back pixel by pixel.
#include "graphics/MaskedPicture.h"
#include "resource/image/PictureLoader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace scenetest {

// B, G, R of a 24-bit pixel as one value 0xRRGGBB.
inline uint32_t rgbAt(const graphics::Picture& p, int32_t x, int32_t y) {
    const uint8_t* px = p.pixel(x, y);
    return uint32_t{px[2]} << 16 | uint32_t{px[1]} << 8 | px[0];
}

inline uint8_t maskAt(graphics::MaskedPicture& p, int32_t x, int32_t y) {
    const uint8_t* m = p.maskPixel(x, y);
    return m ? *m : 0;
}

// A w x h picture of one colour (0xRRGGBB); with maskValue >= 0, a mask of that value,
// except that opaqueBox (when not empty) is 255 inside.
inline void solidPicture(graphics::MaskedPicture& p, int32_t w, int32_t h, uint32_t rgb,
                         int maskValue = -1) {
    ASSERT_TRUE(p.create(w, h, 24));
    const uint32_t windows = (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16;
    p.fill(windows);
    if (maskValue >= 0) {
        ASSERT_TRUE(p.mask().create(w, h, 8));
        p.mask().fill(static_cast<uint32_t>(maskValue));
    }
}

// Writes a picture under an engine name ("cg\\bg01.png") relative to the current folder.
inline void writePng(const graphics::Picture& p, const std::string& name) {
    ASSERT_TRUE(resource::image::writePicture(p, name, resource::image::WriteFormat::Png)) << name;
}

inline void writeSolidPng(const std::string& name, int32_t w, int32_t h, uint32_t rgb,
                          int maskValue = -1) {
    graphics::MaskedPicture p;
    solidPicture(p, w, h, rgb, maskValue);
    writePng(p, name);
}

} // namespace scenetest
