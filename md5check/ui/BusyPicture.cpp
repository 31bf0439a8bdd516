/*
 * Draws a ring of dots whose bright head moves on one place at each timer tick. Showing the widget
 * starts the timer and hiding it stops it, so a hidden picture costs no ticks; m_frame keeps its
 * value and the ring resumes where it stopped.
 */
#include "ui/BusyPicture.h"

#include <QPainter>
#include <QTimerEvent>

#include <cmath>
#include <numbers>

BusyPicture::BusyPicture(QWidget* parent) : QWidget(parent) {
    setFixedSize(sizeHint());
    QSizePolicy policy = sizePolicy();
    // The row keeps its place while the picture is hidden, so nothing jumps when it shows.
    policy.setRetainSizeWhenHidden(true);
    setSizePolicy(policy);
}

void BusyPicture::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(width() / 2.0, height() / 2.0);
    const double side = std::min(width(), height());
    const double radius = side * 0.36;
    const double dot = side * 0.09;
    const QColor head = palette().color(QPalette::Highlight);
    // Adding kDots keeps the remainder from going negative: at frame 2, dot 11 has age (2 - 11 +
    // 12) % 12 = 3.
    for (int i = 0; i < kDots; ++i) {
        // Dot i trails the head by `age` steps and fades with it.
        const int age = (m_frame - i + kDots) % kDots;
        // The quarter turn taken off puts dot 0 at the top; as y grows downwards, the dots follow
        // clockwise.
        const double angle = 2 * std::numbers::pi * i / kDots - std::numbers::pi / 2;
        QColor colour = head;
        // Age 0 is opaque and age 5 half so; ages 10 and 11 would give 0 and -0.1, and are held at
        // 0.12.
        colour.setAlphaF(std::max(0.12, 1.0 - age / double(kDots - 2)));
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        const QPointF at = centre + QPointF(std::cos(angle), std::sin(angle)) * radius;
        const double size = dot * (age == 0 ? 1.35 : 1.0);
        painter.drawEllipse(at, size, size);
    }
}

void BusyPicture::showEvent(QShowEvent*) {
    m_timer.start(kFrameMs, this);
}

void BusyPicture::hideEvent(QHideEvent*) {
    m_timer.stop();
}

void BusyPicture::timerEvent(QTimerEvent* event) {
    // Ticks of other timers belong to the base class.
    if (event->timerId() != m_timer.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    m_frame = (m_frame + 1) % kDots;
    update();
}
