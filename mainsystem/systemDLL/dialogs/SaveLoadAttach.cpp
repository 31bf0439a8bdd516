/*
 * Builds a fresh job each time the hook is called, so the last slot and the comment setting are
 * current at every opening, then hands it to the screen, which calls back for rows, the default
 * comment and the save.
 */
#include "dialogs/SaveLoadAttach.h"

#include "base/ErrorBox.h"
#include "base/OCException.h"
#include "frame/GameHooks.h"
#include "frame/OCGame.h"
#include "frame/Settings.h"
#include "dialogs/SaveLoadScreen.h"
#include "runtime/PersistentData.h"
#include "runtime/RuntimeState.h"
#include "runtime/SaveSlots.h"
#include "runtime/SlotFile.h"
#include "text/TextState.h"

namespace dialogs {

void attachSaveLoadScreen(OCGame& game) {
    game.hooks.dialogs.saveLoadScreen = [&game](bool saveMode, const ScanString& comment) -> int32_t {
        SaveLoadScreenJob job;
        job.saveMode = saveMode;
        job.comment = comment;
        job.lastHandSavedSlot = runtime::runtimeState(game).lastSavedSlotNot99;
        job.editComment = playerSettings().EditComment != 0;
        // These functions capture only the game, never the local job: after a quit request the
        // screen can outlast this call.
        job.row = [&game](int32_t slot) {
            return readSlotRow(runtime::saveFolder(game), slot,
                               [](std::span<const uint8_t> bytes) { return runtime::slotDateLine(bytes); });
        };
        job.defaultComment = [&game] { return text::pageText(game); };
        job.save = [&game](int32_t slot, const ScanString& text) { runtime::saveToSlot(game, slot, text); };
        try {
            return runSaveLoadScreen(game, job);
        } catch (const OCErrorException& error) {
            // A save that could not be written: the earlier files stay, the game goes on.
            showErrorBox(error);
            // The same answer as a close or a finished save, so the hook's caller cannot tell them
            // apart.
            return -1;
        }
    };
}

} // namespace dialogs
