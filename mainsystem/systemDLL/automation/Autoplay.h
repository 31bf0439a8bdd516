#pragma once
// Driving the engine without a person: the acts of an --autoplay file, delivered at the
// script thread's waits for the player, and the answers queued for message boxes.
//
// One act a line, "#" starts a comment:
//   click [X Y]  rclick [X Y]  move X Y  key NAME  wheel toward|away  menu ID  pick N
//   control ID [VALUE]  type TEXT
//   answer yes|no|cancel|ok|retry|abort|ignore  screenshot PATH  capture KIND STEP PATH
//   sleep MS  wait KIND  quit
// Every act except answer, capture and sleep first waits (at most 10 s) until the script
// thread waits for the player with nothing pending, then acts. pick waits for a wait that
// offers items and clicks the centre of the N-th (from 0, in the order of the trace's
// "choice" lines) as the player would: the mouse onto it first, then the click. capture
// arms at once (automation/Capture.h): the next effect of KIND writes its step STEP to PATH.
// control and type wait for a wait in which an engine dialog is open (automation/OpenDialog.h):
// control acts on the dialog's control ID (a button clicked, an edit focused with its text
// selected, a scroll bar, slider, list row or tab set to VALUE, a check box toggled or set to
// VALUE 0 or 1); type types TEXT (the rest of the line) into the focused edit as keys and
// input-method text. wait KIND waits for a wait of KIND (a movie played to its end) and
// then until it is over, acting on nothing. key goes to the open dialog when there is one (Escape cancels it, Enter
// presses its default button). A control the dialog does not have ends the run.
#include "automation/Capture.h"
#include "platform/MessageBox.h"
#include "platform/Surface.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class OCGameApplication;

namespace frame {

enum class ActKind {
    Click, RightClick, Move, Key, Wheel, Menu, Pick, Control, Type, Answer, Screenshot, Capture, Sleep, WaitEnd, Quit
};

struct Act {
    ActKind kind = ActKind::Click;
    int line = 0;
    std::string text; // the act as written (for reports and errors)
    bool hasPoint = false;
    int32_t x = 0;
    int32_t y = 0;
    uint32_t key = 0;    // virtual key
    bool control = false; // Ctrl+LETTER
    int32_t wheelDelta = 0;
    uint16_t command = 0;
    int32_t item = 0; // pick: the offered item's number
    int32_t controlId = 0;             // control: the dialog's control id
    std::optional<int64_t> value;      // control: VALUE
    std::string typed;                 // type: the text (UTF-8)
    std::string waitKind;              // wait: the kind of wait
    platform::Answer answer = platform::Answer::None;
    std::string path; // screenshot, capture; relative names are taken from the autoplay file's folder
    CaptureKind captureKind = CaptureKind::Transition;
    int32_t captureStep = 0;
    uint32_t ms = 0;
};

// False with a message naming the line when a line is not an act.
bool parseAutoplay(std::string_view text, std::string_view baseFolder, std::vector<Act>& acts,
                   std::string& error);
bool loadAutoplay(const std::string& path, std::vector<Act>& acts, std::string& error);

// Answers queued for the next message boxes, in order.
class AnswerQueue {
public:
    void push(platform::Answer answer);
    // Puts an answer first; the ticket withdraws it when no box took it.
    uint64_t pushFront(platform::Answer answer);
    void withdraw(uint64_t ticket);
    std::optional<platform::Answer> take();

private:
    std::mutex m_mutex;
    std::deque<std::pair<uint64_t, platform::Answer>> m_answers;
    uint64_t m_next = 1;
};

// Answers boxes from the queue. Without a queued answer a headless run ends (the failure
// quotes the box's text); otherwise the player answers through `fallback`.
platform::MessageBoxHandler automationBoxHandler(AnswerQueue& answers, bool headless,
                                                 platform::MessageBoxHandler fallback);
// Reports every box and its answer as "box<TAB>TEXT<TAB>ANSWER".
platform::MessageBoxHandler reportingBoxHandler(platform::MessageBoxHandler inner);

// The captures of one run: what an earlier run left armed is dropped, a capture the game
// cannot serve ends the run as a failed act does, and one still armed when this ends
// (with the run) fails it.
class RunCaptures {
public:
    explicit RunCaptures(OCGameApplication& app);
    ~RunCaptures();
    RunCaptures(const RunCaptures&) = delete;
    RunCaptures& operator=(const RunCaptures&) = delete;
};

// Takes the acts before the first one that waits for the player, before the game starts:
// answers are queued for the boxes of start-up, captures armed for its first effects.
void takeLeadingActs(std::vector<Act>& acts, AnswerQueue& answers);

class AutoplayDriver {
public:
    AutoplayDriver(OCGameApplication& app, std::vector<Act> acts, AnswerQueue& answers, bool headless);
    ~AutoplayDriver();
    void start();
    void stop();

    // How long an act waits for the script to wait for the player.
    static constexpr int kActTimeoutMs = 10000;

private:
    struct Release {
        enum class What { Button, Key } what = What::Button;
        bool right = false;
        uint32_t key = 0;
        int32_t x = 0;
        int32_t y = 0;
    };
    void run();
    bool waitForPlayer(int timeoutMs);
    // Until the script thread waits for the player in a wait that offers items; their hit
    // rectangles, or nothing after timeoutMs.
    std::optional<std::vector<platform::Rect>> waitForOffer(int timeoutMs);
    // Hovers over the act's item, then clicks it; false when the run has failed.
    bool pick(const Act& act);
    // Until the script thread waits for the player while an engine dialog is open.
    bool waitForDialog(int timeoutMs);
    // control and type; false when the run has failed.
    bool actOnDialog(const Act& act);
    // wait KIND: false (and the run failed) when no such wait came or it did not end.
    bool waitForEnd(const Act& act);
    void flush();
    void deliver(const Act& act);
    void deliverRelease();
    void fail(const std::string& message);
    void sleepFor(uint32_t ms);

    OCGameApplication& m_app;
    std::vector<Act> m_acts;
    AnswerQueue& m_answers;
    bool m_headless;
    std::optional<Release> m_pendingRelease;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace frame
