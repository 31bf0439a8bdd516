#pragma once
// The settings dialog joins the game: UI request 4 with 40003 (the menu's 40013, Ctrl+T and
// the SYSTEM command's config) opens it on the window thread; once the script thread has
// its turn again, pictures whose shading or ExtraCG choice changed are read anew and shown
// with a fade.
class OCGame;

namespace dialogs {

void attachSettingsDialog(OCGame& game);

} // namespace dialogs
