#pragma once
// The script runtime joins the game: its state, the frame's runtime hooks (start of play,
// the step, the script's unload, a dropped script file) and the handlers of the tags it
// serves itself.
class OCGame;

namespace runtime {

void attachRuntime(OCGame& game);

} // namespace runtime
