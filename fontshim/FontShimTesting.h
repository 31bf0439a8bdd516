#pragma once
// What the tests need to see inside libfontshim.so, and to start it afresh. Not for the
// engine.
#include "FontIni.h" // FONTSHIM_TESTING_API

#include <string>

class QWidget;
class QTimer;

namespace fontshim::testing {

// Forgets the game window, the companion window and the hook, and loads font.ini from the
// folder, as loading the library does with the current folder.
FONTSHIM_TESTING_API void reset(const std::string& gameFolder);
// The hook library to load; empty for libHookDLL.so of the program folder.
FONTSHIM_TESTING_API void setHookLibrary(const std::string& path);

FONTSHIM_TESTING_API QWidget* companion();
FONTSHIM_TESTING_API QTimer* companionTimer();
FONTSHIM_TESTING_API bool hookInstalled();
// The face fonts get now (ANSI code-page bytes) and the set that replaces 128.
FONTSHIM_TESTING_API std::string currentFace();
FONTSHIM_TESTING_API int japaneseReplacement();
FONTSHIM_TESTING_API std::string settingsPath();

} // namespace fontshim::testing
