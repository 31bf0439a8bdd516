#pragma once
// The audio effect names of the sound tags' `effect` attribute and their play flags. The
// flags travel with a channel's open request; no effect is applied to the sound.
#include <cstdint>
#include <string_view>

namespace sound {

// The flag of one effect name (code-page bytes, compared without ASCII case); 0 for none.
uint32_t effectFlag(std::string_view name);

} // namespace sound
