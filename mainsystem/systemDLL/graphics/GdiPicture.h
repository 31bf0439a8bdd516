#pragma once
// A picture the window and the compositor can paint: 24-bit pixels live in a
// platform::Surface (a bottom-up BGR buffer, the engine's DIB section). Pictures of other
// depths keep their pixels in memory as a memory picture does.
#include "graphics/Picture.h"

namespace graphics {

class GdiPicture : public Picture {
public:
    GdiPicture();
    ~GdiPicture() override;

    // The surface behind a 24-bit picture; null for other depths and when empty.
    platform::Surface* surface() { return m_surface.get(); }
    const platform::Surface* surface() const { return m_surface.get(); }

protected:
    uint8_t* allocatePixels(int32_t width, int32_t height, int bits, size_t bytes) override;
    void freePixels() override;

private:
    std::unique_ptr<platform::Surface> m_surface;
};

} // namespace graphics
