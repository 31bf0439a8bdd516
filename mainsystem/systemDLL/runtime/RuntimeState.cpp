#include "runtime/RuntimeState.h"

namespace runtime {

RuntimeState& runtimeState(OCGame& game) {
    if (RuntimeState* s = game.state<RuntimeState>())
        return *s;
    return game.attach(std::make_unique<RuntimeState>());
}

} // namespace runtime
