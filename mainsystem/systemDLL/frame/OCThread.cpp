/*
 * Runs the script thread and wraps the events and thread handle it depends on. startThread links
 * the window, readies the events and flags, then launches threadProcedure, which calls the derived
 * class's threadBody and turns an escaping exception into an orderly end. Afterwards the window is
 * asked to close, unless stopThread cleared postClose first. Events are manual-reset and keep
 * their state while they exist, so a quitEvent set by stopThread stays set until closeEvents drops
 * it.
 */
#include "frame/OCThread.h"

#include "automation/RunStatus.h"
#include "base/ErrorBox.h"
#include "base/OCException.h"
#include "frame/OCGameApplication.h"

#include <cerrno>
#include <cstring>
#include <system_error>

OCEvent::~OCEvent() = default;

void OCEvent::create(bool manualReset, bool initiallySet) {
    if (m_event)
        return;
    m_event = std::make_unique<platform::Event>(manualReset ? platform::ResetMode::Manual
                                                            : platform::ResetMode::Auto,
                                                initiallySet);
}

void OCEvent::close() { m_event.reset(); }

void OCEvent::set() {
    if (m_event)
        m_event->set();
}

void OCEvent::reset() {
    if (m_event)
        m_event->reset();
}

void OCEvent::pulse() {
    if (m_event)
        m_event->pulse();
}

OCThreadHandle::~OCThreadHandle() {
    // Destroying a joinable std::thread terminates the process, so it is joined or detached here.
    // Joining only after m_finished is set keeps the destructor from waiting on a body still at
    // work.
    if (!m_thread.joinable())
        return;
    if (m_finished->isSet())
        m_thread.join();
    else
        m_thread.detach();
}

void OCThreadHandle::start(std::function<void()> body) {
    // Assigning over a joinable std::thread would terminate the process, so an earlier thread is
    // waited out first, without limit.
    if (m_thread.joinable())
        waitFor(platform::WaitInfinite);
    m_finished = std::make_shared<platform::Event>();
    try {
        // The thread holds its own share of the event, so setting it stays valid after the handle
        // is abandoned or destroyed.
        auto finished = m_finished;
        m_thread = std::thread([body = std::move(body), finished] {
            body();
            finished->set();
        });
    } catch (const std::system_error& e) {
        const int number = e.code().value();
        if (number == EINVAL)
            throw errorFromUtf8(static_cast<uint32_t>(number), "引数が無効か、スタック サイズが不正\n");
        throw errorFromUtf8(static_cast<uint32_t>(number), std::strerror(number));
    }
    m_id = m_thread.get_id();
}

// joinable() is tested first because m_finished is null until the first start.
bool OCThreadHandle::isRunning() const { return m_thread.joinable() && !m_finished->isSet(); }

bool OCThreadHandle::waitFor(int timeoutMs) {
    if (!m_thread.joinable())
        return true;
    // std::thread has no timed join, so the time limit applies to the event. On a timeout the
    // thread stays joinable and can be waited for again.
    if (!m_finished->wait(timeoutMs))
        return false;
    m_thread.join();
    return true;
}

void OCThreadHandle::abandon() {
    if (m_thread.joinable())
        m_thread.detach();
}

OCThread::OCThread() = default;

OCThread::~OCThread() = default;

OCEvent& OCThread::eventAt(GameEvent e) {
    switch (e) {
    case GameEvent::Quit:
        return quitEvent;
    case GameEvent::Run:
        return runEvent;
    case GameEvent::Load:
        return loadEvent;
    case GameEvent::Advance:
        return advanceEvent;
    case GameEvent::Input:
        return inputEvent;
    case GameEvent::Menu:
        return menuEvent;
    case GameEvent::Accelerator:
    case GameEvent::Count:
        break;
    }
    return acceleratorEvent;
}

void OCThread::createEvents() {
    for (int i = 0; i < static_cast<int>(GameEvent::Count); ++i)
        eventAt(static_cast<GameEvent>(i)).create(true, false);
}

void OCThread::closeEvents() {
    for (int i = 0; i < static_cast<int>(GameEvent::Count); ++i) {
        // The load event survives with its state, so a request already set reaches the next
        // thread; createEvents leaves it as it is.
        if (static_cast<GameEvent>(i) != GameEvent::Load)
            eventAt(static_cast<GameEvent>(i)).close();
    }
}

void OCThread::startThread(OCGameApplication* window) {
    m_window.store(window);
    createEvents();
    acceleratorCommand = -1;
    menuCommand = -1;
    postClose = 1;
    closeWithoutAsking = 0;
    m_handle.start([this] { threadProcedure(); });
}

bool OCThread::stopThread(int timeoutMs) {
    if (!m_handle.exists())
        return true;
    // Cleared before quitEvent is set, so that the woken thread already sees 0 and posts no close
    // request.
    postClose = 0;
    quitEvent.set();
    if (m_handle.waitFor(timeoutMs))
        return true;
    m_handle.abandon();
    return false;
}

void OCThread::threadProcedure() {
    try {
        threadBody();
    } catch (const exitException&) {
    } catch (const loadException&) {
    } catch (const OCException& e) {
        // An engine error, with a message or only a code (a failed wait, a refused
        // allocation): the player is told and the game ends.
        frame::endWithEngineError(e);
    } catch (const std::exception& e) {
        // Nothing may escape a thread: report it as an engine error and end.
        frame::endWithEngineError(errorFromUtf8(0xFFFFFFFFu, e.what()));
    }
    OCGameApplication* app = m_window.load();
    if (app && !app->destroyed()) {
        m_window.store(nullptr);
        if (postClose)
            app->postCloseRequest(closeWithoutAsking != 0);
    }
}
