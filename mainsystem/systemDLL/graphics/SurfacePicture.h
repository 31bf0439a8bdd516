#pragma once
// A 24-bit picture whose pixels are a platform::Surface owned by someone else: the frame's
// back buffer, which the Screen draws into. Surfaces and pictures share one layout
// (bottom-up BGR rows padded to 4 bytes), so the picture simply points at the surface.
#include "graphics/Picture.h"
#include "platform/Surface.h"

namespace graphics {

class SurfacePicture : public Picture {
public:
    SurfacePicture() = default;
    ~SurfacePicture() override;

    // The picture becomes the surface's pixels, as they are (false, and empty, for a surface
    // of no size). release() forgets the surface; its pixels stay with it.
    bool adopt(platform::Surface& surface);

    platform::Surface* surface() { return m_surface; }
    const platform::Surface* surface() const { return m_surface; }

protected:
    uint8_t* allocatePixels(int32_t width, int32_t height, int bits, size_t bytes) override;
    void freePixels() override;

private:
    platform::Surface* m_surface = nullptr;
    platform::Surface* m_adopting = nullptr;
};

} // namespace graphics
