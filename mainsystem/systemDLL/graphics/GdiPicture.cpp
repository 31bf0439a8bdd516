#include "graphics/GdiPicture.h"

namespace graphics {

GdiPicture::GdiPicture() = default;

GdiPicture::~GdiPicture() {
    // The base destructor must not see pixels that lived in the surface.
    m_pixels = nullptr;
}

uint8_t* GdiPicture::allocatePixels(int32_t width, int32_t height, int bits, size_t bytes) {
    if (bits != 24)
        return Picture::allocatePixels(width, height, bits, bytes);
    m_surface = std::make_unique<platform::Surface>(width, height);
    return m_surface->bits();
}

void GdiPicture::freePixels() {
    m_surface.reset();
    Picture::freePixels();
}

} // namespace graphics
