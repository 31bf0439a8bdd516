#include "runtime/Attach.h"

#include "frame/OCGame.h"
#include "platform/CodePage.h"
#include "platform/Module.h"
#include "runtime/ControlTags.h"
#include "runtime/DiscCheck.h"
#include "runtime/Interpreter.h"
#include "runtime/PersistentData.h"
#include "runtime/SaveSlots.h"
#include "runtime/SystemTag.h"
#include "runtime/RuntimeState.h"
#include "script/LoadedScript.h"
#include "script/TagTable.h"

namespace runtime {

void attachRuntime(OCGame& game) {
    // INCLUDEs of a script named under the program's folder are taken from the game folder.
    script::setProgramFolder(platform::fromUtf8(platform::programFolder()));

    RuntimeState& rs = runtimeState(game);
    RuntimeHooks& hooks = game.hooks.runtime;
    hooks.startPlay = [&game](const ScanString& start) { startPlay(game, start); };
    hooks.step = [&game] { return step(game); };
    hooks.scriptLoaded = [&rs] { return rs.reader.loaded(); };
    hooks.unloadScript = [&rs] { rs.reader.unload(); };
    hooks.loadScriptFile = [&game](const ScanString& file) { loadScriptFile(game, file); };
    // The popup menu's "return to the title" is END's return.
    hooks.returnToMenuScript = [&game] { returnToMenuScript(game); };
    attachPersistentData(game);
    attachSaveSlots(game);

    rs.dispatch.set(script::tag::Calc, calcTag);
    rs.dispatch.set(script::tag::Marker, markerTag);
    rs.dispatch.set(script::tag::A, aTag);
    rs.dispatch.set(script::tag::Wait, waitTag);
    rs.dispatch.set(script::tag::Disc, discTag);
    rs.dispatch.set(script::tag::End, endTag);
    attachSystemTag(game);
    // SOUND and IMG take their place in the script and do nothing; so does every code
    // without a handler.
}

} // namespace runtime
