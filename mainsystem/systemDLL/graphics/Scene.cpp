/*
 * Keeps the Screen's layers in step with the staged scene. Each record holds its staged fields,
 * the picture built from them, the number of its layer (-1 for none) and a dirty flag. applyScene
 * walks the records and rebuilds dirty ones: drop the layer, build the picture, add a new layer,
 * clear the flag. placeFace does the same at once for a single face. A layer is handed the address
 * of the record's own picture, so the layer has to go before that picture is rebuilt or released.
 */
#include "graphics/Scene.h"

#include "base/Report.h"
#include "frame/OCGame.h"
#include "frame/Settings.h"
#include "graphics/GraphicsState.h"
#include "graphics/ScenePictures.h"
#include "graphics/Transition.h"

#include <array>
#include <string>

namespace graphics {

namespace {

constexpr int32_t CursorLayers[] = {268, 269};
constexpr int32_t FirstBustupId = 2;
constexpr int32_t LastBustupId = 6;
constexpr int32_t FaceIds[] = {60, 70, 80, 90, 100};

int32_t faceId(size_t slot) { return FaceIds[slot]; }

// A negative number means no layer, so a second call does nothing. The caller's number becomes -1,
// so whoever wants to reuse it must copy it first.
void dropLayer(Screen& screen, int32_t& screenId) {
    if (screenId >= 0) {
        screen.hideLayer(screenId);
        screen.removeLayer(screenId);
    }
    screenId = -1;
}

// Shows the record's picture as layer id at the position; an empty picture gets no layer.
void showPicture(Screen& screen, MaskedPicture& picture, int32_t id, int32_t& screenId,
                 LayerPosition at, int32_t opacity) {
    // Reset before the empty test, so that a record whose picture is empty ends up marked as
    // having no layer.
    screenId = -1;
    if (picture.empty())
        return;
    screen.addLayer(id, &picture);
    screen.setOpacity(id, opacity);
    screen.moveLayer(id, at.left, at.top);
    screen.showLayer(id);
    screenId = id;
}

// Clearing dirty at the end makes repeated calls cheap. The background is always shown at opacity
// 100, whatever its record says; other records use their own opacity.
void rebuildPictureRecord(Screen& screen, PictureRecord& record, int32_t id, bool background,
                          const PictureSource& source) {
    if (!record.dirty)
        return;
    dropLayer(screen, record.screenId);
    // Nothing draws the old picture once its layer is gone.
    buildPictureRecord(record, source, background);
    showPicture(screen, record.picture, id, record.screenId,
                pictureRecordPlacement(record, background), background ? 100 : record.opacity);
    record.dirty = false;
}

// Serves bust-up and face slots alike. The layer goes first because it points at the picture
// released next.
template <typename Slot>
void emptySlot(Screen& screen, Slot& slot) {
    dropLayer(screen, slot.screenId);
    slot.picture.release();
    slot.clearStaged();
}

// Slots that are gone are emptied and the present ones after them move down, in order,
// to be rebuilt in their new place.
template <typename Slot, size_t N>
void packSlots(Screen& screen, std::array<Slot, N>& slots) {
    // Example: with slots A, gone, C, slot 0 stays as it is and to becomes 1; slot 1 is emptied
    // and to stays 1; then C is taken from slot 2 into slot 1, marked dirty, and slot 2 is
    // emptied. Since to never passes from, a target is always a slot already dealt with.
    size_t to = 0;
    for (size_t from = 0; from < N; ++from) {
        Slot& s = slots[from];
        if (!s.present || modeRemoves(s.mode)) {
            emptySlot(screen, s);
            continue;
        }
        if (from != to) {
            Slot& target = slots[to];
            emptySlot(screen, target);
            // With this layer gone both slots hold -1, so the moved slot gets a newly chosen layer
            // number when it is rebuilt.
            dropLayer(screen, s.screenId);
            target.takeStaged(s);
            target.dirty = true;
            emptySlot(screen, s);
        }
        ++to;
    }
}

// Takes the first number in list order that has no layer on the Screen: with 2 and 4 in use out of
// 2 to 6, the answer is 3. When all are in use it is -1.
template <typename Ids>
int32_t lowestFreeId(Screen& screen, const Ids& ids) {
    for (const int32_t id : ids)
        if (!screen.findLayer(id))
            return id;
    return -1;
}

std::array<int32_t, LastBustupId - FirstBustupId + 1> bustupIds() {
    std::array<int32_t, LastBustupId - FirstBustupId + 1> ids{};
    for (size_t i = 0; i < ids.size(); ++i)
        ids[i] = FirstBustupId + static_cast<int32_t>(i);
    return ids;
}

// Both spaces are written even when a part is empty.
std::string joinedNames(const BustupSlot& slot) {
    std::string text(slot.name.view());
    text += ' ';
    text += slot.body.view();
    text += ' ';
    text += slot.face.view();
    return text;
}

// Sends one event for each slot, with empty text where no layer is visible, so a listener also
// learns which slots are vacant.
void reportBustups(Screen& screen, const StagedScene& scene) {
    if (!report::active())
        return;
    for (size_t i = 0; i < scene.bustups.size(); ++i) {
        const BustupSlot& s = scene.bustups[i];
        const ScreenLayer* layer = s.screenId >= 0 ? screen.findLayer(s.screenId) : nullptr;
        const bool shown = layer && layer->visible;
        report::emit("bustup", {std::to_string(i), shown ? joinedNames(s) : std::string()});
    }
}

void applyBustups(Screen& screen, StagedScene& scene, const PictureSource& source) {
    packSlots(screen, scene.bustups);
    for (BustupSlot& s : scene.bustups) {
        if (!s.present || !modeShows(s.mode) || !s.dirty)
            continue;
        // Copied because dropLayer resets it. A slot rebuilt in place thus keeps its layer number;
        // only a slot without one searches for a free number.
        int32_t id = s.screenId;
        dropLayer(screen, s.screenId);
        if (id < 0)
            id = lowestFreeId(screen, bustupIds());
        // The slot stays dirty, so the next apply tries again.
        if (id < 0)
            continue; // every id taken: the character is not loaded
        buildBustup(s, source);
        showPicture(screen, s.picture, id, s.screenId, bustupPlacement(s, source.screenHeight), 100);
        s.dirty = false;
    }
    reportBustups(screen, scene);
}

void applyPictureLayers(Screen& screen, StagedScene& scene, const PictureSource& source) {
    bool changed = false;
    for (int n = 0; n < PictureLayers; ++n) {
        PictureRecord& r = scene.layers[static_cast<size_t>(n)];
        const int32_t id = pictureLayerId(n);
        if (r.name.empty()) {
            // Has to be read before dropLayer sets the number to -1, otherwise the removal would
            // go unreported.
            changed = changed || r.screenId >= 0;
            dropLayer(screen, r.screenId);
            r.picture.release();
            r.dirty = false;
            continue;
        }
        if (id < 0 || !r.dirty)
            continue; // layer 5 is kept, never shown
        changed = true;
        rebuildPictureRecord(screen, r, id, false, source);
    }
    // One event for the whole pass, sent if any layer was rebuilt or removed; it carries the names
    // of the first three only.
    if (changed)
        report::emit("glass", {scene.layers[0].name.view(), scene.layers[1].name.view(),
                               scene.layers[2].name.view()});
}

void applyFaces(OCGame& game, Screen& screen, StagedScene& scene, const PictureSource& source) {
    packSlots(screen, scene.faces);
    for (FaceSlot& s : scene.faces) {
        if (!s.present || modeRemoves(s.mode) || !s.dirty)
            continue;
        int32_t id = s.screenId;
        dropLayer(screen, s.screenId);
        if (id < 0)
            id = lowestFreeId(screen, FaceIds);
        if (id < 0)
            continue;
        buildFace(s, source);
        showPicture(screen, s.picture, id, s.screenId, LayerPosition{s.x, s.y}, 100);
        s.dirty = false;
        // The message box is brought up only if the face really got a layer; an empty picture
        // leaves it alone.
        if (s.screenId >= 0)
            callHook(game.hooks.text.showMessageBox, s.box);
    }
}

} // namespace

bool skipping(OCGame& game) { return game.holdSkip != 0; }

bool skippingWithoutDrawing(OCGame& game) {
    return game.holdSkip != 0 && game.skipIndicatorShown != 0;
}

PictureSource scenePictureSource(OCGame& game) {
    PictureSource s;
    s.folder = game.pictureFolder.view();
    s.screenWidth = game.screenWidth;
    s.screenHeight = game.screenHeight;
    s.extraCg = playerSettings().ExtraCG != 0;
    // Shading needs the setting at 0 and no skip: with the setting at 0 and holdSkip at 1 this is
    // false.
    s.shade = playerSettings().shading == 0 && !skipping(game);
    s.seen = &graphicsState(game).scene.seen;
    return s;
}

void applyScene(OCGame& game) {
    GraphicsState& g = graphicsState(game);
    Screen& screen = g.screen;
    StagedScene& scene = g.scene.staged;
    // The exchange reads and resets the flag in one step, so a request is carried out once, and
    // one that arrives later waits for the next apply.
    if (g.scene.clearRequested.exchange(false))
        clearScene(game);
    const PictureSource source = scenePictureSource(game);

    // Visibility is noted before the cursors are hidden, because the hook below is told whether
    // either of them was showing.
    bool cursorsVisible = false;
    for (const int32_t id : CursorLayers) {
        if (const ScreenLayer* l = screen.findLayer(id))
            cursorsVisible = cursorsVisible || l->visible;
        screen.hideLayer(id);
    }
    screen.clearTicker(ticker::ChoiceButtons);

    // Tested here as well as in rebuildPictureRecord, so that the event goes out only when the
    // background was rebuilt.
    if (scene.background.dirty) {
        rebuildPictureRecord(screen, scene.background, 0, true, source);
        report::emit("bg", {scene.background.name.view()});
    }
    applyBustups(screen, scene, source);
    applyPictureLayers(screen, scene, source);
    applyFaces(game, screen, scene, source);

    if (game.hooks.text.sceneApplied) {
        game.hooks.text.sceneApplied(cursorsVisible);
    } else {
        for (const int32_t id : CursorLayers)
            screen.removeLayer(id);
    }
}

// The number is checked before n is used as an index, so an n without a layer number does nothing.
void showPictureLayer(OCGame& game, int n) {
    const int32_t id = pictureLayerId(n);
    if (id < 0)
        return;
    GraphicsState& g = graphicsState(game);
    rebuildPictureRecord(g.screen, g.scene.staged.layers[static_cast<size_t>(n)], id, false,
                         scenePictureSource(game));
}

void restoreStagedScene(OCGame& game, const StagedScene& saved) {
    GraphicsState& g = graphicsState(game);
    StagedScene& staged = g.scene.staged;
    // Empty records are marked dirty too; the next apply settles them, as packSlots empties absent
    // slots and applyPictureLayers resets nameless layers.
    auto replace = [&g](auto& record, const auto& from) {
        dropLayer(g.screen, record.screenId);
        record.picture.release();
        record.takeStaged(from);
        record.dirty = true;
    };
    replace(staged.background, saved.background);
    for (size_t i = 0; i < staged.bustups.size(); ++i)
        replace(staged.bustups[i], saved.bustups[i]);
    for (size_t i = 0; i < staged.faces.size(); ++i)
        replace(staged.faces[i], saved.faces[i]);
    for (size_t i = 0; i < staged.layers.size(); ++i)
        replace(staged.layers[i], saved.layers[i]);
}

// The staged fields stay as they are, so the same pictures are asked for again. Picture layers and
// faces are not touched.
void reloadScenePictures(OCGame& game) {
    GraphicsState& g = graphicsState(game);
    StagedScene& staged = g.scene.staged;
    auto reload = [&g](auto& record) {
        dropLayer(g.screen, record.screenId);
        record.picture.release();
        record.dirty = true;
    };
    reload(staged.background);
    for (BustupSlot& slot : staged.bustups)
        reload(slot);
}

void clearScene(OCGame& game) {
    GraphicsState& g = graphicsState(game);
    StagedScene& scene = g.scene.staged;
    scene.background.clearStaged();
    for (BustupSlot& s : scene.bustups)
        s.clearStaged();
    for (PictureRecord& r : scene.layers)
        r.clearStaged();
    // Unlike the records above, which keep their layers until the next apply, faces lose layer and
    // picture here, together with the message boxes.
    for (FaceSlot& s : scene.faces)
        emptySlot(g.screen, s);
    callHook(game.hooks.text.clearMessageBoxes);
}

void resetScene(OCGame& game) {
    clearScene(game);
    report::emit("reset", {});
}

void placeFace(OCGame& game, const FaceRequest& request) {
    GraphicsState& g = graphicsState(game);
    Screen& screen = g.screen;
    StagedScene& scene = g.scene.staged;
    if (textrules::equalsNoCase(request.mode, "OFF")) {
        for (FaceSlot& s : scene.faces)
            emptySlot(screen, s);
        if (callHook(game.hooks.text.hideMessageBoxes, false))
            messageWipe(game, 16);
        return;
    }
    // An align of "default", or one the table does not know, leaves left, top and box at 0.
    FaceEntry place;
    if (!textrules::equalsNoCase(request.align, "default")) {
        if (auto found = g.scene.faces.find(request.align))
            place = *found;
    }
    // The first slot with this name is kept and every other one emptied, later duplicates
    // included. Without a match slot 0 is used, which the loop has just emptied.
    int chosen = -1;
    for (size_t i = 0; i < scene.faces.size(); ++i) {
        FaceSlot& s = scene.faces[i];
        if (chosen < 0 && textrules::equalsNoCase(s.name, request.name))
            chosen = static_cast<int>(i);
        else
            emptySlot(screen, s);
    }
    if (chosen < 0)
        chosen = 0;
    // This comes before the new face is built, so the new face is not yet on the Screen during the
    // wipe.
    if (callHook(game.hooks.text.hideOtherMessageBoxes, false, place.box))
        messageWipe(game, 16);

    FaceSlot& s = scene.faces[static_cast<size_t>(chosen)];
    dropLayer(screen, s.screenId);
    s.name = request.name;
    s.face = request.face;
    s.mode = request.mode;
    s.positionName = request.align;
    // The picture's own offset is added to the table's: left 40 and picture x 5 give 45.
    s.x = place.left + request.picture.x;
    s.y = place.top + request.picture.y;
    s.shade = request.picture.shade;
    s.reverse = request.picture.reverse;
    s.box = place.box;
    s.present = true;
    buildFace(s, scenePictureSource(game));
    showPicture(screen, s.picture, faceId(static_cast<size_t>(chosen)), s.screenId,
                LayerPosition{s.x, s.y}, 100);
    // Already built, so applyFaces leaves it alone unless packing moves it. A face in slot 2 gets
    // layer 80 here; the next apply moves it to slot 0, marks it dirty and rebuilds it under the
    // lowest free number, normally 60.
    s.dirty = false;
}

// The layers are only hidden and keep their numbers, which lets showFacesOfBox bring them back
// without loading anything.
bool hideFaces(OCGame& game) {
    GraphicsState& g = graphicsState(game);
    bool any = false;
    for (const FaceSlot& s : g.scene.staged.faces) {
        const ScreenLayer* l = s.screenId >= 0 ? g.screen.findLayer(s.screenId) : nullptr;
        if (l && l->visible) {
            any = true;
            g.screen.hideLayer(s.screenId);
        }
    }
    return any;
}

void showFacesOfBox(OCGame& game, int32_t box) {
    GraphicsState& g = graphicsState(game);
    for (const FaceSlot& s : g.scene.staged.faces) {
        if (s.box == box && s.screenId >= 0)
            g.screen.showLayer(s.screenId);
    }
}

void hideFacesOfBox(OCGame& game, int32_t box) {
    GraphicsState& g = graphicsState(game);
    for (const FaceSlot& s : g.scene.staged.faces) {
        if (s.box == box && s.screenId >= 0)
            g.screen.hideLayer(s.screenId);
    }
}

bool pictureSeen(OCGame& game, std::string_view name) {
    return graphicsState(game).scene.seen.contains(name);
}

} // namespace graphics
