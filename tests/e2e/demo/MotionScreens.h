#pragma once
// The motion effects of the sample game (script/motion.txt) as the demo run caught them:
// the title animation's last frame, in its capture and left on screen after it; the flash
// colour at the hold; the room moved right by 12 at the first QUAKE step; the clouds of the
// asynchronous SCROLL at their eleventh tick, 90 pixels to the left.
#include "E2eSupport.h"
#include "ScreenCheck.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <string>

namespace e2e {

// How many of the sampled points of `shot` inside `area` differ from `expected(x, y)`;
// the first difference is described in `first`.
template <typename Expected>
int differences(const QImage& shot, const QRect& area, int stride, Expected expected,
                std::string& first) {
    int wrong = 0;
    for (int y = area.top(); y <= area.bottom(); y += stride)
        for (int x = area.left(); x <= area.right(); x += stride) {
            const QColor want = expected(x, y);
            const QColor got = shot.pixelColor(x, y);
            if (!near(got, want, 3) && wrong++ == 0)
                first = std::to_string(x) + ", " + std::to_string(y) + ": " + describe(got) +
                        " instead of " + describe(want);
        }
    return wrong;
}

inline void checkMotionScreens(const Scratch& s) {
    std::string first;

    // The twelfth frame of the title at (250, 160), in the capture of the last step and on
    // the page after the animation (the frame stays as picture layer 4).
    const QImage frame(QString::fromStdString(demoDir() + "/cg/title012.png"));
    ASSERT_EQ(frame.size(), QSize(300, 120));
    for (const char* name : {"motion-anim.png", "motion-title.png"}) {
        const QImage shot(QString::fromStdString(s.file(name)));
        ASSERT_EQ(shot.size(), QSize(800, 600)) << name;
        EXPECT_EQ(differences(
                      shot, QRect(250, 160, 300, 120), 3,
                      [&](int x, int y) { return frame.pixelColor(x - 250, y - 160); }, first),
                  0)
            << name << ": first at " << first;
        // Beside it the night sky.
        EXPECT_EQ(
            shot.pixelColor(100, 100),
            QImage(QString::fromStdString(demoDir() + "/cg/bg_night.png")).pixelColor(100, 100))
            << name;
    }

    // The flash: "#E8ECFF" over the whole screen at its hold.
    const QImage flash(QString::fromStdString(s.file("motion-flash.png")));
    ASSERT_EQ(flash.size(), QSize(800, 600));
    EXPECT_EQ(differences(
                  flash, QRect(0, 0, 800, 600), 7,
                  [](int, int) { return QColor(0xE8, 0xEC, 0xFF); }, first),
              0)
        << "flash: first at " << first;

    // The first QUAKE step: the room (from data.pak) 12 pixels to the right, its message box
    // hidden first.
    const QImage room(
        QString::fromStdString(std::string(VN_BINARY_DIR) + "/demo-pak/cg/bg_room.bmp"));
    ASSERT_EQ(room.size(), QSize(800, 600));
    const QImage quake(QString::fromStdString(s.file("motion-quake.png")));
    ASSERT_EQ(quake.size(), QSize(800, 600));
    EXPECT_EQ(differences(
                  quake, QRect(12, 0, 788, 600), 5,
                  [&](int x, int y) { return room.pixelColor(x - 12, y); }, first),
              0)
        << "quake: first at " << first;
    // Not the room where it stands: the step moved it.
    EXPECT_GT(differences(
                  quake, QRect(12, 0, 788, 600), 5,
                  [&](int x, int y) { return room.pixelColor(x, y); }, first),
              1000);

    // The clouds at tick 10: the layer (kept at y 10) went 10 pixels a tick from tick 1 on, so the
    // screen's x shows the cloud picture's x + 90. Where the clouds are solid they show,
    // where they are clear the garden does.
    const QImage clouds(QString::fromStdString(demoDir() + "/cg/clouds.png"));
    const QImage garden(QString::fromStdString(demoDir() + "/cg/bg_garden.png"));
    ASSERT_EQ(clouds.size(), QSize(1600, 160));
    const QImage drift(QString::fromStdString(s.file("motion-clouds.png")));
    ASSERT_EQ(drift.size(), QSize(800, 600));
    int solid = 0, clear = 0, wrong = 0;
    for (int y = 10; y < 170; y += 3)
        for (int x = 0; x < 800; x += 3) {
            const QColor c = clouds.pixelColor(x + 90, y - 10);
            QColor want;
            if (c.alpha() == 255)
                want = c, ++solid;
            else if (c.alpha() == 0)
                want = garden.pixelColor(x, y), ++clear;
            else
                continue;
            if (!near(drift.pixelColor(x, y), want, 3) && wrong++ == 0)
                first = std::to_string(x) + ", " + std::to_string(y) + ": " +
                        describe(drift.pixelColor(x, y)) + " instead of " + describe(want);
        }
    EXPECT_GT(solid, 500);
    EXPECT_GT(clear, 500);
    EXPECT_EQ(wrong, 0) << "clouds: first at " << first;
}

} // namespace e2e
