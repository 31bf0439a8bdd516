/*
 * Turns termination signals into ordinary callbacks with a pipe: the handler writes the signal's
 * number as one byte, and a watcher thread blocked in read passes it to the callback. The handler
 * reaches the pipe through process-wide globals, so two objects must not be alive at once.
 */
#include "platform/TerminationSignals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace platform {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT};

// What the handler may touch: plain file descriptors and a lock-free counter.
std::atomic<int> g_writeFd{-1};
std::atomic<int> g_seen{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void onTerminationSignal(int number) {
    // The handler can interrupt code that is about to read errno, and write may change it.
    const int savedErrno = errno;
    // fetch_add returns the count before this signal, so the first gets 0 and goes on; a second
    // SIGINT exits with 128 + 2 = 130.
    if (g_seen.fetch_add(1) > 0)
        _exit(128 + number);
    const int fd = g_writeFd.load();
    if (fd >= 0) {
        const auto byte = static_cast<unsigned char>(number);
        [[maybe_unused]] const ssize_t n = write(fd, &byte, 1);
    }
    errno = savedErrno;
}

} // namespace

struct TerminationSignals::State {
    int readFd = -1;
    int writeFd = -1;
    struct sigaction previous[std::size(kSignals)] = {};
    std::thread watcher;
};

TerminationSignals::TerminationSignals(std::function<void(int)> onSignal) : m_state(std::make_unique<State>()) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return; // no hand-over: the signals keep their default action
    m_state->readFd = fds[0];
    m_state->writeFd = fds[1];
    g_seen.store(0);
    g_writeFd.store(fds[1]);
    m_state->watcher = std::thread([fd = fds[0], onSignal = std::move(onSignal)] {
        unsigned char byte = 0;
        for (;;) {
            const ssize_t n = read(fd, &byte, 1);
            if (n < 0 && errno == EINTR)
                continue;
            // 0 is the destructor's byte (no signal has that number), or the pipe is gone.
            if (n != 1 || byte == 0)
                return;
            if (onSignal)
                onSignal(byte);
        }
    });
    // Installed last, once the pipe and the watcher are ready for a byte.
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(kSignals); ++i)
        sigaction(kSignals[i], &action, &m_state->previous[i]);
}

TerminationSignals::~TerminationSignals() {
    if (m_state->writeFd < 0)
        return;
    // Order matters: the old handlers return before the descriptor is withdrawn, and the watcher
    // is joined before the pipe it reads is closed.
    for (size_t i = 0; i < std::size(kSignals); ++i)
        sigaction(kSignals[i], &m_state->previous[i], nullptr);
    g_writeFd.store(-1);
    const unsigned char stop = 0;
    [[maybe_unused]] const ssize_t n = write(m_state->writeFd, &stop, 1);
    if (m_state->watcher.joinable())
        m_state->watcher.join();
    close(m_state->readFd);
    close(m_state->writeFd);
}

} // namespace platform
