#pragma once
// Qt-only, private to the platform: the game window's picture as painted. The logical
// screen (the back buffer's size) is kept as an xRGB32 image; when the window's device
// pixels differ from it (a resized or maximised window, full screen, a HiDPI screen), a
// scaled copy of the picture box is kept beside it and only the part a present changed is
// scaled again. Outside the box the window is black. Not locked: the widget holds its lock
// around every call.
#include "platform/FrameScaler.h"
#include "platform/Window.h"

#include <QImage>
#include <QRect>

class QPainter;

namespace platform {

class ScaledFrame {
public:
    ScaledFrame(int32_t logicalWidth, int32_t logicalHeight);

    QImage& image() { return m_image; }
    int32_t logicalWidth() const { return m_width; }
    int32_t logicalHeight() const { return m_height; }

    // The window's size in device-independent pixels and its device pixel ratio. Answers
    // whether anything changed (the whole window then wants painting).
    bool layout(QSize windowSize, qreal devicePixelRatio, ScaleQuality quality);
    ScaleQuality quality() const { return m_quality; }

    // After the logical image changed inside `changed`: scales that part and answers the
    // window rectangle (device-independent pixels) to repaint.
    QRect presented(const Rect& changed);
    void paint(QPainter& painter, const QRect& exposed) const;

    // The picture box in device pixels of the window.
    Rect box() const { return m_box; }
    // A window point (device-independent) to the logical screen, clamped to it; `inside`
    // tells whether the point is on the picture.
    Point toLogical(QPointF windowPoint, bool* inside = nullptr) const;
    // A logical point to the window (device-independent).
    QPoint toWindow(Point logical) const;

private:
    QRect toWindowRect(const Rect& deviceRect) const;

    const int32_t m_width;
    const int32_t m_height;
    QImage m_image;  // the logical screen
    QImage m_scaled; // the picture box at device pixels, unless direct
    FrameScaler m_scaler;
    ScaleQuality m_quality = DefaultScaleQuality;
    QSize m_windowSize;
    qreal m_ratio = 1;
    Rect m_box;
    bool m_direct = true; // the logical image is the window's pixels
};

} // namespace platform
