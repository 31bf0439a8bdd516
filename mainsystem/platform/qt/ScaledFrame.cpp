/*
 * Keeps a picture of fixed logical size and, unless the window shows it one to one, a second copy
 * scaled to device pixels. layout() chooses the box the picture fills and rebuilds that copy;
 * presented() then rescales just what changed and returns the window area to repaint, which
 * paint() draws with black bars around the box. The point conversions use the same box and ratio,
 * so they follow the last layout. Nothing here locks, so callers on several threads must serialise
 * their calls.
 */
#include "platform/qt/ScaledFrame.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace platform {

// Sizes below 1 become 1, which keeps the divisions by m_width and m_height valid. The image and
// the box are built from the clamped members, so those must be declared before them.
ScaledFrame::ScaledFrame(int32_t logicalWidth, int32_t logicalHeight)
    : m_width(std::max(logicalWidth, 1)), m_height(std::max(logicalHeight, 1)),
      m_image(m_width, m_height, QImage::Format_RGB32), m_windowSize(m_width, m_height),
      m_box{0, 0, m_width, m_height} {
    // A new QImage has uninitialised pixels; black is shown until something is presented.
    m_image.fill(Qt::black);
}

bool ScaledFrame::layout(QSize windowSize, qreal devicePixelRatio, ScaleQuality quality) {
    // A ratio of 0, negative or not a number would divide by zero below.
    const qreal ratio = std::isfinite(devicePixelRatio) && devicePixelRatio > 0 ? devicePixelRatio : 1;
    const QSize size(std::max(windowSize.width(), 0), std::max(windowSize.height(), 0));
    // Without a scaled copy and not direct, the layout runs again and reports a change even for
    // the same input.
    if (size == m_windowSize && ratio == m_ratio && quality == m_quality &&
        (m_direct || !m_scaled.isNull()))
        return false;
    m_windowSize = size;
    m_ratio = ratio;
    m_quality = quality;
    const auto deviceWidth = static_cast<int32_t>(std::lround(size.width() * ratio));
    const auto deviceHeight = static_cast<int32_t>(std::lround(size.height() * ratio));
    m_box = pictureBox(m_width, m_height, deviceWidth, deviceHeight, quality);
    // Both conditions count: an 800x600 picture in a 400x300 window at ratio 2 has matching device
    // pixels, but the direct paths use window coordinates as image coordinates.
    m_direct = ratio == 1 && size == QSize(m_width, m_height);
    if (m_direct || m_box.empty()) {
        m_scaled = QImage();
        m_scaler.configure(0, 0, 0, 0, quality);
        return true;
    }
    m_scaler.configure(m_width, m_height, m_box.width(), m_box.height(), quality);
    // The buffer is reused while the box size stays the same. The whole picture is then scaled
    // into it, so a new size or quality shows without waiting for the next present.
    if (m_scaled.width() != m_box.width() || m_scaled.height() != m_box.height())
        m_scaled = QImage(m_box.width(), m_box.height(), QImage::Format_RGB32);
    (void)m_scaler.scale(m_image.constBits(), static_cast<int32_t>(m_image.bytesPerLine()),
                         Rect{0, 0, m_width, m_height}, m_scaled.bits(),
                         static_cast<int32_t>(m_scaled.bytesPerLine()));
    return true;
}

QRect ScaledFrame::toWindowRect(const Rect& r) const {
    // Outward to whole device-independent pixels, so that fractional ratios repaint all.
    const int left = static_cast<int>(std::floor(r.left / m_ratio));
    const int top = static_cast<int>(std::floor(r.top / m_ratio));
    // At ratio 1.5, device columns 100 to 200 give left 66 and right 134.
    const int right = static_cast<int>(std::ceil(r.right / m_ratio));
    const int bottom = static_cast<int>(std::ceil(r.bottom / m_ratio));
    return QRect(left, top, right - left, bottom - top);
}

QRect ScaledFrame::presented(const Rect& changed) {
    if (changed.empty())
        return QRect();
    if (m_direct)
        return QRect(changed.left, changed.top, changed.width(), changed.height());
    if (m_box.empty() || m_scaled.isNull())
        return QRect();
    const Rect done = m_scaler.scale(m_image.constBits(), static_cast<int32_t>(m_image.bytesPerLine()),
                                     changed, m_scaled.bits(),
                                     static_cast<int32_t>(m_scaled.bytesPerLine()));
    if (done.empty())
        return QRect();
    // The scaler's result counts from the box's corner: with the box at 160, column 10 is device
    // column 170.
    return toWindowRect(Rect{done.left + m_box.left, done.top + m_box.top, done.right + m_box.left,
                             done.bottom + m_box.top});
}

void ScaledFrame::paint(QPainter& p, const QRect& exposed) const {
    if (m_direct) {
        p.drawImage(exposed, m_image, exposed);
        return;
    }
    // The bars first, then the picture over them (the box edge may fall inside a
    // device-independent pixel).
    const QRectF boxArea(m_box.left / m_ratio, m_box.top / m_ratio, m_box.width() / m_ratio,
                         m_box.height() / m_ratio);
    const QRectF whole(exposed);
    const QRectF bars[] = {
        QRectF(whole.left(), whole.top(), whole.width(), boxArea.top() - whole.top()),
        QRectF(whole.left(), boxArea.bottom(), whole.width(), whole.bottom() + 1 - boxArea.bottom()),
        QRectF(whole.left(), whole.top(), boxArea.left() - whole.left(), whole.height() + 1),
        QRectF(boxArea.right(), whole.top(), whole.right() + 1 - boxArea.right(), whole.height() + 1),
    };
    // Where the box leaves no room for a bar its size is negative and it lies outside the exposed
    // area, so the intersection drops it. The intersection also trims the extra pixel added above.
    for (const QRectF& bar : bars) {
        const QRectF r = bar.intersected(QRectF(exposed.x(), exposed.y(), exposed.width(), exposed.height()));
        if (r.width() > 0 && r.height() > 0)
            p.fillRect(r, Qt::black);
    }
    if (m_scaled.isNull())
        return;
    // The exposed part in device pixels of the box, drawn one to one.
    const auto dl = static_cast<int32_t>(std::floor(exposed.left() * m_ratio));
    const auto dt = static_cast<int32_t>(std::floor(exposed.top() * m_ratio));
    // QRect::right() is the last column inside, hence the + 1: columns 0 to 99 at ratio 1.5 end at
    // device column 150.
    const auto dr = static_cast<int32_t>(std::ceil((exposed.right() + 1) * m_ratio));
    const auto db = static_cast<int32_t>(std::ceil((exposed.bottom() + 1) * m_ratio));
    // Clipping to the box keeps the source rectangle within m_scaled.
    const Rect device = Rect{dl, dt, dr, db}.intersected(m_box);
    if (device.empty())
        return;
    const QRectF target(device.left / m_ratio, device.top / m_ratio, device.width() / m_ratio,
                        device.height() / m_ratio);
    const QRectF source(device.left - m_box.left, device.top - m_box.top, device.width(),
                        device.height());
    p.drawImage(target, m_scaled, source);
}

Point ScaledFrame::toLogical(QPointF windowPoint, bool* inside) const {
    const QPointF device = windowPoint * m_ratio;
    // floor, not a cast: -0.5 must become -1, or a point just left of a box at 0 would count as
    // inside.
    const Point d{static_cast<int32_t>(std::floor(device.x())), static_cast<int32_t>(std::floor(device.y()))};
    const bool on = d.x >= m_box.left && d.x < m_box.right && d.y >= m_box.top && d.y < m_box.bottom;
    if (inside)
        *inside = on;
    if (m_box.empty())
        return Point{};
    // The qualifier is needed because this method hides the free function of the same name. Points
    // on the bars are clamped to the nearest edge pixel, with inside already set to false.
    const Point l = platform::toLogical(d, m_box, m_width, m_height);
    return Point{std::clamp(l.x, 0, m_width - 1), std::clamp(l.y, 0, m_height - 1)};
}

QPoint ScaledFrame::toWindow(Point logical) const {
    if (m_box.empty())
        return QPoint(0, 0);
    // Aims at the middle of the logical pixel. With 640 columns in a 960 wide box at 0 and ratio
    // 1, column 1 gives 2.25, so 2; without the half it would give 1, which starts inside column
    // 0.
    const double x = m_box.left + (logical.x + 0.5) * m_box.width() / m_width;
    const double y = m_box.top + (logical.y + 0.5) * m_box.height() / m_height;
    return QPoint(static_cast<int>(std::floor(x / m_ratio)), static_cast<int>(std::floor(y / m_ratio)));
}

} // namespace platform
