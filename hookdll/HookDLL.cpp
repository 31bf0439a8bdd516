#include "HookDLL.h"

#include "platform/qt/CommandEvent.h"

#include <QCoreApplication>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <set>

namespace {

using hookdll::WindowMessageEvent;

class MessageHook;
std::set<MessageHook*>& hooks();

class MessageHook : public QObject {
public:
    explicit MessageHook(QWidget* window) : m_window(window) { hooks().insert(this); }
    ~MessageHook() override { hooks().erase(this); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_window)
            return false;
        if (event->type() == platform::CommandEvent::type()) {
            // Seen, never taken: the window handles its command as well.
            if (m_forwardCommands && m_target) {
                auto* command = static_cast<platform::CommandEvent*>(event);
                QCoreApplication::postEvent(
                    m_target, new platform::CommandEvent(command->id(), command->source()));
            }
            return false;
        }
        if (event->type() != WindowMessageEvent::Type)
            return false;
        auto* message = static_cast<WindowMessageEvent*>(event);
        switch (message->message) {
        case hookdll::MessageForward:
            m_target = reinterpret_cast<QObject*>(message->wParam);
            m_forwardCommands = message->lParam == hookdll::WmCommand;
            return true;
        case hookdll::MessageHookHandle:
            m_remembered = message->wParam ? reinterpret_cast<void*>(message->lParam) : nullptr;
            return true;
        case hookdll::MessageQueryHook:
            message->result = reinterpret_cast<intptr_t>(m_remembered);
            return true;
        default:
            return false;
        }
    }

private:
    QPointer<QWidget> m_window;
    QPointer<QObject> m_target;
    bool m_forwardCommands = false;
    void* m_remembered = nullptr;
};

// The hooks alive now; a handle that is not here is refused.
std::set<MessageHook*>& hooks() {
    static std::set<MessageHook*> all;
    return all;
}

} // namespace

extern "C" __attribute__((visibility("default"))) void* GetMsgProc(void* window) {
    auto* w = static_cast<QWidget*>(window);
    if (!w)
        return nullptr;
    auto* hook = new MessageHook(w);
    w->installEventFilter(hook);
    // A window that goes away takes its hook with it, later: its children are destroyed
    // after this signal, and fontshim's companion among them still talks to the hook.
    QObject::connect(w, &QObject::destroyed, hook, &QObject::deleteLater);
    w->setProperty(hookdll::WindowMark, QVariant::fromValue(reinterpret_cast<quintptr>(hook)));
    return hook;
}

extern "C" __attribute__((visibility("default"))) int UnhookMsgProc(void* handle) {
    auto* hook = static_cast<MessageHook*>(handle);
    if (!hooks().count(hook))
        return 0;
    delete hook; // leaves the window's filter list and the set by itself
    return 1;
}
