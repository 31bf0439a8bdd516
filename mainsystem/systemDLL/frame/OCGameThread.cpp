// The script thread's body: the idle wait between interpreter steps and the load hand-over.
#include "automation/RunStatus.h"
#include "base/OCException.h"
#include "base/Report.h"
#include "frame/OCGame.h"
#include "frame/OCGameApplication.h"
#include "platform/CodePage.h"
#include "platform/WindowThread.h"

int OCGame::threadBody() {
    bool loadPending = false;
    for (;;) {
        try {
            if (loadPending) {
                loadPending = false;
                serveLoadRequest();
            }
            if (idleWait())
                break;
        } catch (const exitException&) {
            break;
        } catch (const loadException&) {
            loadPending = true;
        } catch (...) {
            if (callHook(hooks.dialogs.debuggerLoaded, false))
                callHook(hooks.dialogs.destroyDebugWindow);
            throw;
        }
    }
    callHook(hooks.graphics.releaseScriptPictures);
    if (OCGameApplication* app = m_app) {
        platform::runOnWindowThread(
            [app] {
                if (!app->destroyed())
                    app->hide();
            },
            platform::Dispatch::Blocking);
    }
    if (callHook(hooks.dialogs.debuggerLoaded, false))
        callHook(hooks.dialogs.destroyDebugWindow);
    return 0;
}

bool OCGame::idleWait() {
    for (;;) {
        platform::Event* events[] = {quitEvent.event(), loadEvent.event(), runEvent.event(),
                                     advanceEvent.event()};
        switch (platform::waitAny(events)) {
        case 0:
            return true;
        case 1: {
            // A load request that reaches the script thread between steps is served at
            // once, as one from inside the interpreter would be. While a dialog has paused
            // the script it stays pending: the wait then leaves it out (no spinning) until
            // the script may run again.
            if (runEvent.isSet())
                throw loadException();
            platform::Event* paused[] = {quitEvent.event(), runEvent.event(), advanceEvent.event()};
            const int woke = platform::waitAny(paused);
            if (woke == 0)
                return true;
            if (woke == 2)
                advanceWhileIdle();
            break;
        }
        case 2:
            if (!callHook(hooks.runtime.step, false)) {
                callHook(hooks.runtime.savePersistentData);
                frame::noteEndReason("script");
                return true;
            }
            // runEvent stays set: the next step follows, after any quit or load request.
            break;
        case 3:
            advanceWhileIdle();
            break;
        default:
            return true;
        }
    }
}

void OCGame::advanceWhileIdle() {
    // How the player acts on a movie while the script waits for it.
    callHook(hooks.sound.movieInput, static_cast<int32_t>(inputCode));
    clearInput();
}

void OCGame::serveLoadRequest() {
    loadEvent.reset();
    const int32_t slot = slotToLoad;
    if (slot != -1) {
        callHook(hooks.graphics.pausePresentation);
        callHook(hooks.graphics.clearTickers);
        callHook(hooks.runtime.restoreSlot, slot);
        callHook(hooks.text.showChoiceBackground);
    }
    callHook(hooks.runtime.discCheck);
    callHook(hooks.graphics.transition, "fade", "7");
    selection.wheelResultToward = 0;
    selection.wheelResultAway = 0;
    selection.timer.cancel();
    callHook(hooks.graphics.resumePresentation);
    if (slot != -1)
        callHook(hooks.text.revealMessageWindows);
    report::emit("tag", {"0000", platform::fromUtf8("\r\n--loadされました。--\r\n")});
}
