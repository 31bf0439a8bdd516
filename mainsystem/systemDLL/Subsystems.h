#pragma once
// The engine as run() starts it: every subsystem attached to the game (Entry.cpp). Tests
// that play a whole game in-process start the engine with it.
#include <cstdint>
#include <vector>

class OCGame;

namespace engine {
void attachSubsystems(OCGame& game);
// The codes of the tag table whose entries the engine acts on: a game is built, every
// subsystem attached, and its dispatch table asked. The other tags are read and skipped.
std::vector<uint16_t> handledTagCodes();
} // namespace engine
