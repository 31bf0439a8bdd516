#pragma once
// The script runtime's state inside the game object. Other subsystems reach the dispatch
// table through runtimeState(game) to register their tag handlers when they attach.
#include "frame/OCGame.h"
#include "runtime/TagDispatch.h"

namespace runtime {

struct RuntimeState : SubsystemState {
    static constexpr Subsystem slot = Subsystem::Runtime;
    TagDispatch dispatch;
};

// The game's runtime state, attached on first use (attachment happens at start-up, on the
// window thread, before any other thread runs).
RuntimeState& runtimeState(OCGame& game);

} // namespace runtime
