// make-icon: draws the launcher's window icon (the engine's "icon 200") and writes it as a
// PNG: a speech bubble with three dots on a rounded violet square. With the kind "md5check",
// the checksum program's desktop icon: a white tick on a rounded green square.
//   make-icon OUT.png [SIZE [vnplay|md5check]]
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Components run from 0 to 1 and the colour is not multiplied by alpha; main does that while it
// averages.
struct Rgba {
    double r, g, b, a;
};

// Coverage shapes on the unit square (0..1 both ways, y down).
bool inRoundedSquare(double x, double y) {
    // The point is pulled to the nearest point of the inner square 0.19 to 0.81 and must be within
    // r of it. At (0.5, 0) the distance is exactly 0.19, so the edge is in; at (0, 0) it is about
    // 0.27, so the corner is cut off.
    const double r = 0.19;
    const double cx = std::clamp(x, r, 1.0 - r);
    const double cy = std::clamp(y, r, 1.0 - r);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

bool inBubble(double x, double y) {
    // Divided by the half axes, the ellipse round (0.5, 0.44) becomes the unit circle.
    const double ex = (x - 0.5) / 0.36;
    const double ey = (y - 0.44) / 0.26;
    if (ex * ex + ey * ey <= 1.0)
        return true;
    // The tail: a triangle below the bubble's left half.
    const double ax = 0.30, ay = 0.60, bx = 0.20, by = 0.86, qx = 0.46, qy = 0.66;
    // The sign tells on which side of the line through the last two points the first point lies.
    auto side = [](double px, double py, double x1, double y1, double x2, double y2) {
        return (px - x2) * (y1 - y2) - (x1 - x2) * (py - y2);
    };
    const double d1 = side(x, y, ax, ay, bx, by);
    const double d2 = side(x, y, bx, by, qx, qy);
    const double d3 = side(x, y, qx, qy, ax, ay);
    const bool neg = d1 < 0 || d2 < 0 || d3 < 0;
    const bool pos = d1 > 0 || d2 > 0 || d3 > 0;
    // Inside means that no two signs differ, which works for either winding of the triangle; a
    // zero, on an edge line, does not count against it. For (0.30, 0.70) the values are -0.01,
    // -0.0216 and -0.016, so that point is in the tail.
    return !(neg && pos);
}

bool inDot(double x, double y) {
    for (double cx : {0.34, 0.5, 0.66}) {
        if ((x - cx) * (x - cx) + (y - 0.44) * (y - 0.44) <= 0.055 * 0.055)
            return true;
    }
    return false;
}

Rgba shade(double x, double y) {
    const Rgba top{0.36, 0.26, 0.66, 1.0};
    const Rgba bottom{0.20, 0.14, 0.42, 1.0};
    if (!inRoundedSquare(x, y))
        return Rgba{0, 0, 0, 0};
    // The dots lie inside the bubble, so they have to be tested first or the bubble would cover
    // them.
    if (inDot(x, y))
        return Rgba{0.30, 0.22, 0.58, 1.0};
    if (inBubble(x, y))
        return Rgba{0.98, 0.97, 1.0, 1.0};
    return Rgba{top.r + (bottom.r - top.r) * y, top.g + (bottom.g - top.g) * y,
                top.b + (bottom.b - top.b) * y, 1.0};
}

// The tick: two thick strokes, (0.24, 0.52) to (0.42, 0.70) to (0.76, 0.32).
bool inTick(double x, double y) {
    auto nearSegment = [&](double x1, double y1, double x2, double y2) {
        const double dx = x2 - x1, dy = y2 - y1;
        // t is the foot of the perpendicular, 0 at the segment's start and 1 at its end. Clamping
        // it gives the strokes round ends and a round joint at the shared point (0.42, 0.70). The
        // division needs a segment of non-zero length.
        const double t = std::clamp(((x - x1) * dx + (y - y1) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
        const double ex = x1 + t * dx - x, ey = y1 + t * dy - y;
        return ex * ex + ey * ey <= 0.065 * 0.065;
    };
    return nearSegment(0.24, 0.52, 0.42, 0.70) || nearSegment(0.42, 0.70, 0.76, 0.32);
}

Rgba shadeCheck(double x, double y) {
    if (!inRoundedSquare(x, y))
        return Rgba{0, 0, 0, 0};
    if (inTick(x, y))
        return Rgba{0.98, 1.0, 0.98, 1.0};
    return Rgba{0.16 - 0.06 * y, 0.58 - 0.18 * y, 0.34 - 0.10 * y, 1.0};
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: make-icon OUT.png [SIZE [vnplay|md5check]]\n");
        return 2;
    }
    // Text that is not a number becomes 0 and is refused by the range check below.
    const int size = argc >= 3 ? std::atoi(argv[2]) : 64;
    const std::string kind = argc == 4 ? argv[3] : "vnplay";
    if (kind != "vnplay" && kind != "md5check") {
        std::fprintf(stderr, "make-icon: KIND must be vnplay or md5check\n");
        return 2;
    }
    Rgba (*const paint)(double, double) = kind == "md5check" ? shadeCheck : shade;
    if (size < 16 || size > 1024) {
        std::fprintf(stderr, "make-icon: SIZE must be 16 to 1024\n");
        return 2;
    }
    // Four by four samples a pixel smooth the edges.
    const int samples = 4;
    std::vector<unsigned char> pixels(static_cast<size_t>(size) * size * 4);
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            double r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < samples; ++sy) {
                for (int sx = 0; sx < samples; ++sx) {
                    // The samples sit at 1/8, 3/8, 5/8 and 7/8 of the pixel each way.
                    const Rgba c = paint((px + (sx + 0.5) / samples) / size, (py + (sy + 0.5) / samples) / size);
                    // Weighting by alpha keeps the black of transparent samples out of the edge
                    // colour.
                    r += c.r * c.a;
                    g += c.g * c.a;
                    b += c.b * c.a;
                    a += c.a;
                }
            }
            unsigned char* out = &pixels[(static_cast<size_t>(py) * size + px) * 4];
            const double n = samples * samples;
            // Dividing by the summed alpha gives back the plain colour, since PNG stores it
            // unmultiplied. With 4 of 16 samples covered, the colour stays full and alpha is 255 *
            // 4 / 16, rounded to 64. A fully transparent pixel has a = 0, and the test avoids
            // dividing by it.
            out[0] = static_cast<unsigned char>(a > 0 ? std::lround(255 * r / a) : 0);
            out[1] = static_cast<unsigned char>(a > 0 ? std::lround(255 * g / a) : 0);
            out[2] = static_cast<unsigned char>(a > 0 ? std::lround(255 * b / a) : 0);
            out[3] = static_cast<unsigned char>(std::lround(255 * a / n));
        }
    }
    FILE* f = std::fopen(argv[1], "wb");
    if (!f) {
        std::perror(argv[1]);
        return 1;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports an error in the calls below by jumping back here, where setjmp then returns
    // non-zero, so this branch covers failures of writing too.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        std::fprintf(stderr, "make-icon: cannot write %s\n", argv[1]);
        std::fclose(f);
        return 1;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, size, size, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < size; ++y)
        png_write_row(png, &pixels[static_cast<size_t>(y) * size * 4]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return 0;
}
