#include "dialogs/SettingsAttach.h"

#include "dialogs/SettingsDialog.h"
#include "frame/GameHooks.h"
#include "frame/OCGame.h"
#include "graphics/Transition.h"
#include "text/TextState.h"

#include <atomic>
#include <memory>

namespace dialogs {

namespace {
// How long the pictures take to fade in again after a change of their choice.
constexpr uint32_t kRefadeMs = 800;
} // namespace

void attachSettingsDialog(OCGame& game) {
    auto picturesChanged = std::make_shared<std::atomic<bool>>(false);
    DialogHooks& dialogs = game.hooks.dialogs;
    dialogs.openDialog = [&game, picturesChanged, others = dialogs.openDialog](int32_t code) {
        if (code != 40003) {
            callHook(others, code);
            return;
        }
        if (runSettingsDialog(game).picturesChanged)
            picturesChanged->store(true);
    };
    dialogs.settingsDialogClosed = [&game, picturesChanged] {
        // The message boxes take the frame opacity of the settings again.
        text::TextState& t = text::textState(game);
        for (int k = 0; k < text::MessageBoxCount; ++k)
            t.window.box(k).applyOpacity();
        t.host.present();
        if (picturesChanged->exchange(false))
            graphics::reapplyPicturesWithFade(game, kRefadeMs);
    };
}

} // namespace dialogs
