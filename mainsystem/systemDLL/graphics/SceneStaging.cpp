/*
 * Reads the attributes of the picture tags into request structures and applies requests to the
 * staged scene. The two steps are separate: the read functions need the tag text and the script
 * variables, while the stage functions see only the finished request. Staging changes records and
 * their dirty flags but loads no picture. Most of the rules are in stageBustup, which has to pick
 * one of a few slots while keeping a character to one slot and a position to one character.
 */
#include "graphics/SceneStaging.h"

#include "script/Attributes.h"

namespace graphics {

namespace {

using textrules::equalsNoCase;

constexpr std::string_view DefaultPosition = "default";

int32_t number(std::string_view tagText, std::string_view name, script::Variables& variables,
               int32_t otherwise) {
    const ScanString value = script::runtimeAttribute(tagText, name, variables);
    // The default applies to an empty value only; a written 0 is kept, so zoom="0" gives 0 and not
    // 100.
    return value.empty() ? otherwise : value.toNumber();
}

PictureAttributes readPicture(std::string_view tagText, script::Variables& variables) {
    PictureAttributes p;
    p.x = number(tagText, "x", variables, 0);
    p.y = number(tagText, "y", variables, 0);
    p.zoom = number(tagText, "zoom", variables, 100);
    p.zoomType = number(tagText, "zoomtype", variables, 0);
    p.shade = number(tagText, "shade", variables, 0);
    // Unlike a mode, this flag does not accept "TRUE"; anything but "ON" leaves the picture
    // unmirrored.
    p.reverse = equalsNoCase(script::runtimeAttribute(tagText, "reverse", variables), "ON");
    return p;
}

// Sets only what the picture tags have in common. The name, the opacity and the dirty flag are
// left to the caller.
void assignPicture(PictureRecord& r, const PictureAttributes& p) {
    r.x = p.x;
    r.y = p.y;
    r.zoom = p.zoom;
    r.zoomType = p.zoomType;
    r.shade = p.shade;
    r.reverse = p.reverse;
}

} // namespace

bool modeShows(std::string_view mode) {
    return equalsNoCase(mode, "ON") || equalsNoCase(mode, "TRUE");
}

bool modeRemoves(std::string_view mode) {
    return equalsNoCase(mode, "OFF") || equalsNoCase(mode, "FALSE");
}

BackgroundRequest readBackgroundAttributes(std::string_view tagText, script::Variables& variables) {
    BackgroundRequest r;
    r.src = script::runtimeAttribute(tagText, "src", variables);
    r.picture = readPicture(tagText, variables);
    return r;
}

BustupRequest readBustupAttributes(std::string_view tagText, script::Variables& variables) {
    BustupRequest r;
    r.name = script::runtimeAttribute(tagText, "name", variables);
    r.body = script::runtimeAttribute(tagText, "body", variables);
    r.face = script::runtimeAttribute(tagText, "face", variables);
    r.front = script::runtimeAttribute(tagText, "front", variables);
    r.mode = script::runtimeAttribute(tagText, "mode", variables, "ON");
    r.align = script::runtimeAttribute(tagText, "align", variables, DefaultPosition);
    r.picture = readPicture(tagText, variables);
    // "effect" is read and has no effect.
    (void)script::runtimeAttribute(tagText, "effect", variables);
    return r;
}

LayerRequest readLayerAttributes(std::string_view tagText, script::Variables& variables) {
    LayerRequest r;
    r.num = number(tagText, "num", variables, 1);
    r.src = script::runtimeAttribute(tagText, "src", variables);
    r.mode = script::runtimeAttribute(tagText, "mode", variables, "ON");
    r.opacity = number(tagText, "transparent", variables, 100);
    r.picture = readPicture(tagText, variables);
    return r;
}

FaceRequest readFaceAttributes(std::string_view tagText, script::Variables& variables) {
    FaceRequest r;
    r.name = script::runtimeAttribute(tagText, "name", variables);
    r.face = script::runtimeAttribute(tagText, "face", variables);
    r.mode = script::runtimeAttribute(tagText, "mode", variables, "ON");
    r.align = script::runtimeAttribute(tagText, "align", variables, DefaultPosition);
    r.picture = readPicture(tagText, variables);
    return r;
}

void stageBackground(StagedScene& scene, const BackgroundRequest& request) {
    PictureRecord& b = scene.background;
    b.name = request.src;
    assignPicture(b, request.picture);
    b.dirty = true;
}

bool stageLayer(StagedScene& scene, const LayerRequest& request) {
    // Checked before the cast below, which would turn a negative number into a huge index.
    if (request.num < 0 || request.num >= PictureLayers)
        return false;
    PictureRecord& r = scene.layers[static_cast<size_t>(request.num)];
    if (!modeShows(request.mode)) {
        r.name.clear();
        return true;
    }
    r.name = request.src;
    r.opacity = request.opacity;
    assignPicture(r, request.picture);
    r.dirty = true;
    return true;
}

int stageBustup(StagedScene& scene, PositionTable& positions, const BustupRequest& request) {
    // The default position has no entry looked up in the table. For any other name, lookupOrAdd
    // supplies the offset used at the end.
    const bool atDefault = equalsNoCase(request.align, DefaultPosition);
    AlignEntry offset;
    if (!atDefault)
        offset = positions.lookupOrAdd(request.align);
    // A picture is pre-composed only when the body is empty and a position is named. An empty body
    // at the default position still counts as composed.
    const bool composed = !(request.body.empty() && !atDefault);
    const bool shows = modeShows(request.mode);

    // The loop runs through every slot even after a choice, since the character's own slot or
    // another holder of the position may come later. Example: A stands left in slot 0, B right in
    // slot 1, and B is asked to go left. Slot 0 is cleared and chosen for the moment, then slot 1
    // matches by name and wins, so B keeps slot 1 and slot 0 is free.
    int chosen = -1;
    for (int i = 0; i < BustupSlots; ++i) {
        BustupSlot& s = scene.bustups[static_cast<size_t>(i)];
        if (equalsNoCase(s.name, request.name)) {
            chosen = i; // the character's own slot wins over an earlier choice
        } else if (!s.positionName.empty() && equalsNoCase(s.positionName, request.align)) {
            // Someone else stands there: they make way.
            s.clearStaged();
            if (shows && chosen < 0)
                chosen = i;
        } else if (s.name.empty() && chosen < 0) {
            chosen = i;
        }
    }
    if (chosen < 0)
        return -1;
    BustupSlot& s = scene.bustups[static_cast<size_t>(chosen)];
    if (!shows) {
        // Clearing leaves the slot dirty with its screen id intact, so the next apply can still
        // find the layer to take away.
        s.clearStaged();
        return chosen;
    }
    s.name = request.name;
    s.body = composed ? request.body : ScanString();
    s.face = request.face;
    s.front = request.front;
    s.mode = request.mode;
    s.positionName = request.align;
    s.composed = composed;
    s.present = true;
    s.dirty = true;
    s.zoom = request.picture.zoom;
    s.zoomType = request.picture.zoomType;
    s.shade = request.picture.shade;
    s.reverse = request.picture.reverse;
    // A named position adds its offset to the request: offset 200 and x = 15 give 215. At the
    // default position the slot keeps the x and y it had, which are 0 if it was just cleared.
    if (!atDefault) {
        s.x = offset.x + request.picture.x;
        s.y = offset.y + request.picture.y;
    }
    return chosen;
}

} // namespace graphics
