#pragma once
// The debug switch: on while the debugger bridge is loaded and the player settings' debug
// mode (the settings dialog's option 1093) is on. It lets the developer answer every
// conditional branch (A), pick disabled picture choices, and see the gallery's whole list.
#include "frame/GameHooks.h"
#include "frame/OCGame.h"
#include "frame/Settings.h"

namespace frame {

inline bool debugSwitchOn(const OCGame& game) {
    return callHook(game.hooks.dialogs.debuggerLoaded, false) && playerSettings().debugMode != 0;
}

} // namespace frame
