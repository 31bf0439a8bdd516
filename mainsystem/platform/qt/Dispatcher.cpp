#include "platform/qt/Dispatcher.h"

#include <QSocketNotifier>

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <sys/eventfd.h>
#include <unistd.h>

namespace platform {

namespace {

// One call handed to the window thread by a blocking dispatch. The caller may give way
// (shut-down) before the window thread takes it; then it must never run, because it
// refers to the caller's stack.
struct PendingCall {
    enum State : int { Pending, Running, Done, Abandoned };
    std::function<void()> fn;
    std::atomic<int> state{Pending};
    Event done;
    std::exception_ptr error;
};

} // namespace

Dispatcher::Dispatcher()
    : m_wakeFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      m_notifier(std::make_unique<QSocketNotifier>(m_wakeFd, QSocketNotifier::Read)) {
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { runOne(); });
}

Dispatcher::~Dispatcher() {
    if (m_wakeFd >= 0)
        close(m_wakeFd);
}

void Dispatcher::detach() {
    {
        std::lock_guard lock(m_mutex);
        m_detached = true;
        m_queue.clear();
    }
    // The notifier belongs to the window thread; a caller still inside dispatch may be
    // the one that releases the dispatcher itself.
    m_notifier.reset();
}

void Dispatcher::wake() {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(m_wakeFd, &one, sizeof one);
}

bool Dispatcher::post(std::function<void()> fn) {
    std::lock_guard lock(m_mutex);
    if (m_detached)
        return false;
    m_queue.push_back(std::move(fn));
    if (!m_wakePending) {
        m_wakePending = true;
        wake();
    }
    return true;
}

void Dispatcher::runOne() {
    uint64_t count = 0;
    [[maybe_unused]] const ssize_t n = read(m_wakeFd, &count, sizeof count);
    // One call per wake: a call that runs a loop of its own (a menu, a dialog) leaves the
    // next wake to that loop, so later calls still run, and in order.
    std::function<void()> fn;
    {
        std::lock_guard lock(m_mutex);
        m_wakePending = false;
        if (m_queue.empty())
            return;
        fn = std::move(m_queue.front());
        m_queue.pop_front();
        if (!m_queue.empty()) {
            m_wakePending = true;
            wake();
        }
    }
    fn();
}

void Dispatcher::dispatch(std::function<void()> fn, Dispatch mode) {
    if (mode == Dispatch::Queued) {
        post(std::move(fn));
        return;
    }
    auto call = std::make_shared<PendingCall>();
    call->fn = std::move(fn);
    const bool posted = post([call] {
        int expected = PendingCall::Pending;
        if (!call->state.compare_exchange_strong(expected, PendingCall::Running))
            return;
        try {
            call->fn();
        } catch (...) {
            call->error = std::current_exception();
        }
        call->state.store(PendingCall::Done);
        call->done.set();
    });
    if (!posted)
        return;
    Event* events[] = {&m_giveWay, &call->done};
    if (waitAny(events) == 0) {
        int expected = PendingCall::Pending;
        if (call->state.compare_exchange_strong(expected, PendingCall::Abandoned))
            return;
        // Already running on the window thread: it uses our stack, so let it finish.
        call->done.wait();
    }
    if (call->error)
        std::rethrow_exception(call->error);
}

} // namespace platform
