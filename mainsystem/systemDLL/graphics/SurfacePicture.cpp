#include "graphics/SurfacePicture.h"

namespace graphics {

SurfacePicture::~SurfacePicture() {
    // The surface's pixels are not ours to free.
    m_pixels = nullptr;
}

bool SurfacePicture::adopt(platform::Surface& surface) {
    m_adopting = &surface;
    const bool made = create(surface.width(), surface.height(), 24);
    m_adopting = nullptr;
    return made;
}

uint8_t* SurfacePicture::allocatePixels(int32_t width, int32_t height, int bits, size_t bytes) {
    platform::Surface* s = m_adopting;
    if (s && bits == 24 && width == s->width() && height == s->height() &&
        strideFor(width, 24) == s->stride()) {
        m_surface = s;
        return s->bits();
    }
    // Anything else (a create of another size) lives in memory like any picture.
    m_surface = nullptr;
    return Picture::allocatePixels(width, height, bits, bytes);
}

void SurfacePicture::freePixels() {
    m_surface = nullptr;
    Picture::freePixels();
}

} // namespace graphics
