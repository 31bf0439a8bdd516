#pragma once
// The code page of the game in the current folder, guessed from its own files before the
// engine reads them for real: game.ini, SYSTEM.INI (in the game folder or in data\) and the
// start script game.ini names, each a plain file or an archive member.
#include "base/CodePageGuess.h"

#include <string>
#include <vector>

namespace resource {

// The raw bytes of game.ini, SYSTEM.INI and the start script, as far as they open. The start
// script is looked for as either code page would read game.ini and SYSTEM.INI (the section
// names differ in their bytes); a file opened both ways is given once. The missing-file
// prompt stays quiet and the process code page is the same afterwards: for start-up and
// tools, before any game thread runs.
std::vector<std::string> gameCodePageTexts();

// guessCodePage over gameCodePageTexts().
base::CodePageGuess guessGameCodePage();

} // namespace resource
