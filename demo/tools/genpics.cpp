// genpics: draws every picture of the sample game and writes it with the engine's own
// picture writers (PNG with the mask as alpha, BMP for the 24-bit room and the 8-bit rule
// pictures).
//   genpics GAME_DIR PAK_DIR
// Pictures that ship as plain files go under GAME_DIR; those that the game keeps in its
// package archive go under PAK_DIR, from which the build packs them.
#include "Canvas.h"

#include "graphics/MaskedPicture.h"
#include "graphics/PixelOps.h"
#include "resource/image/PictureLoader.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <string>
#include <tuple>

namespace fs = std::filesystem;
using demo::Canvas;
using demo::Random;
using demo::Rgba;
using demo::rgb;

namespace {

constexpr int W = 800;
constexpr int H = 600;
constexpr float Pi = 3.14159265f;

uint8_t byte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); }

void writeBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (bytes.empty() || !out)
        throw std::runtime_error("cannot write " + path.string());
}

// The canvas as a picture: 24-bit colour, plus the alpha as mask unless it is opaque.
void toPicture(const Canvas& c, graphics::MaskedPicture& picture, bool withMask) {
    if (!picture.create(c.width(), c.height(), 24))
        throw std::runtime_error("picture too large");
    if (withMask && !picture.mask().create(c.width(), c.height(), 8))
        throw std::runtime_error("mask too large");
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) {
            const Rgba& p = c.at(x, y);
            uint8_t* d = picture.pixel(x, y);
            d[0] = byte(p.b), d[1] = byte(p.g), d[2] = byte(p.r);
            if (withMask)
                *picture.mask().pixel(x, y) = byte(p.a);
        }
}

void writePng(const fs::path& path, const Canvas& c, bool withMask = true) {
    graphics::MaskedPicture picture;
    toPicture(c, picture, withMask);
    writeBytes(path, resource::image::encodePng(picture));
}

void writeBmp24(const fs::path& path, const Canvas& c) {
    graphics::MaskedPicture picture;
    toPicture(c, picture, false);
    writeBytes(path, graphics::encodeBmp(picture));
}

// An 8-bit grey picture (palette index = grey level), the form rule pictures take.
void writeGreyBmp(const fs::path& path, int width, int height, const std::function<uint8_t(int, int)>& value) {
    graphics::Picture picture;
    if (!picture.create(width, height, 8))
        throw std::runtime_error("picture too large");
    for (int i = 0; i < 256; ++i)
        picture.palette()[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            *picture.pixel(x, y) = value(x, y);
    writeBytes(path, graphics::encodeBmp(picture));
}

// ---- backgrounds -------------------------------------------------------------------------

void stars(Canvas& c, Random& r, int count, int maxY) {
    for (int i = 0; i < count; ++i) {
        const float x = r.unit() * W, y = r.unit() * maxY, s = 0.6f + r.unit() * 1.4f;
        c.ellipse(x, y, s, s, rgb(255, 250, 220, 0.5f + r.unit() * 0.5f), 1.2f);
    }
}

Canvas nightSky() {
    Canvas c(W, H, rgb(0, 0, 0));
    c.verticalGradient(0, H, rgb(8, 12, 40), rgb(70, 44, 96));
    Random r(7);
    stars(c, r, 220, 420);
    c.ellipse(610, 120, 90, 90, rgb(255, 240, 190, 0.12f), 60); // the moon's halo
    c.ellipse(610, 120, 46, 46, rgb(255, 246, 210));
    for (auto [x, y, r] : {std::tuple{596.0f, 108.0f, 9.0f}, {626.0f, 130.0f, 6.0f}, {604.0f, 140.0f, 4.0f}})
        c.ellipse(x, y, r, r, rgb(230, 214, 170, 0.6f), 2); // craters
    // Hills and a garden gate against the sky.
    c.polygon({{0, 470}, {150, 430}, {330, 455}, {520, 415}, {800, 450}, {800, 600}, {0, 600}}, rgb(18, 16, 36));
    c.polygon({{0, 520}, {260, 500}, {560, 515}, {800, 495}, {800, 600}, {0, 600}}, rgb(10, 10, 24));
    c.rect(150, 380, 162, 510, rgb(30, 26, 50));
    c.rect(250, 380, 262, 510, rgb(30, 26, 50));
    c.line(150, 384, 262, 384, 8, rgb(30, 26, 50));
    return c;
}

Canvas garden() {
    Canvas c(W, H, rgb(0, 0, 0));
    c.verticalGradient(0, 380, rgb(96, 170, 232), rgb(214, 238, 255));
    c.ellipse(140, 90, 120, 120, rgb(255, 255, 220, 0.25f), 80);
    c.ellipse(140, 90, 40, 40, rgb(255, 250, 215));
    for (int i = 0; i < 3; ++i) // clouds
        for (int k = 0; k < 4; ++k)
            c.ellipse(360 + i * 170 + k * 28, 80 + i * 30 + (k % 2) * 8, 34, 22, rgb(255, 255, 255, 0.85f), 3);
    c.verticalGradient(380, H, rgb(110, 180, 90), rgb(50, 110, 50));
    // A tree, a fence and flower beds.
    c.rect(600, 200, 630, 420, rgb(110, 72, 40));
    c.ellipse(615, 190, 110, 90, rgb(60, 130, 60));
    c.ellipse(570, 230, 70, 55, rgb(72, 146, 66));
    c.ellipse(665, 225, 70, 55, rgb(52, 118, 54));
    for (int x = 0; x < W; x += 40) {
        c.rect(x + 10, 330, x + 22, 400, rgb(240, 236, 220));
        c.polygon({{float(x + 10), 330}, {float(x + 16), 320}, {float(x + 22), 330}}, rgb(240, 236, 220));
    }
    c.rect(0, 346, W, 354, rgb(230, 226, 210));
    c.rect(0, 374, W, 382, rgb(230, 226, 210));
    Random r(11);
    const Rgba petals[] = {rgb(240, 90, 110), rgb(250, 210, 80), rgb(250, 250, 255), rgb(200, 120, 220)};
    for (int i = 0; i < 120; ++i) {
        const float x = r.unit() * W, y = 430 + r.unit() * 160;
        c.ellipse(x, y, 5, 5, petals[i % 4]);
        c.ellipse(x, y, 1.8f, 1.8f, rgb(255, 220, 80));
    }
    return c;
}

Canvas room() {
    Canvas c(W, H, rgb(0, 0, 0));
    c.verticalGradient(0, 430, rgb(236, 222, 192), rgb(214, 196, 160));
    c.verticalGradient(430, H, rgb(150, 96, 60), rgb(104, 64, 40));
    for (int x = 0; x < W; x += 80)
        c.rect(x, 430, x + 2, H, rgb(90, 56, 34));
    // The window shows the rainy night.
    c.rect(430, 70, 730, 330, rgb(120, 90, 60));
    Canvas sky(276, 236);
    sky.verticalGradient(0, 236, rgb(20, 26, 64), rgb(62, 50, 104));
    Random drops(3);
    for (int i = 0; i < 60; ++i) {
        const float x = drops.unit() * 290, y = drops.unit() * 236;
        sky.line(x, y, x - 5, y + 14, 1.2f, rgb(170, 190, 240, 0.6f));
    }
    c.draw(sky, 442, 82);
    c.rect(576, 82, 584, 318, rgb(120, 90, 60));
    c.rect(442, 196, 718, 204, rgb(120, 90, 60));
    // A desk with a lamp.
    c.rect(60, 360, 360, 378, rgb(120, 80, 50));
    c.rect(80, 378, 96, 500, rgb(100, 66, 42));
    c.rect(324, 378, 340, 500, rgb(100, 66, 42));
    c.polygon({{140, 300}, {200, 300}, {214, 340}, {126, 340}}, rgb(250, 236, 170));
    c.rect(166, 340, 174, 360, rgb(80, 80, 80));
    c.ellipse(170, 330, 90, 60, rgb(255, 240, 180, 0.18f), 40);
    return c;
}

// ---- characters --------------------------------------------------------------------------

constexpr int CharW = 320;
constexpr int CharH = 580;

// Two eyes at height y: closed arcs when smiling, else ovals (with a highlight when asked).
void eyes(Canvas& c, float y, bool smile, const Rgba& colour, bool highlight) {
    for (float x : {132.0f, 188.0f}) {
        if (smile) {
            c.line(x - 12, y + 3, x, y - 5, 4, colour);
            c.line(x, y - 5, x + 12, y + 3, 4, colour);
        } else {
            c.ellipse(x, y, 9, 12, colour);
            if (highlight)
                c.ellipse(x + 3, y - 5, 3, 4, rgb(255, 255, 255));
        }
    }
}

// 小雪: a composed character: a body without a face, face parts and a ribbon drawn over it.
Canvas xueBody() {
    Canvas c(CharW, CharH);
    const Rgba hair = rgb(40, 44, 80), skin = rgb(252, 226, 206), dress = rgb(120, 170, 230);
    c.ellipse(160, 130, 98, 110, hair);                                                  // hair, back
    c.polygon({{70, 140}, {250, 140}, {270, 330}, {50, 330}}, hair);                   // long hair
    c.rect(145, 200, 175, 250, skin);                                                    // neck
    c.polygon({{90, 250}, {230, 250}, {290, CharH}, {30, CharH}}, dress);               // dress
    c.polygon({{120, 250}, {200, 250}, {160, 300}}, rgb(250, 250, 255));                // collar
    c.ellipse(160, 140, 70, 82, skin);                                                   // face
    c.polygon({{90, 100}, {230, 100}, {220, 60}, {160, 40}, {100, 60}}, hair);          // fringe
    c.line(52, 300, 40, 470, 26, skin);                                                  // arms
    c.line(268, 300, 280, 470, 26, skin);
    return c;
}

Canvas xueFace(bool smile, bool sad) {
    Canvas c(CharW, CharH);
    const Rgba eye = rgb(50, 60, 120), mouth = rgb(200, 90, 100);
    eyes(c, 145, smile, eye, true);
    for (float x : {132.0f, 188.0f}) {
        c.ellipse(x, 168, 9, 4, rgb(250, 150, 150, 0.45f), 3); // cheeks
    }
    if (sad) {
        c.line(148, 192, 172, 192, 3, mouth);
        c.line(120, 128, 142, 122, 3, rgb(40, 44, 80)); // brows raised at the middle
        c.line(178, 122, 200, 128, 3, rgb(40, 44, 80));
    } else if (smile) {
        c.line(148, 186, 160, 194, 3, mouth);
        c.line(160, 194, 172, 186, 3, mouth);
    } else {
        c.line(152, 190, 168, 190, 3, mouth);
    }
    return c;
}

Canvas xueRibbon() {
    Canvas c(CharW, CharH);
    const Rgba red = rgb(220, 50, 70);
    c.polygon({{200, 60}, {250, 30}, {250, 90}}, red);
    c.polygon({{200, 60}, {150, 30}, {150, 90}}, red);
    c.ellipse(200, 60, 12, 12, rgb(240, 90, 100));
    return c;
}

// 阿澄: a pre-composed character, one whole picture per expression.
Canvas cheng(bool smile) {
    Canvas c(CharW, CharH);
    const Rgba hair = rgb(120, 70, 40), skin = rgb(246, 214, 186), jacket = rgb(70, 140, 90);
    c.rect(145, 205, 175, 255, skin);
    c.polygon({{80, 250}, {240, 250}, {300, CharH}, {20, CharH}}, jacket);
    c.polygon({{140, 250}, {180, 250}, {175, CharH}, {145, CharH}}, rgb(245, 240, 225));
    c.ellipse(160, 145, 72, 84, skin);
    c.ellipse(160, 84, 82, 46, hair);
    c.polygon({{80, 84}, {96, 170}, {110, 100}}, hair);
    c.polygon({{240, 84}, {224, 170}, {210, 100}}, hair);
    eyes(c, 156, smile, rgb(60, 40, 30), false);
    if (smile)
        c.ellipse(160, 196, 14, 8, rgb(190, 80, 80));
    else
        c.line(150, 198, 170, 198, 3, rgb(190, 80, 80));
    c.line(58, 300, 44, 470, 26, skin);
    c.line(262, 300, 276, 470, 26, skin);
    return c;
}

// The face picture beside the message box: 小雪 close up, on a soft round backing.
Canvas xueFacePortrait(bool smile) {
    Canvas whole(CharW, CharH);
    whole.draw(xueBody(), 0, 0);
    whole.draw(xueFace(smile, false), 0, 0);
    whole.draw(xueRibbon(), 0, 0);
    Canvas c(150, 150);
    c.ellipse(75, 75, 72, 72, rgb(255, 255, 255, 0.9f));
    // The head and shoulders (200 x 200 around the face) scaled down to 150 x 150, each
    // pixel the average of 4 x 4 samples.
    Canvas crop(150, 150);
    const float scale = 200.0f / 150.0f;
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 150; ++x) {
            Rgba sum{0, 0, 0, 0};
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) {
                    const int u = std::clamp(int(60 + (x + (sx + 0.5f) / 4) * scale), 0, CharW - 1);
                    const int v = std::clamp(int(40 + (y + (sy + 0.5f) / 4) * scale), 0, CharH - 1);
                    const Rgba& p = whole.at(u, v);
                    sum.r += p.r * p.a, sum.g += p.g * p.a, sum.b += p.b * p.a, sum.a += p.a;
                }
            crop.at(x, y) = sum.a > 0 ? Rgba{sum.r / sum.a, sum.g / sum.a, sum.b / sum.a, sum.a / 16} : Rgba{0, 0, 0, 0};
        }
    // Only what lies inside the backing's circle.
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 150; ++x) {
            const float d = std::hypot(x + 0.5f - 75, y + 0.5f - 75);
            crop.at(x, y).a *= std::clamp(68.5f - d, 0.0f, 1.0f);
        }
    c.draw(crop, 0, 0);
    return c;
}

// ---- layers ------------------------------------------------------------------------------

Canvas rain() {
    Canvas c(W, H);
    Random r(23);
    for (int i = 0; i < 260; ++i) {
        const float x = r.unit() * (W + 100), y = r.unit() * H, len = 18 + r.unit() * 30;
        c.line(x, y, x - len * 0.35f, y + len, 1.6f, rgb(200, 220, 255, 0.55f));
    }
    c.verticalGradient(0, H, rgb(60, 80, 120, 0.18f), rgb(60, 80, 120, 0.30f));
    return c;
}

Canvas lantern() {
    Canvas c(240, 240);
    c.ellipse(120, 120, 62, 62, rgb(255, 200, 120, 0.35f), 54); // the glow fades out inside the picture
    c.ellipse(120, 120, 36, 44, rgb(255, 170, 80));
    c.ellipse(120, 110, 18, 22, rgb(255, 240, 190));
    c.rect(108, 70, 132, 78, rgb(90, 40, 30));
    c.rect(108, 162, 132, 170, rgb(90, 40, 30));
    return c;
}

// ---- the message window and system pictures -----------------------------------------------

Canvas boxFrame(int width, int height, const Rgba& fill, const Rgba& border) {
    Canvas c(width, height);
    // A translucent inside within an opaque border.
    c.roundRect(2, 2, float(width - 2), float(height - 2), 16, fill);
    c.roundRing(0, 0, float(width), float(height), 18, 3, border);
    c.roundRect(10, 10, float(width - 10), float(height - 10), 10, rgb(255, 255, 255, 0.06f));
    // Two stars in the corners, the game's emblem.
    for (float x : {22.0f, float(width - 22)}) {
        c.polygon({{x, 12}, {x + 4, 20}, {x + 12, 22}, {x + 4, 25}, {x, 33}, {x - 4, 25}, {x - 12, 22}, {x - 4, 20}},
                  rgb(255, 230, 150));
    }
    return c;
}

// A strip of `frames` cursor pictures side by side, each `size` square.
Canvas cursorStrip(int frames, int size, bool page) {
    Canvas c(frames * size, size);
    for (int f = 0; f < frames; ++f) {
        const float cx = f * size + size / 2.0f;
        const float phase = std::sin(f * 2 * Pi / frames);
        if (page) { // a triangle bobbing down and up
            const float y = size / 2.0f - 3 + phase * 3;
            c.polygon({{cx - 7, y - 4}, {cx + 7, y - 4}, {cx, y + 6}}, rgb(255, 230, 150));
        } else { // a star that pulses
            const float s = 5 + 2 * phase;
            c.ellipse(cx, size / 2.0f, s, s, rgb(255, 230, 150), 1.5f);
            c.ellipse(cx, size / 2.0f, s * 2, s * 2, rgb(255, 230, 150, 0.25f), 4);
        }
    }
    return c;
}

Canvas skipMark() {
    Canvas c(180, 64);
    c.roundRect(0, 0, 180, 64, 14, rgb(20, 24, 60, 0.85f));
    for (int k = 0; k < 3; ++k) {
        const float x = 30 + k * 44;
        c.polygon({{x, 14}, {x + 30, 32}, {x, 50}}, rgb(255, 230, 150));
    }
    return c;
}

void choiceButtons(const fs::path& data) {
    struct Look {
        const char* name;
        Rgba fill;
        Rgba border;
    } looks[] = {// light plates: the engine writes a choice in grey, the hovered one in cyan
                 {"choice.png", rgb(235, 230, 215, 0.92f), rgb(200, 210, 255)},
                 {"choice_on.png", rgb(20, 30, 80, 0.6f), rgb(255, 240, 180)},
                 {"choice_push.png", rgb(120, 100, 40, 0.95f), rgb(255, 255, 255)},
                 {"choice_off.png", rgb(60, 60, 60, 0.8f), rgb(140, 140, 140)}};
    for (const Look& l : looks)
        writePng(data / l.name, boxFrame(440, 50, l.fill, l.border));
    // The two cursor marks beside the highlighted choice: a diamond that breathes, eight
    // frames side by side.
    Canvas cursor(8 * 24, 24);
    for (int f = 0; f < 8; ++f) {
        const float cx = f * 24 + 12.0f;
        const float r = 9 + 3 * std::sin(f * 2 * Pi / 8);
        cursor.polygon({{cx, 12 - r}, {cx + r, 12}, {cx, 12 + r}, {cx - r, 12}}, rgb(255, 230, 150));
    }
    writePng(data / "cursor.png", cursor);
}

// A button strip: one frame per look side by side, each a rounded plate with an icon.
// Looks: 0 normal, 1 under the pointer, 2 pressed, 3 disabled; a toggle has six (off:
// normal, hover, pressed; on: normal, hover, pressed).
enum class Look { Normal, Hover, Pressed, Disabled };

template <typename Icon>
void buttonFrame(Canvas& c, int left, int w, int h, Look look, bool lit, Icon icon) {
    const Rgba fill = look == Look::Hover     ? rgb(70, 90, 170, 0.92f)
                      : look == Look::Pressed ? rgb(120, 100, 40, 0.92f)
                      : look == Look::Disabled ? rgb(60, 60, 60, 0.7f)
                                               : rgb(30, 40, 90, 0.88f);
    const Rgba border = look == Look::Disabled ? rgb(140, 140, 140) : look == Look::Hover ? rgb(255, 240, 180) : rgb(200, 210, 255);
    c.roundRect(float(left + 2), 2, float(left + w - 2), float(h - 2), 12, fill);
    c.roundRing(float(left), 0, float(left + w), float(h), 14, 3, border);
    const Rgba ink = look == Look::Disabled ? rgb(150, 150, 150) : lit ? rgb(255, 240, 150) : rgb(230, 230, 255);
    icon(c, left + w / 2.0f, h / 2.0f, ink);
}

template <typename Icon>
Canvas buttonStrip(int w, int h, std::initializer_list<Look> looks, Icon icon, bool lit = false) {
    Canvas c(int(looks.size()) * w, h);
    int k = 0;
    for (Look l : looks)
        buttonFrame(c, k++ * w, w, h, l, lit, icon);
    return c;
}

void lampIcon(Canvas& c, float x, float y, const Rgba& ink) {
    c.rect(int(x - 3), int(y - 24), int(x + 3), int(y - 14), ink);
    c.roundRect(x - 14, y - 14, x + 14, y + 16, 8, ink);
    c.ellipse(x, y + 1, 8, 10, rgb(255, 200, 90, 0.9f), 2);
}

void moonIcon(Canvas& c, float x, float y, const Rgba& ink) {
    c.ellipse(x, y, 20, 20, ink);
    c.ellipse(x + 9, y - 6, 17, 17, rgb(30, 40, 90, 1.0f));
}

void umbrellaIcon(Canvas& c, float x, float y, const Rgba& ink) {
    c.polygon({{x - 24, y}, {x - 16, y - 14}, {x, y - 20}, {x + 16, y - 14}, {x + 24, y}}, ink);
    c.line(x, y, x, y + 18, 3, ink);
    c.line(x, y + 18, x - 6, y + 22, 3, ink);
}

// The picture choices of the sample game's branching scene (picture folder) and the five
// buttons of the recollection viewer (data folder).
void pictureButtons(const fs::path& cg, const fs::path& data) {
    using enum Look;
    writePng(cg / "btn_lamp.png", buttonStrip(180, 80, {Normal, Hover, Pressed}, lampIcon));
    writePng(cg / "btn_moon.png", buttonStrip(258, 80, {Normal, Hover, Pressed}, moonIcon));
    // The toggle: off looks, then the same three lit.
    Canvas toggle(6 * 120, 80);
    for (int k = 0; k < 6; ++k)
        buttonFrame(toggle, k * 120, 120, 80, k % 3 == 0 ? Normal : k % 3 == 1 ? Hover : Pressed, k >= 3, umbrellaIcon);
    writePng(cg / "btn_umbrella.png", toggle);

    auto arrows = [](int count, bool left) {
        return [count, left](Canvas& c, float x, float y, const Rgba& ink) {
            for (int i = 0; i < count; ++i) {
                const float cx = x + (i - (count - 1) / 2.0f) * 12 * (left ? -1 : 1);
                const float d = left ? -1 : 1;
                c.polygon({{cx - 8 * d, y - 12}, {cx + 8 * d, y}, {cx - 8 * d, y + 12}}, ink);
            }
        };
    };
    writePng(data / "1REW.png", buttonStrip(56, 56, {Normal, Hover, Pressed}, arrows(1, true)));
    writePng(data / "1FF.png", buttonStrip(56, 56, {Normal, Hover, Pressed}, arrows(1, false)));
    writePng(data / "2REW.png", buttonStrip(56, 56, {Normal, Hover, Pressed}, arrows(2, true)));
    writePng(data / "2FF.png", buttonStrip(56, 56, {Normal, Hover, Pressed}, arrows(2, false)));
    writePng(data / "RETURN.png", buttonStrip(56, 56, {Normal, Hover, Pressed}, [](Canvas& c, float x, float y, const Rgba& ink) {
        c.line(x - 12, y - 12, x + 12, y + 12, 4, ink);
        c.line(x + 12, y - 12, x - 12, y + 12, 4, ink);
    }));
}

// ---- rule pictures -----------------------------------------------------------------------

// A five-pointed star opening from the centre: the value grows with the distance from the
// centre, measured against the star's outline at that angle.
uint8_t starRule(int x, int y) {
    const float dx = x - W / 2.0f, dy = y - H / 2.0f;
    const float angle = std::atan2(dy, dx) + Pi / 2;
    const float spoke = 0.72f + 0.28f * std::cos(5 * angle);
    const float d = std::hypot(dx, dy) / (spoke * 520);
    return byte(std::min(d, 1.0f));
}

// ---- the view letterbox (SYSTEM VIEW) ---------------------------------------------------

// A dark bar with a thin gold edge: below the scene (view1, slides up) or above it (view2,
// slides down); the rest of the screen stays clear.
Canvas viewBar(bool below) {
    constexpr int Bar = 72;
    Canvas c(W, H);
    const int top = below ? H - Bar : 0;
    c.verticalGradient(top, top + Bar, rgb(4, 4, 14, 0.94f), rgb(12, 10, 30, 0.94f));
    const int edge = below ? top : Bar - 3;
    c.verticalGradient(edge, edge + 3, rgb(236, 206, 140), rgb(236, 206, 140));
    return c;
}

// The edges of the picture between the bars darkened a little (view3, fades in).
Canvas viewShade() {
    Canvas c(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const float dx = (x - W / 2.0f) / (W / 2.0f), dy = (y - H / 2.0f) / (H / 2.0f);
            const float d = std::clamp((std::hypot(dx, dy) - 0.75f) / 0.6f, 0.0f, 1.0f);
            c.blend(x, y, rgb(10, 6, 30, 0.7f), d);
        }
    return c;
}

// ---- motion ------------------------------------------------------------------------------

constexpr int TitleW = 300;
constexpr int TitleH = 120;
constexpr int TitleFrames = 12;

// The title animation: a panel on which one more of twelve stars lights up each frame, and
// on the last frame a golden bar under them.
Canvas titleFrame(int frame) {
    Canvas c(TitleW, TitleH, rgb(0, 0, 0));
    c.verticalGradient(0, TitleH, rgb(14, 18, 52), rgb(44, 30, 80));
    for (int i = 0; i < TitleFrames; ++i) {
        const float x = 22 + i * 23.3f, y = 50 + ((i % 3) - 1) * 14.0f;
        if (i < frame)
            c.ellipse(x, y, 7, 7, rgb(255, 236, 150), 2);
        else
            c.ellipse(x, y, 2, 2, rgb(120, 120, 170), 1);
    }
    if (frame == TitleFrames)
        c.rect(20, 92, TitleW - 20, 100, rgb(240, 200, 90));
    return c;
}

// Clouds for the sky of the garden, twice as wide as the screen and repeating after one
// screen width, so that a scroll by one width starts again where it began.
Canvas clouds() {
    Canvas c(2 * W, 160);
    Random r(17);
    for (int i = 0; i < 5; ++i) {
        const float x = 60 + i * 160 + r.unit() * 40, y = 50 + r.unit() * 60;
        for (int k = 0; k < 4; ++k) {
            const float cx = x + k * 26, cy = y + (k % 2) * 10, rx = 30 + r.unit() * 8, ry = 18 + r.unit() * 6;
            for (int copy = 0; copy < 2; ++copy)
                c.ellipse(cx + copy * W, cy, rx, ry, rgb(250, 250, 255), 3);
        }
    }
    return c;
}

} // namespace

// ---- the gallery and the ending roll

// A copy of c reduced to w x h by averaging the source pixels under each target pixel.
Canvas reduced(const Canvas& c, int w, int h) {
    Canvas out(w, h, rgb(0, 0, 0));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int x0 = x * c.width() / w, x1 = std::max(x0 + 1, (x + 1) * c.width() / w);
            const int y0 = y * c.height() / h, y1 = std::max(y0 + 1, (y + 1) * c.height() / h);
            Rgba sum{0, 0, 0, 0};
            for (int v = y0; v < y1; ++v)
                for (int u = x0; u < x1; ++u) {
                    const Rgba& q = c.at(u, v);
                    sum = {sum.r + q.r, sum.g + q.g, sum.b + q.b, sum.a + q.a};
                }
            const float n = float((x1 - x0) * (y1 - y0));
            out.at(x, y) = {sum.r / n, sum.g / n, sum.b / n, 1};
        }
    }
    return out;
}

// A night panorama 1280 wide (scroll code 1): the sky, the hills and a row of lanterns,
// the last one red at the right edge.
Canvas panorama() {
    const int w = 1280;
    Canvas c(w, H, rgb(0, 0, 0));
    c.verticalGradient(0, H, rgb(10, 14, 46), rgb(90, 52, 100));
    Random r(23);
    for (int i = 0; i < 340; ++i)
        c.ellipse(r.unit() * w, r.unit() * 400, 1.2f, 1.2f, rgb(255, 255, 230, 0.5f + r.unit() * 0.5f));
    c.polygon({{0, 470}, {300, 420}, {640, 460}, {980, 410}, {1280, 450}, {1280, 600}, {0, 600}}, rgb(20, 18, 40));
    for (int x = 80; x < w - 100; x += 160) {
        c.rect(x - 2, 380, x + 2, 470, rgb(40, 34, 60));
        c.ellipse(float(x), 372, 14, 18, rgb(255, 200, 110), 3);
    }
    c.rect(w - 120, 300, w, 600, rgb(200, 30, 40)); // the right edge
    return c;
}

// A tall picture 1200 high (scroll code 3): the sky above, a tree, the ground at the bottom.
Canvas tallTree() {
    const int h = 1200;
    Canvas c(W, h, rgb(0, 0, 0));
    c.verticalGradient(0, 800, rgb(40, 90, 190), rgb(200, 230, 255));
    c.verticalGradient(800, h, rgb(90, 160, 80), rgb(30, 80, 40));
    c.rect(380, 300, 420, 900, rgb(110, 72, 40));
    for (int k = 0; k < 6; ++k)
        c.ellipse(400 + (k % 2 ? 70 : -70), 200 + k * 90, 140, 80, rgb(50, 120 + k * 10, 60));
    c.rect(0, 0, W, 40, rgb(250, 250, 250)); // a white band at the top
    return c;
}

// Seven-segment digits in a 20 x 32 cell: the completion strip's "na_0N" pictures.
void digit(Canvas& c, int left, int d, const Rgba& ink) {
    static const int segments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
    const int s = segments[d];
    const int x0 = left + 3, x1 = left + 17, y0 = 2, y1 = 15, y2 = 29;
    if (s & 0x01) c.rect(x0, y0, x1, y0 + 3, ink);
    if (s & 0x02) c.rect(x1 - 3, y0, x1, y1, ink);
    if (s & 0x04) c.rect(x1 - 3, y1, x1, y2, ink);
    if (s & 0x08) c.rect(x0, y2 - 3, x1, y2, ink);
    if (s & 0x10) c.rect(x0, y1, x0 + 3, y2, ink);
    if (s & 0x20) c.rect(x0, y0, x0 + 3, y1, ink);
    if (s & 0x40) c.rect(x0, y1 - 1, x1, y1 + 2, ink);
}

Canvas digitPicture(int d) {
    Canvas c(20, 32);
    digit(c, 0, d, rgb(255, 230, 140));
    return c;
}

// The gallery's page number: a plate with two digits.
Canvas pageNumber(int page) {
    Canvas c(60, 36, rgb(30, 24, 60, 0.85f));
    digit(c, 10, page / 10, rgb(200, 220, 255));
    digit(c, 30, page % 10, rgb(200, 220, 255));
    return c;
}

// The thumbnail of a picture not seen yet.
Canvas unseenThumbnail() {
    Canvas c(100, 75, rgb(40, 36, 60));
    c.roundRing(4, 4, 96, 71, 8, 2, rgb(120, 110, 160));
    c.ellipse(50, 30, 10, 10, rgb(120, 110, 160));
    c.rect(47, 44, 53, 50, rgb(120, 110, 160));
    return c;
}

// The credits: 800 x 2400, black, lines of "text" as light bars on the left, headings in
// gold; a cyan marker line across rows 880-899 for the checks.
Canvas credits() {
    const int h = 2400;
    Canvas c(W, h, rgb(0, 0, 0));
    Random r(31);
    for (int y = 640; y < h - 640; y += 44) {
        const bool heading = (y / 44) % 6 == 0;
        const int len = heading ? 180 : 80 + r.range(0, 140);
        c.roundRect(60, float(y), float(60 + len), float(y + (heading ? 18 : 12)), 4,
                    heading ? rgb(255, 210, 110) : rgb(220, 220, 240));
    }
    c.rect(0, 880, W, 900, rgb(40, 230, 240));
    return c;
}

// The last picture of the roll and the logo.
Canvas theEnd() {
    Canvas c(W, H, rgb(0, 0, 0));
    c.verticalGradient(0, H, rgb(20, 16, 40), rgb(60, 30, 70));
    c.ellipse(400, 300, 160, 160, rgb(255, 240, 200, 0.2f), 80);
    c.roundRect(250, 270, 550, 330, 16, rgb(255, 240, 200));
    return c;
}

Canvas logo() {
    Canvas c(W, H, rgb(250, 248, 240));
    std::vector<std::pair<float, float>> star;
    for (int k = 0; k < 10; ++k) {
        const float a = float(k) * 3.14159265f / 5 - 3.14159265f / 2, rr = k % 2 ? 60 : 150;
        star.emplace_back(400 + rr * std::cos(a), 300 + rr * std::sin(a));
    }
    c.polygon(star, rgb(240, 180, 40));
    return c;
}

// The gallery's pictures, thumbnails, digits and page number; the ending roll's credits,
// side pictures, end picture and logo.
void galleryAndEnding(const fs::path& game) {
    const Canvas wide = panorama();
    const Canvas tall = tallTree();
    writePng(game / "cg/ev_wide.png", wide, false);
    writePng(game / "cg/ev_tall.png", tall, false);
    writePng(game / "cg/mode/bg_night.png", reduced(nightSky(), 100, 75), false);
    writePng(game / "cg/mode/bg_garden.png", reduced(garden(), 100, 75), false);
    writePng(game / "cg/mode/bg_room.png", reduced(room(), 100, 75), false);
    writePng(game / "cg/mode/ev_wide.png", reduced(wide, 100, 75), false);
    writePng(game / "cg/mode/ev_tall.png", reduced(tall, 100, 75), false);
    writePng(game / "data/サムネール未表示.png", unseenThumbnail(), false);
    for (int d = 0; d < 10; ++d)
        writePng(game / ("cg/mode/na_0" + std::to_string(d) + ".png"), digitPicture(d));
    writePng(game / "cg/mode/CG_number01.png", reduced(pageNumber(1), 40, 24), false);
    Canvas back(W, H, rgb(0, 0, 0));
    back.verticalGradient(0, H, rgb(24, 20, 48), rgb(56, 36, 72));
    back.roundRing(110, 70, 690, 440, 12, 3, rgb(200, 190, 240));
    writePng(game / "cg/gallery_bg.png", back, false);
    writePng(game / "cg/btn_leave.png", buttonStrip(120, 50, {Look::Normal, Look::Hover, Look::Pressed}, moonIcon));
    writePng(game / "cg/credits.png", credits(), false);
    writePng(game / "cg/side_night.png", reduced(nightSky(), 300, 225), false);
    writePng(game / "cg/side_garden.png", reduced(garden(), 300, 225), false);
    writePng(game / "cg/side_wide.png", reduced(wide, 300, 141), false);
    writePng(game / "cg/the_end.png", theEnd(), false);
    writePng(game / "cg/logo.png", logo(), false);
}

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: genpics GAME_DIR PAK_DIR\n");
        return 2;
    }
    const fs::path game = argv[1], pak = argv[2];
    try {
        writePng(game / "cg/bg_night.png", nightSky(), false);
        writePng(game / "cg/bg_garden.png", garden(), false);
        writeBmp24(pak / "cg/bg_room.bmp", room());

        writePng(game / "cg/xue/body.png", xueBody());
        writePng(game / "cg/xue/normal.png", xueFace(false, false));
        writePng(game / "cg/xue/smile.png", xueFace(true, false));
        writePng(game / "cg/xue/sad.png", xueFace(false, true));
        writePng(game / "cg/xue/ribbon.png", xueRibbon());
        writePng(pak / "cg/cheng_normal.png", cheng(false));
        writePng(pak / "cg/cheng_smile.png", cheng(true));
        writePng(game / "cg/xue_face.png", xueFacePortrait(false));
        writePng(game / "cg/xue_facesmile.png", xueFacePortrait(true));

        writePng(game / "cg/rain.png", rain());
        writePng(game / "cg/lantern.png", lantern());
        for (int f = 1; f <= TitleFrames; ++f) {
            char name[32];
            std::snprintf(name, sizeof name, "cg/title%03d.png", f);
            writePng(game / name, titleFrame(f), false);
        }
        writePng(game / "cg/clouds.png", clouds());

        writePng(game / "data/frame.png", boxFrame(760, 170, rgb(16, 20, 56, 0.78f), rgb(210, 200, 255)));
        writePng(game / "data/plate.png", boxFrame(600, 90, rgb(24, 30, 70, 0.85f), rgb(255, 230, 170)));
        writePng(game / "data/glossary.png", boxFrame(600, 300, rgb(40, 24, 60, 0.9f), rgb(255, 220, 160)));
        writePng(game / "data/blink1.png", cursorStrip(8, 24, false));
        writePng(game / "data/blink2.png", cursorStrip(8, 24, true));
        writePng(game / "data/skip.png", skipMark());
        choiceButtons(game / "data");
        pictureButtons(game / "cg", game / "data");
        writePng(game / "data/selcursor.png", cursorStrip(8, 24, false));

        writePng(game / "view1.png", viewBar(true));
        writePng(game / "view2.png", viewBar(false));
        writePng(game / "view3.png", viewShade());

        galleryAndEnding(game);
        writeGreyBmp(game / "data/star.bmp", W, H, starRule);
        Random noise(5);
        writeGreyBmp(pak / "data/noize.bmp", W, H, [&](int, int) { return static_cast<uint8_t>(noise.next()); });
    } catch (const std::exception& e) {
        std::fprintf(stderr, "genpics: %s\n", e.what());
        return 1;
    }
    return 0;
}
