#pragma once
// The engine as run() starts it: every subsystem attached to the game (Entry.cpp). Tests
// that play a whole game in-process start the engine with it.
class OCGame;

namespace engine {
void attachSubsystems(OCGame& game);
} // namespace engine
