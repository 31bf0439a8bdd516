#pragma once
// The picture tags of the script and the scene's place in the game: BACKGROUND, BUSTUP,
// GLASS and LAYER (one handler), FACE, CLEAR and WIPE in the dispatch table; the layout
// files ALIGN.INI and FACE.INI read at start-up; the frame's clearScene and transition
// hooks; the runtime's message wipe and seen-picture seams.
#include <string_view>

class OCGame;

namespace graphics {

void backgroundTag(OCGame& game, std::string_view entryText);
void bustupTag(OCGame& game, std::string_view entryText);
// GLASS and LAYER: a num outside 0-5 changes nothing.
void layerTag(OCGame& game, std::string_view entryText);
void faceTag(OCGame& game, std::string_view entryText);
void clearTag(OCGame& game, std::string_view entryText);

// Reads ALIGN.INI and FACE.INI (game folder, then data folder); a missing file leaves its
// table empty.
void readSceneLayoutFiles(OCGame& game);

// After attachGraphics and the runtime: registers the tags and fills the hooks and seams.
void attachScene(OCGame& game);

} // namespace graphics
