#pragma once
// A small top-down RGBA canvas for drawing the sample game's pictures: gradients, soft discs,
// ellipses, rectangles and polygons, each edge antialiased over one pixel. Colours are
// straight (not premultiplied); drawing composites "over" what is there.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace demo {

struct Rgba {
    float r = 0, g = 0, b = 0, a = 1;
};

constexpr Rgba rgb(int r, int g, int b, float a = 1.0f) {
    return {r / 255.0f, g / 255.0f, b / 255.0f, a};
}

inline Rgba mix(const Rgba& p, const Rgba& q, float t) {
    return {p.r + (q.r - p.r) * t, p.g + (q.g - p.g) * t, p.b + (q.b - p.b) * t, p.a + (q.a - p.a) * t};
}

// A repeatable pseudo-random sequence, so every build draws the same pictures.
class Random {
public:
    explicit Random(uint32_t seed) : m_state(seed ? seed : 1) {}
    uint32_t next() {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }
    float unit() { return static_cast<float>(next() % 100000) / 100000.0f; }
    int range(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<uint32_t>(hi - lo + 1)); }

private:
    uint32_t m_state;
};

class Canvas {
public:
    Canvas(int width, int height, Rgba fill = {0, 0, 0, 0})
        : m_width(width), m_height(height), m_pixels(static_cast<size_t>(width) * height, fill) {}

    int width() const { return m_width; }
    int height() const { return m_height; }
    const Rgba& at(int x, int y) const { return m_pixels[static_cast<size_t>(y) * m_width + x]; }
    Rgba& at(int x, int y) { return m_pixels[static_cast<size_t>(y) * m_width + x]; }

    // Source-over with an extra coverage factor.
    void blend(int x, int y, const Rgba& c, float coverage) {
        if (x < 0 || y < 0 || x >= m_width || y >= m_height || coverage <= 0)
            return;
        Rgba& d = at(x, y);
        const float sa = std::clamp(c.a * coverage, 0.0f, 1.0f);
        const float da = d.a * (1 - sa);
        const float oa = sa + da;
        if (oa <= 0) {
            d = {0, 0, 0, 0};
            return;
        }
        d.r = (c.r * sa + d.r * da) / oa;
        d.g = (c.g * sa + d.g * da) / oa;
        d.b = (c.b * sa + d.b * da) / oa;
        d.a = oa;
    }

    void verticalGradient(int top, int bottom, const Rgba& from, const Rgba& to) {
        for (int y = std::max(0, top); y < std::min(bottom, m_height); ++y) {
            const float t = bottom - top > 1 ? float(y - top) / float(bottom - top - 1) : 0;
            const Rgba c = mix(from, to, t);
            for (int x = 0; x < m_width; ++x)
                blend(x, y, c, 1);
        }
    }

    // An ellipse centred at (cx, cy); `soft` widens the edge into a glow.
    void ellipse(float cx, float cy, float rx, float ry, const Rgba& c, float soft = 1.0f) {
        const int x0 = static_cast<int>(std::floor(cx - rx - soft)), x1 = static_cast<int>(std::ceil(cx + rx + soft));
        const int y0 = static_cast<int>(std::floor(cy - ry - soft)), y1 = static_cast<int>(std::ceil(cy + ry + soft));
        for (int y = std::max(0, y0); y <= std::min(m_height - 1, y1); ++y)
            for (int x = std::max(0, x0); x <= std::min(m_width - 1, x1); ++x) {
                const float dx = (x + 0.5f - cx) / rx, dy = (y + 0.5f - cy) / ry;
                // Distance outside the edge in pixels, approximately.
                const float d = (std::sqrt(dx * dx + dy * dy) - 1) * std::min(rx, ry);
                blend(x, y, c, std::clamp(0.5f - d / soft, 0.0f, 1.0f));
            }
    }

    void rect(int x0, int y0, int x1, int y1, const Rgba& c) {
        for (int y = std::max(0, y0); y < std::min(y1, m_height); ++y)
            for (int x = std::max(0, x0); x < std::min(x1, m_width); ++x)
                blend(x, y, c, 1);
    }

    // A rectangle with rounded corners of radius r, its edge antialiased.
    void roundRect(float x0, float y0, float x1, float y1, float r, const Rgba& c) {
        for (int y = std::max(0, int(y0)); y < std::min(int(std::ceil(y1)), m_height); ++y)
            for (int x = std::max(0, int(x0)); x < std::min(int(std::ceil(x1)), m_width); ++x)
                blend(x, y, c, roundCoverage(x, y, x0, y0, x1, y1, r));
    }

    // The outline of a rounded rectangle, `width` pixels wide, leaving the inside as it is.
    void roundRing(float x0, float y0, float x1, float y1, float r, float width, const Rgba& c) {
        for (int y = std::max(0, int(y0)); y < std::min(int(std::ceil(y1)), m_height); ++y)
            for (int x = std::max(0, int(x0)); x < std::min(int(std::ceil(x1)), m_width); ++x) {
                const float outer = roundCoverage(x, y, x0, y0, x1, y1, r);
                const float inner = roundCoverage(x, y, x0 + width, y0 + width, x1 - width, y1 - width, r - width);
                blend(x, y, c, std::max(0.0f, outer - inner));
            }
    }

    // A convex or concave polygon, filled by the even-odd rule with 4 x 4 samples a pixel.
    void polygon(const std::vector<std::pair<float, float>>& points, const Rgba& c) {
        float minY = 1e9f, maxY = -1e9f, minX = 1e9f, maxX = -1e9f;
        for (auto [x, y] : points) {
            minY = std::min(minY, y), maxY = std::max(maxY, y);
            minX = std::min(minX, x), maxX = std::max(maxX, x);
        }
        for (int y = std::max(0, int(minY)); y <= std::min(m_height - 1, int(maxY)); ++y)
            for (int x = std::max(0, int(minX)); x <= std::min(m_width - 1, int(maxX)); ++x) {
                int inside = 0;
                for (int sy = 0; sy < 4; ++sy)
                    for (int sx = 0; sx < 4; ++sx)
                        inside += contains(points, x + (sx + 0.5f) / 4, y + (sy + 0.5f) / 4);
                blend(x, y, c, inside / 16.0f);
            }
    }

    // A line of width w with round ends.
    void line(float ax, float ay, float bx, float by, float w, const Rgba& c) {
        const int x0 = int(std::min(ax, bx) - w), x1 = int(std::max(ax, bx) + w);
        const int y0 = int(std::min(ay, by) - w), y1 = int(std::max(ay, by) + w);
        const float vx = bx - ax, vy = by - ay, len2 = std::max(vx * vx + vy * vy, 1e-6f);
        for (int y = std::max(0, y0); y <= std::min(m_height - 1, y1); ++y)
            for (int x = std::max(0, x0); x <= std::min(m_width - 1, x1); ++x) {
                const float px = x + 0.5f - ax, py = y + 0.5f - ay;
                const float t = std::clamp((px * vx + py * vy) / len2, 0.0f, 1.0f);
                const float dx = px - t * vx, dy = py - t * vy;
                blend(x, y, c, std::clamp(w / 2 + 0.5f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f));
            }
    }

    // Another canvas drawn over this one with its top-left corner at (x, y).
    void draw(const Canvas& other, int x, int y) {
        for (int j = 0; j < other.height(); ++j)
            for (int i = 0; i < other.width(); ++i)
                blend(x + i, y + j, other.at(i, j), 1);
    }

private:
    // How much of pixel (x, y) a rounded rectangle covers, its edge antialiased.
    static float roundCoverage(int x, int y, float x0, float y0, float x1, float y1, float r) {
        const float px = x + 0.5f, py = y + 0.5f;
        const float qx = std::max({x0 + r - px, px - (x1 - r), 0.0f});
        const float qy = std::max({y0 + r - py, py - (y1 - r), 0.0f});
        const float d = std::sqrt(qx * qx + qy * qy) - r;
        const float edge = std::min({px - x0, x1 - px, py - y0, y1 - py});
        return std::clamp(std::min(0.5f - d, edge + 0.5f), 0.0f, 1.0f);
    }

    static bool contains(const std::vector<std::pair<float, float>>& p, float x, float y) {
        bool in = false;
        for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
            const auto [xi, yi] = p[i];
            const auto [xj, yj] = p[j];
            if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
                in = !in;
        }
        return in;
    }

    int m_width;
    int m_height;
    std::vector<Rgba> m_pixels;
};

} // namespace demo
