// The game window's input handlers. They run on the window thread and never wait for the
// script thread: they write the input fields of the game and set its events.
#include "frame/OCGameApplication.h"

#include "platform/CodePage.h"

#include <filesystem>

using platform::MouseButton;

void OCGameApplication::storeMouse(int32_t x, int32_t y) {
    // Client coordinates travel as 16-bit words.
    m_game->mouseX = static_cast<int16_t>(x);
    m_game->mouseY = static_cast<int16_t>(y);
}

void OCGameApplication::onMouseMove(int32_t x, int32_t y) {
    storeMouse(x, y);
    m_game->inputEvent.set();
}

void OCGameApplication::onButtonDown(MouseButton button, int32_t x, int32_t y) {
    OCGame& game = *m_game;
    // The advance event is set before the input event: a waiting script thread wakes on
    // the input and resets both, so the advance of a click it took never outlives it and
    // cuts the next transition short.
    if (button == MouseButton::Left) {
        game.inputCode = 1;
        storeMouse(x, y);
        game.advanceEvent.set();
        game.inputEvent.set();
        game.clearHoldSkip();
        m_popupMenuOpen = 0;
    } else if (button == MouseButton::Right) {
        game.inputCode = 2;
        storeMouse(x, y);
        game.advanceEvent.set();
        game.inputEvent.set();
        game.clearHoldSkip();
        if (!m_popupMenuOpen)
            game.autoAdvance = 0;
    }
}

void OCGameApplication::onButtonUp(MouseButton button, int32_t, int32_t) {
    if (button == MouseButton::Middle)
        return;
    // Releases a script thread that waits for the outcome of a popup menu closed without
    // a choice.
    if (m_game->menuCommand == -1)
        m_game->menuEvent.set();
}

void OCGameApplication::onDoubleClick(MouseButton, int32_t, int32_t) { m_game->clearHoldSkip(); }

void OCGameApplication::onWheel(int32_t delta) {
    m_game->inputCode = delta < 0 ? 256 : 512;
    m_game->inputEvent.set();
}

void OCGameApplication::onKeyDown(uint32_t key) {
    OCGame& game = *m_game;
    game.inputCode = static_cast<int32_t>(key);
    // The input event last, as for buttons: what the key sets before is taken with it.
    switch (key) {
    case platform::vk::Return:
        game.advanceEvent.set();
        game.clearHoldSkip();
        break;
    case platform::vk::Shift:
        game.startHoldSkip();
        break;
    case platform::vk::Space:
        game.advanceEvent.set();
        game.clearHoldSkip();
        game.autoAdvance = 0;
        break;
    case platform::vk::Escape:
        game.clearHoldSkip();
        game.autoAdvance = 0;
        break;
    default:
        game.clearHoldSkip();
        break;
    }
    game.inputEvent.set();
}

void OCGameApplication::onKeyUp(uint32_t key) {
    if (m_game->menuCommand == -1)
        m_game->menuEvent.set();
    if (key == platform::vk::Shift)
        m_game->clearHoldSkip();
}

void OCGameApplication::onCommand(uint16_t id, platform::CommandSource source) {
    guarded([&] {
        if (source == platform::CommandSource::Menu)
            onMenuCommand(id);
        else
            onAcceleratorCommand(id);
    });
}

void OCGameApplication::onMenuCommand(uint16_t id) {
    OCGame& game = *m_game;
    game.menuCommand = id;
    switch (id) {
    case 40011:
        callHook(game.hooks.dialogs.openDialog, 40001);
        break;
    case 40012:
        callHook(game.hooks.dialogs.openDialog, 40002);
        break;
    case 40013:
        callHook(game.hooks.dialogs.openDialog, 40003);
        break;
    case 40014:
        toggleFullScreen();
        break;
    default:
        break;
    }
    // The script thread carries out the rest once it sees the command.
    game.menuCommand = id;
    game.menuEvent.set();
    m_popupMenuOpen = 0;
}

void OCGameApplication::onAcceleratorCommand(uint16_t id) {
    OCGame& game = *m_game;
    const uint32_t bit = acceleratorMaskBit(id);
    if (bit == 0)
        return; // not in table 103
    if (id == 40007) {
        // Back to the last choice takes the same test as the popup menu's item, made now:
        // the bit the menu left may be older than the automatic save.
        if (callHook(game.hooks.runtime.slot99Exists, false))
            game.menuMask &= ~menumask::BackToChoice;
        else
            game.menuMask |= menumask::BackToChoice;
    }
    const bool blocked = (game.menuMask & bit) != 0;
    game.acceleratorCommand = blocked ? -1 : static_cast<int32_t>(id);
    game.acceleratorEvent.set();
    if (id == 40004) {
        if (!blocked)
            toggleFullScreen();
        game.acceleratorCommand = -1;
        game.acceleratorEvent.set();
    }
}

void OCGameApplication::onActivate(bool active) { m_active = active; }

void OCGameApplication::onActivateApp(bool active) {
    m_appActive = active;
    if (active && m_window)
        m_window->closeInputMethod();
}

void OCGameApplication::onDropFiles(const std::vector<std::string>& paths) {
    OCGame& game = *m_game;
    if (paths.empty() || !callHook(game.hooks.dialogs.debuggerLoaded, false))
        return;
    guarded([&] {
        const std::string engineName = platform::fromUtf8(paths.front());
        if (engineName.size() >= 512)
            return; // longer than a dropped path may be
        std::error_code ec;
        if (!std::filesystem::is_regular_file(paths.front(), ec))
            return;
        callHook(game.hooks.graphics.clearScene);
        game.slotToLoad = -1;
        // The script is handed over before the load request, so that the script thread
        // serving the request finds it.
        callHook(game.hooks.runtime.loadScriptFile, ScanString(engineName));
        game.loadEvent.set();
    });
}
