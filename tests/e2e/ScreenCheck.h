#pragma once
// Reading screenshots at chosen pixels.
#include <QColor>
#include <QImage>
#include <QRect>

#include <cstdlib>
#include <sstream>
#include <string>

namespace e2e {

// How many pixels of the rectangle are within `tolerance` of the colour in every channel.
inline int countNear(const QImage& image, QRect r, QColor colour, int tolerance) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) <= tolerance && std::abs(c.green() - colour.green()) <= tolerance &&
                std::abs(c.blue() - colour.blue()) <= tolerance)
                ++n;
        }
    return n;
}

// Whether two colours differ by at most `tolerance` in every channel.
inline bool near(QColor a, QColor b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

inline std::string describe(QColor c) {
    std::ostringstream o;
    o << "(" << c.red() << ", " << c.green() << ", " << c.blue() << ")";
    return o.str();
}

} // namespace e2e
