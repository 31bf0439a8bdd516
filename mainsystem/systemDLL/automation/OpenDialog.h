#pragma once
// The engine dialog on screen, as the automation reaches it: a dialog registers itself
// while it is shown, and the autoplay acts "control", "type" and "key" act on the newest
// one. Everything here runs on the window thread.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace frame {

class OpenDialog {
public:
    virtual ~OpenDialog() = default;
    virtual int32_t dialogId() const = 0;
    virtual bool hasControl(int32_t control) const = 0;
    // Acts on the control as a player would (a button clicked, an edit focused with its
    // text selected, a scroll bar or slider moved to `value`, a check box toggled or set,
    // a list row or tab picked). False with the reason when the act does not fit it.
    virtual bool actOnControl(int32_t control, std::optional<int64_t> value, std::string& error) = 0;
    // Types UTF-8 text into the focused edit; false with the reason when none has the focus.
    virtual bool typeText(std::string_view utf8, std::string& error) = 0;
    // A key as the player presses and releases it (a virtual key of platform/Window.h).
    virtual void pressKey(uint32_t virtualKey) = 0;
};

void registerOpenDialog(OpenDialog* dialog);
void unregisterOpenDialog(OpenDialog* dialog);
// The newest registered dialog, null when none is open.
OpenDialog* openDialog();

} // namespace frame
