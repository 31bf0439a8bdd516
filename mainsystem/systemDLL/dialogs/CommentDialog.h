#pragma once
// The comment dialog of the save screen (dialog 107, "输入"): the edit 1002 holding the
// comment, focused with its text selected, and OK (1) and Cancel (2).
#include "base/ScanString.h"

#include <optional>

class OCGame;

namespace dialogs {

inline constexpr int32_t CommentDialogId = 107;
inline constexpr int32_t CommentEditId = 1002;

// Shows the comment (engine text in the game's code page) for editing; the edited text on
// OK, nothing on Cancel, Escape, the window's close or the quit request. From the window
// thread or the script thread.
std::optional<ScanString> editComment(OCGame& game, const ScanString& text);

} // namespace dialogs
