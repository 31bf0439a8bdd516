/*
 * Builds the pictures that staged records and slots hold, and works out where each one goes on the
 * screen. The builders load files through loadScenePicture, draw a character's parts together,
 * zoom, and blur last, so the blur radius counts pixels of the final size. A failed load shows up
 * as an empty picture rather than as an error, and the later steps test for that. bustupPlacement
 * reads the size of the built picture, so it has to run after buildBustup. stagedPictureNames
 * repeats the builders' naming choices without loading, so a change to one has to be carried to
 * the other.
 */
#include "graphics/ScenePictures.h"

#include "graphics/PixelOps.h"
#include "graphics/Resample.h"
#include "graphics/SceneStaging.h"
#include "graphics/SeenPictures.h"
#include "resource/ResourceLookup.h"
#include "resource/image/PictureLoader.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace graphics {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}

bool paletted(const Picture& picture) {
    return picture.bits() == 1 || picture.bits() == 4 || picture.bits() == 8;
}

// The colours of a palette picture (1, 4 or 8 bits) as a 24-bit picture. Zooming and
// softening work on colours: interpolating or averaging palette indices would give
// colours the picture never had.
bool expandPalette(const Picture& from, Picture& to) {
    const int bits = from.bits();
    if (!paletted(from) || !to.create(from.width(), from.height(), 24))
        return false;
    const RgbQuad* palette = from.palette();
    // Keeps one palette index once it has been shifted down to the low bits: 15 for a 4-bit
    // picture, 255 for an 8-bit one.
    const unsigned indexMask = (1u << bits) - 1;
    for (int32_t y = 0; y < from.height(); ++y) {
        const uint8_t* in = from.row(y);
        uint8_t* out = to.row(y);
        for (int32_t x = 0; x < from.width(); ++x, out += 3) {
            // The leftmost pixel sits in the highest bits of a byte. With 4 bits, x = 2 gives bit
            // 8, so byte 1 and shift 4, the high half; x = 3 gives bit 12, byte 1 and shift 0, the
            // low half. The 64-bit product keeps a wide row from overflowing.
            const int64_t bit = int64_t{x} * bits;
            const unsigned shift = static_cast<unsigned>(8 - bits - bit % 8);
            const RgbQuad& c = palette[in[bit >> 3] >> shift & indexMask];
            out[0] = c.blue;
            out[1] = c.green;
            out[2] = c.red;
        }
    }
    return true;
}

// The zoomed copy of a decoded picture: width and height zoomed (each at most its limit),
// the mask with it. Target row 0 is row rowOffset of the zoomed picture. A palette
// picture is zoomed as its colours, into a 24-bit picture.
void zoomInto(MaskedPicture& to, const MaskedPicture& from, int32_t zoom, int32_t zoomType,
              int32_t widthLimit, int32_t heightLimit, int32_t rowOffset = 0) {
    to.release();
    if (from.empty())
        return;
    // Declared outside the branch because colours may point at it until the resampling is done.
    Picture expanded;
    const Picture* colours = &from;
    if (paletted(from)) {
        if (!expandPalette(from, expanded))
            return;
        colours = &expanded;
    }
    const int32_t w = zoomedSide(from.width(), zoom, widthLimit);
    const int32_t h = zoomedSide(from.height(), zoom, heightLimit);
    if (!to.create(w, h, colours->bits()))
        return;
    resample(*colours, to, zoom, zoomType, rowOffset);
    // The mask goes through the same zoom, type and row offset as the colours, or the two would no
    // longer line up.
    if (from.hasMask() && to.mask().create(w, h, 8))
        resample(from.mask(), to.mask(), zoom, zoomType, rowOffset);
}

// The box blur; a palette picture becomes 24-bit first (its mask stays as it is).
void soften(MaskedPicture& picture, int32_t radius, const PictureSource& source) {
    if (radius <= 0 || !source.shade || picture.empty())
        return;
    if (paletted(picture)) {
        Picture expanded;
        if (!expandPalette(picture, expanded) ||
            !picture.create(expanded.width(), expanded.height(), 24))
            return;
        // Both pictures now have the same width, height and depth, so their rows are laid out
        // alike and one copy carries them all.
        std::memcpy(picture.pixels(), expanded.pixels(), expanded.imageBytes());
    }
    boxBlur(picture, radius);
    if (Picture* mask = usableMask(picture))
        boxBlur(*mask, radius);
}

void fillScreen(MaskedPicture& picture, const PictureSource& source, uint32_t colour) {
    picture.release();
    if (picture.create(source.screenWidth, source.screenHeight, 24))
        picture.fill(colour);
}

// Draws folder + name + ".*" over the picture at (0, 0), through its mask.
void drawPart(MaskedPicture& onto, const PictureSource& source, std::string_view name, bool mirror) {
    MaskedPicture part;
    // A part is optional: when it does not load, the picture underneath stays as it was.
    if (!loadScenePicture(part, source, name, mirror, false) || part.empty())
        return;
    drawOver(part, onto, 0, 0, 0, 0, part.width(), part.height(), ColourKey::none(), 100);
}

// Positions far beyond any screen are all the same to the player; keeping them within
// 2^24 keeps every sum the compositor forms with them (right = left + width) in range.
int32_t onScreenScale(int64_t v) {
    constexpr int64_t limit = int64_t{1} << 24;
    return static_cast<int32_t>(std::clamp(v, -limit, limit));
}

ScanString inFolder(std::string_view character, std::string_view part) {
    ScanString name(character);
    name.append('\\');
    name.append(part);
    return name;
}

} // namespace

ScanString precomposedName(std::string_view character, std::string_view face) {
    ScanString name(character);
    name.append('_');
    name.append(face);
    return name;
}

bool colourName(std::string_view name, uint32_t& colour) {
    if (name.empty() || name.front() != '#')
        return false;
    uint32_t rgb = 0;
    // Exactly six digits are taken; missing ones count as 0 and further ones are ignored, so "#F"
    // reads as F00000.
    for (size_t i = 1; i <= 6; ++i)
        rgb = rgb << 4 | static_cast<uint32_t>(i < name.size() ? hexDigit(name[i]) : 0);
    const uint32_t red = rgb >> 16 & 0xFF;
    const uint32_t green = rgb >> 8 & 0xFF;
    const uint32_t blue = rgb & 0xFF;
    // The text has red first, the result has it in the low byte: "#FF8000" becomes 0x0080FF.
    colour = red | green << 8 | blue << 16;
    return true;
}

bool loadScenePicture(MaskedPicture& picture, const PictureSource& source, std::string_view name,
                      bool mirror, bool extraCg) {
    // Emptied before the open, so a caller that ignores the result still finds an empty picture
    // after a failure.
    picture.release();
    resource::ResourceStream stream;
    if (!resource::openPicture(stream, source.folder, name, extraCg))
        return false;
    // Recorded once a file has opened, and under the plain name even when the extra-CG variant was
    // asked for.
    if (source.seen)
        source.seen->recordLoadName(resource::compose(source.folder, name));
    resource::image::decodePicture(stream, picture, mirror);
    // True means that a file opened, not that it decoded; callers test empty() for the picture
    // itself.
    return true;
}

void buildPictureRecord(PictureRecord& record, const PictureSource& source, bool background) {
    MaskedPicture& picture = record.picture;
    picture.release();
    uint32_t colour = 0;
    // A colour fills the whole screen at once; zoom, mirror and shade play no part in it.
    if (colourName(record.name, colour)) {
        fillScreen(picture, source, colour);
        return;
    }
    if (record.name.empty()) {
        if (background)
            fillScreen(picture, source, 0);
        return;
    }
    // At 100 the file decodes straight into the record. Other zooms need a separate source,
    // because zoomInto releases its target before it reads.
    if (record.zoom == 100) {
        loadScenePicture(picture, source, record.name, record.reverse, source.extraCg);
    } else {
        MaskedPicture decoded;
        if (loadScenePicture(decoded, source, record.name, record.reverse, source.extraCg))
            zoomInto(picture, decoded, record.zoom, record.zoomType, source.screenWidth,
                     source.screenHeight);
    }
    // One test covers a file that did not open, a decode that gave nothing and a zoom that could
    // not create its target.
    if (picture.empty()) {
        if (background)
            fillScreen(picture, source, 0);
        return;
    }
    soften(picture, record.shade, source);
}

LayerPosition pictureRecordPlacement(const PictureRecord& record, bool background) {
    // The two kinds differ below 100: at zoom 50 a layer keeps its x and y, while a background
    // goes to (0, 0).
    const bool moved = background ? record.zoom == 100 : record.zoom <= 100;
    return moved ? LayerPosition{onScreenScale(record.x), onScreenScale(record.y)} : LayerPosition{};
}

void buildBustup(BustupSlot& slot, const PictureSource& source) {
    MaskedPicture& picture = slot.picture;
    picture.release();
    MaskedPicture composed;
    if (slot.composed) {
        MaskedPicture base;
        // The body is the canvas for the other parts. If it does not load, face and front are
        // skipped and the slot stays empty.
        loadScenePicture(base, source, inFolder(slot.name, slot.body), slot.reverse, false);
        if (!slot.face.empty() && !base.empty())
            drawPart(base, source, inFolder(slot.name, slot.face), slot.reverse);
        copyMaskedPicture(base, composed);
    } else {
        loadScenePicture(composed, source, precomposedName(slot.name, slot.face), slot.reverse, false);
    }
    // The front is drawn last, over the face. It applies to a pre-composed picture too, and still
    // comes from the character's folder.
    if (!slot.front.empty() && !composed.empty())
        drawPart(composed, source, inFolder(slot.name, slot.front), slot.reverse);
    if (composed.empty())
        return;
    if (slot.zoom == 100) {
        copyMaskedPicture(composed, picture);
    } else {
        // A zoomed composed picture is never placed above the screen, so a negative y is met by
        // skipping rows instead: y = -40 at zoom 150 starts at zoomed row 60.
        const int32_t rowOffset =
            slot.composed && slot.y < 0 ? static_cast<int32_t>(int64_t{-slot.y} * slot.zoom / 100) : 0;
        // The width is left unlimited because bustupPlacement centres the picture by its full
        // width; a cropped one would stand off centre.
        zoomInto(picture, composed, slot.zoom, slot.zoomType, INT32_MAX, source.screenHeight,
                 rowOffset);
    }
    soften(picture, slot.shade, source);
}

LayerPosition bustupPlacement(const BustupSlot& slot, int32_t screenHeight) {
    const int64_t w = slot.picture.width();
    const int64_t h = slot.picture.height();
    const int64_t x = slot.x;
    const int64_t y = slot.y;
    int64_t top;
    // Composed pictures are placed from the top edge, pre-composed ones from the bottom. With a
    // screen height of 600, h = 500 and y = 20, a pre-composed picture gets top 120 at zoom 100
    // and 80 otherwise.
    if (slot.composed)
        top = slot.zoom == 100 ? y : std::max<int64_t>(y, 0);
    else
        top = slot.zoom == 100 ? screenHeight - h + y : screenHeight - h - y;
    return LayerPosition{onScreenScale(x - w / 2), onScreenScale(top)};
}

void buildFace(FaceSlot& slot, const PictureSource& source) {
    // The load releases the old picture first and soften passes over an empty one, so a missing
    // file needs no test here.
    loadScenePicture(slot.picture, source, precomposedName(slot.name, slot.face), slot.reverse, false);
    soften(slot.picture, slot.shade, source);
}

std::vector<ScanString> stagedPictureNames(const StagedScene& scene) {
    std::vector<ScanString> names;
    auto add = [&](std::string_view name) {
        uint32_t colour = 0;
        if (!name.empty() && !colourName(name, colour))
            names.emplace_back(name);
    };
    add(scene.background.name);
    for (const BustupSlot& s : scene.bustups) {
        // A slot counts only when it is occupied and its mode shows.
        if (!s.present || !modeShows(s.mode))
            continue;
        if (s.composed) {
            add(inFolder(s.name, s.body));
            if (!s.face.empty())
                add(inFolder(s.name, s.face));
        } else {
            add(precomposedName(s.name, s.face));
        }
        if (!s.front.empty())
            add(inFolder(s.name, s.front));
    }
    // Stops before the last layer, which is kept but never shown.
    for (int n = 0; n < PictureLayers - 1; ++n)
        add(scene.layers[static_cast<size_t>(n)].name);
    return names;
}

void recordStagedPicturesSeen(const StagedScene& scene, const PictureSource& source) {
    if (!source.seen)
        return;
    // The same compose call as in loadScenePicture, so both ways of recording produce the same
    // name for a picture.
    for (const ScanString& name : stagedPictureNames(scene))
        source.seen->recordLoadName(resource::compose(source.folder, name));
}

} // namespace graphics
