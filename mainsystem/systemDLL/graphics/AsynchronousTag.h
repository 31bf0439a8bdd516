#pragma once
// ASYNCHRONOUS: the screen distortion that runs beside the script on ticker slot 4.
#include <string_view>

class OCGame;

namespace graphics {

// no="1" installs the horizontal shake, no="0" the row tear; any other non-empty value does
// nothing; no missing or empty stops the distortion, and the whole screen is shown again
// from the composition so that no distorted frame stays behind.
void asynchronousTag(OCGame& game, std::string_view entryText);

} // namespace graphics
