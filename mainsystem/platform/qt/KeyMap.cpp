/*
 * Translates Qt's key codes into virtual-key codes and tells which of those belong to the window.
 * The game window translates first and drops a key that gives 0, then asks isSystemKey about the
 * result. Both functions are stateless, so remembering which system keys are down is left to the
 * caller.
 */
#include "platform/qt/KeyMap.h"

#include "platform/Window.h"

#include <Qt>

namespace platform {

// Letters, digits and function keys run consecutively on both sides, so an offset is enough: Key_C
// is 2 past Key_A and gives 'C'.
uint32_t virtualKeyFromQtKey(int qtKey) {
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return static_cast<uint32_t>('A' + (qtKey - Qt::Key_A));
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return static_cast<uint32_t>('0' + (qtKey - Qt::Key_0));
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return vk::F1 + static_cast<uint32_t>(qtKey - Qt::Key_F1);
    switch (qtKey) {
    case Qt::Key_Backspace:
        return vk::Back;
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as Backtab; both are the same physical key.
    case Qt::Key_Backtab:
        return vk::Tab;
    case Qt::Key_Return:
    // Key_Enter is the keypad's key, treated like Return.
    case Qt::Key_Enter:
        return vk::Return;
    case Qt::Key_Shift:
        return vk::Shift;
    case Qt::Key_Control:
        return vk::Control;
    case Qt::Key_Alt:
        return vk::Alt;
    case Qt::Key_Escape:
        return vk::Escape;
    case Qt::Key_Space:
        return vk::Space;
    case Qt::Key_PageUp:
        return vk::PageUp;
    case Qt::Key_PageDown:
        return vk::PageDown;
    case Qt::Key_End:
        return vk::End;
    case Qt::Key_Home:
        return vk::Home;
    case Qt::Key_Left:
        return vk::Left;
    case Qt::Key_Up:
        return vk::Up;
    case Qt::Key_Right:
        return vk::Right;
    case Qt::Key_Down:
        return vk::Down;
    case Qt::Key_Insert:
        return vk::Insert;
    case Qt::Key_Delete:
        return vk::Delete;
    case Qt::Key_Menu:
        return vk::Apps;
    default:
        return 0;
    }
}

bool isSystemKey(uint32_t virtualKey, bool altHeld) {
    return altHeld || virtualKey == vk::Alt || virtualKey == vk::F10;
}

} // namespace platform
