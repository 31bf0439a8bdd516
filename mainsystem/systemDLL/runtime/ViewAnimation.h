#pragma once
// The "view" letterbox of SYSTEM: "view1.png" on layer 42 slides up from 100 pixels below,
// "view2.png" on layer 41 slides down from 100 pixels above, "view3.png" on layer 43 fades
// in; closing plays it backwards and removes the layers. Ten steps each, 10 ms apart, with
// the generic wait (no key skip), so skip mode runs through them at once. The automation
// sees no wait for the player while the animation runs.
#include "graphics/MaskedPicture.h"

#include <array>

class OCGame;

namespace runtime {

inline constexpr int32_t ViewLowerLayer = 42; // view1.png
inline constexpr int32_t ViewUpperLayer = 41; // view2.png
inline constexpr int32_t ViewOverLayer = 43;  // view3.png

struct ViewPictures {
    std::array<graphics::MaskedPicture, 3> pictures; // layers 42, 41, 43
};

void openView(OCGame& game);
// Nothing happens when no view is open (layers 41 to 43 may be someone else's then).
void closeView(OCGame& game);

} // namespace runtime
