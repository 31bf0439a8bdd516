#pragma once
// The engine's thread wrappers: a manual-reset event, a thread handle, a lock with a waiter
// count, and OCThread, the script thread part of the game object.
//
// A C++ thread cannot be terminated from outside. Every wait of every engine thread
// therefore includes its quit event, and stopping a thread only asks and waits.
#include "platform/Event.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class OCGameApplication;

class OCEvent {
public:
    OCEvent() = default;
    virtual ~OCEvent();
    OCEvent(const OCEvent&) = delete;
    OCEvent& operator=(const OCEvent&) = delete;

    // Creates the event only when none exists yet.
    virtual void create(bool manualReset = true, bool initiallySet = false);
    // Only when no other thread uses the event any more.
    virtual void close();
    // set/reset/pulse on an event that is not created do nothing.
    virtual void set();
    virtual void reset();
    virtual void pulse();

    bool isCreated() const { return m_event != nullptr; }
    bool isSet() const { return m_event && m_event->isSet(); }
    // The platform event to wait on; null when not created.
    platform::Event* event() const { return m_event.get(); }

private:
    std::unique_ptr<platform::Event> m_event;
};

// One thread. Destroying the handle of a thread that is still running cannot end it; the
// thread is then left to run out on its own (detached), which the owner must have avoided
// by stopping it first.
class OCThreadHandle {
public:
    OCThreadHandle() = default;
    ~OCThreadHandle();
    OCThreadHandle(const OCThreadHandle&) = delete;
    OCThreadHandle& operator=(const OCThreadHandle&) = delete;

    // Starts body on a new thread. Failure throws OCErrorException with the error number
    // ("引数が無効か、スタック サイズが不正\n" for an invalid argument).
    void start(std::function<void()> body);
    bool isRunning() const;
    // True when the thread has ended within the time (and is then joined).
    bool waitFor(int timeoutMs);
    // Leaves a thread that did not end to run out on its own.
    void abandon();
    std::thread::id id() const { return m_id; }
    bool exists() const { return m_thread.joinable(); }

private:
    std::thread m_thread;
    std::thread::id m_id;
    std::shared_ptr<platform::Event> m_finished;
};

// A critical section (recursive, as Windows' are) with a count of its holders and waiters.
class OCLock {
public:
    void acquire() {
        m_waiters.fetch_add(1);
        m_mutex.lock();
    }
    void release() {
        m_waiters.fetch_sub(1);
        m_mutex.unlock();
    }
    int32_t waiters() const { return m_waiters.load(); }
    // BasicLockable, for std::lock_guard.
    void lock() { acquire(); }
    void unlock() { release(); }

private:
    std::recursive_mutex m_mutex;
    std::atomic<int32_t> m_waiters{0};
};

// The seven events of the script thread, by index: the order in which waits list them,
// so that quit beats load and both beat input.
enum class GameEvent : int { Quit, Run, Load, Advance, Input, Menu, Accelerator, Count };

class OCThread {
public:
    OCThread();
    virtual ~OCThread();
    OCThread(const OCThread&) = delete;
    OCThread& operator=(const OCThread&) = delete;

    virtual void run() { runEvent.set(); }
    virtual void pause() { runEvent.reset(); }
    virtual int hook() { return 0; }
    // The thread body; its result ends the thread.
    virtual int threadBody() = 0;

    // Links the window and starts the thread (the load event must exist already).
    void startThread(OCGameApplication* window);
    // Asks the thread to end (post-close off, quitEvent) and waits up to timeoutMs.
    // False when it did not end: it is then abandoned, still running.
    bool stopThread(int timeoutMs = 5000);
    bool threadRunning() const { return m_handle.isRunning(); }
    // Creates every event not created yet (manual reset, not set).
    void createEvents();
    void closeEvents();

    OCGameApplication* windowLink() const { return m_window.load(); }
    std::thread::id threadId() const { return m_handle.id(); }

    OCEvent& eventAt(GameEvent e);

    // Written by the window thread, read by the script thread after the matching event.
    std::atomic<int32_t> mouseX{0};
    std::atomic<int32_t> mouseY{0};
    std::atomic<int32_t> inputCode{0};
    std::atomic<int32_t> menuCommand{-1};
    std::atomic<int32_t> acceleratorCommand{-1};

    OCEvent quitEvent;
    OCEvent runEvent;
    OCEvent loadEvent;
    OCEvent advanceEvent;
    OCEvent inputEvent;
    OCEvent menuEvent;
    OCEvent acceleratorEvent;

    std::atomic<uint8_t> postClose{0};
    std::atomic<uint8_t> closeWithoutAsking{0};

private:
    void threadProcedure();

    std::atomic<OCGameApplication*> m_window{nullptr};
    OCThreadHandle m_handle;
};
