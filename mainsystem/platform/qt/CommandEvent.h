#pragma once
// Qt-only header (for the window code, fontshim and the hook stand-in): the game window's
// command event, our WM_COMMAND. Menu and accelerator commands travel as this event so
// that an event filter on the window (the message hook) can see and forward them.
#include "platform/Command.h"

#include <QEvent>

#include <cstdint>

namespace platform {

class CommandEvent : public QEvent {
public:
    CommandEvent(uint16_t id, CommandSource source) : QEvent(type()), m_id(id), m_source(source) {}
    uint16_t id() const { return m_id; }
    CommandSource source() const { return m_source; }
    // The registered event type, the same in every library of the process.
    static QEvent::Type type();

private:
    uint16_t m_id;
    CommandSource m_source;
};

} // namespace platform
