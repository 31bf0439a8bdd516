#include "platform/qt/CommandEvent.h"

namespace platform {

QEvent::Type CommandEvent::type() {
    // Registered once in the platform library, so the engine, fontshim and the hook
    // stand-in agree on the number.
    static const QEvent::Type t = static_cast<QEvent::Type>(QEvent::registerEventType());
    return t;
}

} // namespace platform
