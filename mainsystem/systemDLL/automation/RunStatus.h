#pragma once
// How the run is going and how it ended: what the launcher is told when run() returns,
// and the reason of the trace's "end" line.
#include <string>
#include <string_view>

class OCException;

namespace frame {

void resetRunStatus();

// Why the run ended: "script" (the script came to its end), "quit" (the player closed the
// game), "nostart" (no start script), "error" (an engine error ended it), "autoplay" (an
// act failed), "box" (a headless message box had no answer), "startup" (the game could
// not be opened), "signal" (SIGTERM or SIGINT), "chooser" (the game chooser was closed
// without a game). The first reason noted wins.
void noteEndReason(std::string_view reason);
std::string endReason();

// A failure the launcher reports (UTF-8); the run then exits non-zero. Later failures are
// added to the first.
void noteRunFailure(std::string_view message);
bool runFailed();
std::string runFailureMessage();

// Why the game could not start (the launcher exits 3 and says it), with the player's
// message (UTF-8). run() itself goes on as it always did; the first problem noted wins.
enum class StartProblem { None = 0, NoGameIni = 1, NoStartKey = 2, StartScriptMissing = 3 };
void noteStartProblem(StartProblem problem, std::string_view message);
StartProblem startProblem();
std::string startProblemMessage();

// SIGTERM or SIGINT asked the run to end: the end reason "signal", and the launcher exits
// with 128 + the signal's number. 0 when no signal came.
void noteSignal(int signalNumber);
int endSignal();

// An engine error (any OCException but the quit and load hand-overs) ends the run: the end
// reason "error", the error box's text as the failure the launcher reports, then the box.
void endWithEngineError(const OCException& error);

// Runs without a screen or sound device (vnplay --headless); sound output uses its null
// device then.
bool headlessRun();
void setHeadlessRun(bool headless);

} // namespace frame
