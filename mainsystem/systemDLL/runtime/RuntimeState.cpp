/*
 * Creates the game's runtime state on first request and wires expression evaluation to its
 * variables.
 */
#include "runtime/RuntimeState.h"

#include "runtime/ViewAnimation.h"

namespace runtime {

RuntimeState::RuntimeState()
    : expression{variables,
                 [this](std::string_view picture) {
                     // Tested at each call, since the scene fills this seam only after
                     // construction.
                     return seams.scene.pictureSeen ? seams.scene.pictureSeen(picture) : false;
                 },
                 {}} {}

// Defined here because deleting `view` needs ViewPictures complete.
RuntimeState::~RuntimeState() = default;

RuntimeState& runtimeState(OCGame& game) {
    if (RuntimeState* s = game.state<RuntimeState>())
        return *s;
    return game.attach(std::make_unique<RuntimeState>());
}

} // namespace runtime
