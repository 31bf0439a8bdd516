#pragma once
// SIGTERM and SIGINT (a desktop logging out, Ctrl+C in a terminal) as a request to end the
// run in order instead of the process dying on the spot.
//
// While a TerminationSignals object lives, the first of these signals is handed to its
// callback, which runs on a thread of the object's own (never inside the signal handler,
// which only writes one byte to a pipe). Any further signal ends the process at once with
// the exit status 128 + its number: a second Ctrl+C is the way out of a shut-down that
// hangs. The destructor puts the previous handlers back.
#include <functional>
#include <memory>

namespace platform {

class TerminationSignals {
public:
    explicit TerminationSignals(std::function<void(int signalNumber)> onSignal);
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace platform
