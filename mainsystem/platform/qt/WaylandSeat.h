#pragma once
// Private to the platform: what the Wayland compositor the window system talks to offers.

namespace platform {

// True once the compositor has announced an input seat (keyboard, pointer or touch). Qt's
// Wayland input context reaches the default seat's text input without looking whether there
// is one, so a compositor without any seat (a headless or kiosk one) crashes every input
// method call; with no seat there is no input method to talk to either.
bool waylandHasSeat();

} // namespace platform
