// The engine library's entry: run() does not return until the game is over. This file is
// where the subsystems meet: attachSubsystems hands each its place in the game object.
#include "Subsystems.h"

#include "dialogs/GameChooser.h"
#include "dialogs/NameEntryAttach.h"
#include "dialogs/DebuggerBridge.h"
#include "dialogs/SaveLoadAttach.h"
#include "dialogs/SettingsAttach.h"
#include "frame/OCGame.h"
#include "frame/Run.h"
#include "graphics/GraphicsState.h"
#include "graphics/SceneTags.h"
#include "runtime/Attach.h"
#include "runtime/RuntimeState.h"
#include "script/TagTable.h"
#include "sound/SoundCommands.h"
#include "text/TextState.h"
#include "vn/Run.h"

namespace engine {

// Each subsystem that serves the frame's hooks or keeps state in the game attaches here,
// in the order they build on each other (resource, script, runtime, graphics, text,
// sound, dialogs): one call each, defined in the subsystem's own files.
void attachSubsystems(OCGame& game) {
    runtime::attachRuntime(game);
    graphics::attachGraphics(game);
    graphics::attachScene(game);
    text::attachText(game);
    sound::attachSound(game);
    dialogs::attachSaveLoadScreen(game);
    dialogs::attachSettingsDialog(game);
    dialogs::attachNameEntry(game);
    dialogs::attachDebugger(game);
}

std::vector<uint16_t> handledTagCodes() {
    OCGame game;
    attachSubsystems(game);
    const runtime::TagDispatch& dispatch = runtime::runtimeState(game).dispatch;
    std::vector<uint16_t> codes;
    for (const script::TagInfo& row : script::tagTable()) {
        if (dispatch.handles(row.code))
            codes.push_back(row.code);
    }
    if (dispatch.handles(script::tag::Text))
        codes.push_back(script::tag::Text);
    return codes;
}

} // namespace engine

extern "C" __attribute__((visibility("default"))) int run(void* instance, int nCmdShow,
                                                          const char* title) {
    return frame::runEngine(static_cast<VnLaunch*>(instance), nCmdShow, title, &engine::attachSubsystems,
                            &dialogs::chooseGame);
}
