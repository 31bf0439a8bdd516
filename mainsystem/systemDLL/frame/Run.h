#pragma once
#include <string>

struct VnLaunch;
class OCGame;

namespace frame {

// Fills the game's hooks and state slots with the subsystems built on the frame; called
// once the game object exists, before start-up reads anything.
using AttachFunction = void (*)(OCGame& game);

// The body of run(): start-up, the message loop on the calling thread (which becomes the
// window thread), shut-down. Writes the outcome into the launch record; answers 0.
// The debugger library the launcher named for this run (empty: none). Set by runEngine
// before start-up; the debugger bridge loads exactly that file.
const std::string& debuggerLibraryPath();
void setDebuggerLibraryPath(std::string path);

int runEngine(VnLaunch* launch, int nCmdShow, const char* title, AttachFunction attach = nullptr);

} // namespace frame
