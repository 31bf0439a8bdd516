#pragma once
#include <optional>
#include <string>
#include <vector>

struct VnLaunch;
class OCGame;

namespace frame {

struct Act;

// Fills the game's hooks and state slots with the subsystems built on the frame; called
// once the game object exists, before start-up reads anything.
using AttachFunction = void (*)(OCGame& game);

// The debugger library the launcher named for this run (empty: none). Set by runEngine
// before start-up; the debugger bridge loads exactly that file.
const std::string& debuggerLibraryPath();
void setDebuggerLibraryPath(std::string path);

// The body of run(): start-up, the message loop on the calling thread (which becomes the
// window thread), shut-down. Writes the outcome into the launch record; answers 0.
//
// A launch without a game folder first asks the player for one through the chooser, on the
// calling thread with a QApplication of its own: it takes the leading acts meant for it and
// answers the game folder, or nothing when the player closed it.
using GameChooser = std::optional<std::string> (*)(std::vector<Act>& acts, bool headless);
int runEngine(VnLaunch* launch, int nCmdShow, const char* title, AttachFunction attach = nullptr,
              GameChooser chooser = nullptr);

} // namespace frame
