#include "runtime/RuntimeState.h"

namespace runtime {

RuntimeState::RuntimeState()
    : expression{variables,
                 [this](std::string_view picture) {
                     return seams.scene.pictureSeen ? seams.scene.pictureSeen(picture) : false;
                 },
                 {}} {}

RuntimeState& runtimeState(OCGame& game) {
    if (RuntimeState* s = game.state<RuntimeState>())
        return *s;
    return game.attach(std::make_unique<RuntimeState>());
}

} // namespace runtime
