/*
 * Keeps a mask in step with its colour pixels: releasing and copying treat the two together, and
 * the lookups answer null instead of pointing into an empty mask.
 */
#include "graphics/MaskedPicture.h"

namespace graphics {

MaskedPicture::MaskedPicture() = default;

MaskedPicture::~MaskedPicture() = default;

void MaskedPicture::release() {
    GdiPicture::release();
    m_mask.release();
}

bool MaskedPicture::hasMask() const {
    return !m_mask.empty();
}

uint8_t* MaskedPicture::maskPixel(int32_t x, int32_t y) {
    if (m_mask.empty() || x < 0 || y < 0 || x >= m_mask.width() || y >= m_mask.height())
        return nullptr;
    return m_mask.pixel(x, y);
}

uint8_t* MaskedPicture::maskPixels() {
    return m_mask.empty() ? nullptr : m_mask.pixels();
}

bool copyMaskedPicture(const MaskedPicture& from, MaskedPicture& to) {
    // Released before anything is read, so `from` and `to` must be different pictures.
    to.release();
    if (from.empty() || !to.set(from.info(), from.pixels()))
        return false;
    if (from.hasMask())
        to.mask().set(from.mask().info(), from.mask().pixels());
    return true;
}

const Picture* usableMask(const Picture& picture) {
    const auto* masked = dynamic_cast<const MaskedPicture*>(&picture);
    if (!masked || !masked->hasMask())
        return nullptr;
    const Picture& mask = masked->mask();
    // Drawing code indexes the mask with the picture's own coordinates, so one of another size or
    // depth counts as none.
    if (mask.bits() != 8 || mask.width() != picture.width() || mask.height() != picture.height())
        return nullptr;
    return &mask;
}

Picture* usableMask(Picture& picture) {
    // The caller's picture is not const, so neither is the mask inside it.
    return const_cast<Picture*>(usableMask(static_cast<const Picture&>(picture)));
}

} // namespace graphics
