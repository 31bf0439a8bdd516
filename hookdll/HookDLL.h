#pragma once
// libHookDLL.so: the stand-in message hook fontshim installs on the game window (the
// WH_GETMESSAGE hook of the outside HookDLL.dll). Qt-only header, shared by the hook and
// fontshim.
//
// The hook is an event filter on the game window. It acts on three window messages, which
// travel to the game window as WindowMessageEvent (posted, or sent when an answer is due):
//
//   32777  wParam: the QObject to forward to; lParam 273 (WM_COMMAND): from now on every
//          command event of the game window is also posted to that object
//   32888  wParam 1: remember lParam as the hook handle; wParam 0: forget it
//   32999  answers the remembered hook handle in `result`
//
// and marks the game window with the dynamic property "KESTRAVO".
#include <QEvent>

#include <cstdint>

namespace hookdll {

inline constexpr uint32_t MessageForward = 32777;
inline constexpr uint32_t MessageHookHandle = 32888;
inline constexpr uint32_t MessageQueryHook = 32999;
inline constexpr intptr_t WmCommand = 273;
inline constexpr const char* WindowMark = "KESTRAVO";

class WindowMessageEvent : public QEvent {
public:
    // A fixed number, so that both libraries agree without sharing code; fontshim reserves
    // it with QEvent::registerEventType before it installs the hook.
    static constexpr QEvent::Type Type = static_cast<QEvent::Type>(QEvent::User + 0x5809);

    WindowMessageEvent(uint32_t message, uintptr_t wParam, intptr_t lParam)
        : QEvent(Type), message(message), wParam(wParam), lParam(lParam) {}

    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
    intptr_t result = 0; // the answer of a sent message
};

} // namespace hookdll

extern "C" {
// Installs the hook on the window (our SetWindowsHookEx(WH_GETMESSAGE, GetMsgProc, ...))
// and answers its handle; null for a null window.
typedef void* (*VnGetMsgProc)(void* window);
// Removes a hook GetMsgProc installed (our UnhookWindowsHookEx); 0 for an unknown handle.
typedef int (*VnUnhookMsgProc)(void* hook);
}
