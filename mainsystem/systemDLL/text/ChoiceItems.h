#pragma once
// The classes of choice items: picture buttons and their kin (CHOICE types 0, 2, 3, 9, 10,
// 17), text buttons (type 1 and a CHOICE with text and a position), the text choices of
// the choice menu and the term links of message text.
#include "text/ChoiceItem.h"

namespace text {

// The makers of the game's items, sharing env (which must outlive the items).
ChoiceItemMakers choiceItemMakers(ChoiceEnvironment& env);

} // namespace text
