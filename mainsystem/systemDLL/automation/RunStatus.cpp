/*
 * Keeps the process-wide outcome of a run behind one mutex, with the headless flag as a separate
 * atomic. The end reason, start problem and signal keep the first value noted, while failure
 * messages accumulate. resetRunStatus clears all of these but leaves the headless flag as it is.
 */
#include "automation/RunStatus.h"

#include "base/ErrorBox.h"
#include "platform/CodePage.h"

#include <atomic>
#include <mutex>

namespace frame {

namespace {
std::mutex g_mutex;
std::string g_reason;
std::string g_failure;
bool g_failed = false;
int g_signal = 0;
StartProblem g_startProblem = StartProblem::None;
std::string g_startMessage;
std::atomic<bool> g_headless{false};
} // namespace

void resetRunStatus() {
    std::lock_guard lock(g_mutex);
    g_reason.clear();
    g_failure.clear();
    g_failed = false;
    g_signal = 0;
    g_startProblem = StartProblem::None;
    g_startMessage.clear();
}

void noteStartProblem(StartProblem problem, std::string_view message) {
    std::lock_guard lock(g_mutex);
    if (g_startProblem != StartProblem::None)
        return;
    g_startProblem = problem;
    g_startMessage = message;
}

StartProblem startProblem() {
    std::lock_guard lock(g_mutex);
    return g_startProblem;
}

std::string startProblemMessage() {
    std::lock_guard lock(g_mutex);
    return g_startMessage;
}

void noteEndReason(std::string_view reason) {
    std::lock_guard lock(g_mutex);
    if (g_reason.empty())
        g_reason = reason;
}

std::string endReason() {
    std::lock_guard lock(g_mutex);
    return g_reason.empty() ? std::string("quit") : g_reason;
}

void noteRunFailure(std::string_view message) {
    std::lock_guard lock(g_mutex);
    // Kept apart from the text, so a failure with an empty message still counts. Noting "a" and
    // then "b" gives "a; b".
    g_failed = true;
    if (!g_failure.empty())
        g_failure += "; ";
    g_failure += message;
}

bool runFailed() {
    std::lock_guard lock(g_mutex);
    return g_failed;
}

std::string runFailureMessage() {
    std::lock_guard lock(g_mutex);
    return g_failure;
}

void noteSignal(int signalNumber) {
    // Must return before the lock below is taken, because it locks the same non-recursive mutex.
    // If "script" was noted earlier, that reason stays, yet signal 15 is still recorded for
    // endSignal.
    noteEndReason("signal");
    std::lock_guard lock(g_mutex);
    if (g_signal == 0)
        g_signal = signalNumber;
}

int endSignal() {
    std::lock_guard lock(g_mutex);
    return g_signal;
}

void endWithEngineError(const OCException& error) {
    // Noted before the box: a headless box without an answer must not hide the error.
    noteEndReason("error");
    noteRunFailure(platform::toUtf8(errorBoxText(error).view()));
    showErrorBox(error);
}

bool headlessRun() { return g_headless.load(); }
void setHeadlessRun(bool headless) { g_headless.store(headless); }

} // namespace frame
