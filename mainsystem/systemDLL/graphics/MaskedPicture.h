#pragma once
// A GDI picture with an 8-bit coverage mask of the same size (0 transparent, 255 opaque).
// The decoders fill the mask from the file's own transparency and release it for formats
// without any, so hasMask() tells whether the picture needs masking.
#include "graphics/GdiPicture.h"

namespace graphics {

class MaskedPicture : public GdiPicture {
public:
    MaskedPicture();
    ~MaskedPicture() override;

    // Releases the picture and its mask.
    void release() override;
    // True when the mask is not empty.
    bool hasMask() const override;
    uint8_t* maskPixel(int32_t x, int32_t y) override;
    uint8_t* maskPixels() override;

    Picture& mask() { return m_mask; }
    const Picture& mask() const { return m_mask; }

private:
    Picture m_mask;
};

// A copy of a picture's pixels and mask into `to`; false, with `to` released, when `from`
// is empty or the copy cannot be made.
bool copyMaskedPicture(const MaskedPicture& from, MaskedPicture& to);

// The mask of a picture when it has one that fits it (8-bit, same size), else null.
const Picture* usableMask(const Picture& picture);
Picture* usableMask(Picture& picture);

} // namespace graphics
