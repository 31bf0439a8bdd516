#pragma once
// The save/load screen joins the game: the dialog hook saveLoadScreen opens it with the
// game's save folder, its last hand save, the EditComment setting, the page text as the
// default comment and the runtime's slot writer.
class OCGame;

namespace dialogs {

void attachSaveLoadScreen(OCGame& game);

} // namespace dialogs
