/*
 * Turns the script's picture tags into calls on the scene and links the scene to the rest of the
 * game. A tag's text is parsed into attributes with the script's variables at hand, and the result
 * goes to the staged records or, for faces, to the face placement. The tag functions become
 * reachable through the dispatch table once attachScene has run; it also fills the seams the
 * runtime calls and the hooks the frame calls. The layout tables read from the settings files are
 * shared with the placing of bust-ups and faces.
 */
#include "graphics/SceneTags.h"

#include "base/IniFile.h"
#include "frame/OCGame.h"
#include "graphics/AsynchronousTag.h"
#include "graphics/GraphicsState.h"
#include "graphics/Motion.h"
#include "graphics/Scene.h"
#include "graphics/Scroll.h"
#include "graphics/Transition.h"
#include "resource/SettingsFile.h"
#include "runtime/RuntimeState.h"
#include "script/TagTable.h"

namespace graphics {

namespace {

script::Variables& variablesOf(OCGame& game) { return runtime::runtimeState(game).variables; }

StagedScene& staged(OCGame& game) { return graphicsState(game).scene.staged; }

} // namespace

void backgroundTag(OCGame& game, std::string_view entryText) {
    stageBackground(staged(game), readBackgroundAttributes(entryText, variablesOf(game)));
}

void bustupTag(OCGame& game, std::string_view entryText) {
    // Records and position table are taken from the same scene state: the stand positions come
    // from ALIGN.INI, so they are there only once readSceneLayoutFiles has run.
    SceneState& scene = graphicsState(game).scene;
    stageBustup(scene.staged, scene.positions, readBustupAttributes(entryText, variablesOf(game)));
}

void layerTag(OCGame& game, std::string_view entryText) {
    (void)stageLayer(staged(game), readLayerAttributes(entryText, variablesOf(game)));
}

void faceTag(OCGame& game, std::string_view entryText) {
    placeFace(game, readFaceAttributes(entryText, variablesOf(game)));
}

void clearTag(OCGame& game, std::string_view) { clearScene(game); }

void readSceneLayoutFiles(OCGame& game) {
    SceneState& scene = graphicsState(game).scene;
    IniFile align;
    if (resource::openGameSettingsFile(align, "ALIGN.INI", game.dataFolder.view()))
        scene.positions.read(align);
    // The two files are opened independently: without ALIGN.INI the faces are still read.
    IniFile face;
    if (resource::openGameSettingsFile(face, "FACE.INI", game.dataFolder.view()))
        scene.faces.read(face);
}

void attachScene(OCGame& game) {
    graphicsState(game);
    runtime::RuntimeState& rs = runtime::runtimeState(game);
    // Wraps a tag function in the callable form the table takes. The function pointer is captured
    // by value, because the returned lambda outlives this call's parameter.
    auto handler = [](void (*tag)(OCGame&, std::string_view)) {
        return [tag](OCGame& g, const ScanString& text) { tag(g, text.view()); };
    };
    rs.dispatch.set(script::tag::Background, handler(backgroundTag));
    rs.dispatch.set(script::tag::Bustup, handler(bustupTag));
    rs.dispatch.set(script::tag::Glass, handler(layerTag));
    rs.dispatch.set(script::tag::Layer, handler(layerTag));
    rs.dispatch.set(script::tag::Face, handler(faceTag));
    rs.dispatch.set(script::tag::Clear, handler(clearTag));
    rs.dispatch.set(script::tag::Wipe, handler(wipeTag));
    rs.dispatch.set(script::tag::Asynchronous, handler(asynchronousTag));
    rs.dispatch.set(script::tag::Quake, handler(quakeTag));
    rs.dispatch.set(script::tag::Flash, handler(flashTag));
    rs.dispatch.set(script::tag::Anim, handler(animTag));
    rs.dispatch.set(script::tag::Scroll, handler(scrollTag));

    // These lambdas hold the game by reference, so it must outlive the seams and hooks filled
    // here.
    rs.seams.scene.messageWipe = [&game](int32_t steps) { messageWipe(game, steps); };
    rs.seams.scene.resetScene = [&game] { resetScene(game); };
    rs.seams.scene.pictureSeen = [&game](std::string_view name) { return pictureSeen(game, name); };
    // Skipping without drawing applies no scene, so the clear of a dropped script may still
    // be pending when that script starts.
    rs.seams.scene.droppedScriptStarts = [&game] {
        // exchange reads and lowers the flag in one step: a request is served once, and one raised
        // just afterwards stays set for the next check.
        if (graphicsState(game).scene.clearRequested.exchange(false))
            clearScene(game);
    };

    GraphicsHooks& hooks = game.hooks.graphics;
    hooks.showFacesOfBox = [&game](int32_t box) { showFacesOfBox(game, box); };
    hooks.hideFacesOfBox = [&game](int32_t box) { hideFacesOfBox(game, box); };
    hooks.readLayoutFiles = [](OCGame& g) { readSceneLayoutFiles(g); };
    // Called on the window thread: the script thread clears at its next apply, which the
    // load request that follows the drop brings.
    hooks.clearScene = [&game] { graphicsState(game).scene.clearRequested = true; };
    // The texts may be null; they are passed on as empty strings.
    hooks.transition = [&game](const char* effect, const char* time) {
        transition(game, effect ? effect : "", time ? time : "", "");
    };
}

} // namespace graphics
