/*
 * Turns an autoplay script into a list of acts and plays them against the running game as if a
 * player sat there. The text is parsed into acts first; leading answers and captures can be taken
 * out before the driver starts, and the driver's own thread works through the rest. Input goes in
 * while the game waits for the player, and it runs on the window thread through blocking calls. A
 * press leaves its release pending until a later act delivers it. Message boxes draw on a locked
 * queue of answers, and failures are noted for the run before a shutdown is posted.
 */
#include "automation/Autoplay.h"

#include "automation/OpenDialog.h"
#include "automation/RunStatus.h"
#include "base/Report.h"
#include "frame/OCGameApplication.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/WindowThread.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace frame {

namespace {

// Splits at whitespace, with no quoting. The pieces are views into the line, so the text behind it
// has to outlive them. A line of blanks gives an empty list: the inner loop runs to the end, start
// equals i, and nothing is added.
std::vector<std::string_view> tokens(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
        size_t start = i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
        if (i > start)
            out.push_back(line.substr(start, i - start));
    }
    return out;
}

// The cast to unsigned char matters: tolower is undefined for a negative char, which a byte of a
// UTF-8 text can be.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// True only if the whole token is a number that fits: "-5" passes, while "12px", "+5", an empty
// token and an overflowing one fail. After a false, value may still have been written (12 for
// "12px"), so callers must not use it.
bool integer(std::string_view s, int64_t& value) {
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    return ec == std::errc() && end == s.data() + s.size();
}

// Matches without regard to case: the fixed names first, then "ctrl+" and one letter. "Ctrl+s"
// becomes "ctrl+s", six characters long, and gives the key code of 'S' with control set. Upper
// case is needed because virtual key codes for letters are those of the capitals.
bool keyByName(std::string_view name, uint32_t& key, bool& control) {
    const std::string n = lower(name);
    control = false;
    static const std::pair<const char*, uint32_t> named[] = {
        {"enter", platform::vk::Return}, {"space", platform::vk::Space},
        {"escape", platform::vk::Escape}, {"shift", platform::vk::Shift},
        {"up", platform::vk::Up},         {"down", platform::vk::Down},
        {"left", platform::vk::Left},     {"right", platform::vk::Right},
        {"apps", platform::vk::Apps},
    };
    for (const auto& [text, code] : named) {
        if (n == text) {
            key = code;
            return true;
        }
    }
    if (n.size() == 6 && n.compare(0, 5, "ctrl+") == 0 && std::isalpha(static_cast<unsigned char>(n[5]))) {
        key = static_cast<uint32_t>(std::toupper(static_cast<unsigned char>(n[5])));
        control = true;
        return true;
    }
    return false;
}

bool answerByName(std::string_view name, platform::Answer& answer) {
    static const std::pair<const char*, platform::Answer> named[] = {
        {"yes", platform::Answer::Yes},     {"no", platform::Answer::No},
        {"cancel", platform::Answer::Cancel}, {"ok", platform::Answer::Ok},
        {"retry", platform::Answer::Retry}, {"abort", platform::Answer::Abort},
        {"ignore", platform::Answer::Ignore},
    };
    const std::string n = lower(name);
    for (const auto& [text, a] : named) {
        if (n == text) {
            answer = a;
            return true;
        }
    }
    return false;
}

// The bound a < b stops both loops, so a text of nothing but whitespace ends with a equal to b and
// gives an empty string, which callers use to detect a missing argument.
std::string trimmed(std::string_view s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a])))
        ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1])))
        --b;
    return std::string(s.substr(a, b - a));
}

} // namespace

// Reads the text line by line into acts, stopping at the first bad line. On false, error names
// that line and acts still holds the lines before it, so a caller must go by the result and not by
// whether acts is empty. Empty and comment lines give no act but are counted, so that the numbers
// in messages match the file. A '\r' before the newline counts as whitespace and falls away.
bool parseAutoplay(std::string_view text, std::string_view baseFolder, std::vector<Act>& acts,
                   std::string& error) {
    acts.clear();
    int lineNumber = 0;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        // A '#' cuts the line wherever it stands, even within a word, so typed text and file names
        // cannot hold one.
        if (size_t hash = line.find('#'); hash != std::string_view::npos)
            line = line.substr(0, hash);
        const std::vector<std::string_view> t = tokens(line);
        if (t.empty()) {
            if (end == text.size())
                break;
            continue;
        }
        Act act;
        act.line = lineNumber;
        // Relative paths are taken from baseFolder and not from the process's current folder, so a
        // script writes to the same place wherever the run is started.
        auto besideActs = [&](const std::string& name) {
            const std::filesystem::path p(name);
            return p.is_absolute() ? name : (std::filesystem::path(baseFolder) / p).string();
        };
        // Kept as written, without the comment: it is what failure messages quote and what the
        // "input" reports carry.
        act.text = trimmed(line);
        const std::string verb = lower(t[0]);
        auto bad = [&](const char* why) {
            error = "autoplay line " + std::to_string(lineNumber) + ": " + why + ": " + act.text;
            return false;
        };
        // Reads t[1] and t[2] unchecked, so callers must have made sure of three tokens first. In
        // "move" the size test stands before the call for this reason.
        auto point = [&]() -> bool {
            int64_t x = 0, y = 0;
            if (!integer(t[1], x) || !integer(t[2], y))
                return false;
            act.hasPoint = true;
            act.x = static_cast<int32_t>(x);
            act.y = static_cast<int32_t>(y);
            return true;
        };
        if (verb == "click" || verb == "rclick") {
            act.kind = verb == "click" ? ActKind::Click : ActKind::RightClick;
            // Without a point hasPoint stays unset, and deliver() then clicks wherever the game
            // last had the mouse.
            if (t.size() == 3) {
                if (!point())
                    return bad("X and Y must be numbers");
            } else if (t.size() != 1) {
                return bad("takes no argument or X Y");
            }
        } else if (verb == "move") {
            act.kind = ActKind::Move;
            if (t.size() != 3 || !point())
                return bad("takes X Y");
        } else if (verb == "key") {
            act.kind = ActKind::Key;
            if (t.size() != 2 || !keyByName(t[1], act.key, act.control))
                return bad("takes Enter, Space, Escape, Shift, Up, Down, Left, Right, Apps or Ctrl+LETTER");
        } else if (verb == "wheel") {
            act.kind = ActKind::Wheel;
            // A wrong number of arguments leaves dir empty, which matches neither word and so ends
            // in the same message as a wrong word.
            const std::string dir = t.size() == 2 ? lower(t[1]) : std::string();
            if (dir == "toward")
                act.wheelDelta = -120;
            else if (dir == "away")
                act.wheelDelta = 120;
            else
                return bad("takes toward or away");
        } else if (verb == "menu") {
            act.kind = ActKind::Menu;
            int64_t id = 0;
            // The range test comes before the cast to 16 bits; without it 65537 would turn into
            // command 1.
            if (t.size() != 2 || !integer(t[1], id) || id < 0 || id > 0xFFFF)
                return bad("takes a command number");
            act.command = static_cast<uint16_t>(id);
        } else if (verb == "pick") {
            act.kind = ActKind::Pick;
            int64_t item = 0;
            if (t.size() != 2 || !integer(t[1], item) || item < 0 || item > INT32_MAX)
                return bad("takes the number of an offered item, from 0");
            act.item = static_cast<int32_t>(item);
        } else if (verb == "control") {
            act.kind = ActKind::Control;
            int64_t id = 0, value = 0;
            if (t.size() < 2 || t.size() > 3 || !integer(t[1], id) || id < 0 || id > 0xFFFF)
                return bad("takes a control id and an optional VALUE");
            act.controlId = static_cast<int32_t>(id);
            if (t.size() == 3) {
                if (!integer(t[2], value))
                    return bad("VALUE must be a number");
                act.value = value;
            }
        } else if (verb == "type") {
            act.kind = ActKind::Type;
            // The text is the rest of the line, spaces inside it kept.
            act.typed = trimmed(line.substr(line.find(t[0]) + t[0].size()));
            if (act.typed.empty())
                return bad("takes the text to type");
        } else if (verb == "answer") {
            act.kind = ActKind::Answer;
            if (t.size() != 2 || !answerByName(t[1], act.answer))
                return bad("takes yes, no, cancel, ok, retry, abort or ignore");
        } else if (verb == "screenshot") {
            act.kind = ActKind::Screenshot;
            // The path is the rest of the line, so that it may hold spaces.
            const std::string rest = trimmed(line.substr(line.find(t[0]) + t[0].size()));
            if (rest.empty())
                return bad("takes a file name");
            act.path = besideActs(rest);
        } else if (verb == "capture") {
            act.kind = ActKind::Capture;
            if (t.size() < 4)
                return bad("takes KIND STEP PATH");
            // Looked up while parsing, so a misspelt kind is refused before the game gets any
            // input.
            const std::optional<CaptureKind> kind = captureKindNamed(lower(t[1]));
            if (!kind)
                return bad(("KIND is one of: " + captureKindNames()).c_str());
            int64_t step = 0;
            if (!integer(t[2], step) || step < 0 || step > INT32_MAX)
                return bad("STEP is a step number from 0");
            act.captureKind = *kind;
            act.captureStep = static_cast<int32_t>(step);
            // The path is the rest of the line after the step.
            const size_t stepAt = line.find(t[2], line.find(t[1]) + t[1].size());
            // The demand for four tokens guarantees that something follows the step, so the path
            // is not empty here. Spaces inside it are kept: after a step of 3, "my shots/a.png"
            // stays one path.
            act.path = besideActs(trimmed(line.substr(stepAt + t[2].size())));
        } else if (verb == "sleep") {
            act.kind = ActKind::Sleep;
            int64_t ms = 0;
            if (t.size() != 2 || !integer(t[1], ms) || ms < 0)
                return bad("takes milliseconds");
            act.ms = static_cast<uint32_t>(ms);
        } else if (verb == "wait") {
            act.kind = ActKind::WaitEnd;
            if (t.size() != 2)
                return bad("takes the kind of wait");
            // Kept in the case it was written in and not checked here: waitForEnd() compares it
            // exactly with the kind the game reports, so a misspelt kind shows up when the act is
            // played.
            act.waitKind = std::string(t[1]);
        } else if (verb == "quit") {
            act.kind = ActKind::Quit;
            if (t.size() != 1)
                return bad("takes no argument");
        } else {
            return bad("unknown act");
        }
        acts.push_back(std::move(act));
        if (end == text.size())
            break;
    }
    return true;
}

// Reads the whole file, then parses it with the file's own folder as the base for relative paths.
// An unreadable file and a bad line both come back as false with error set.
bool loadAutoplay(const std::string& path, std::vector<Act>& acts, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read the autoplay file " + path;
        return false;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::error_code ec;
    const std::string folder = std::filesystem::absolute(path, ec).parent_path().string();
    return parseAutoplay(text, folder, acts, error);
}

void AnswerQueue::push(platform::Answer answer) {
    std::lock_guard lock(m_mutex);
    m_answers.emplace_back(m_next++, answer);
}

// Puts an answer ahead of those already queued and returns a ticket by which it can be withdrawn.
// deliver() takes 0 for "no ticket", so a counter that handed out 0 would leave that answer in the
// queue.
uint64_t AnswerQueue::pushFront(platform::Answer answer) {
    std::lock_guard lock(m_mutex);
    const uint64_t ticket = m_next++;
    m_answers.emplace_front(ticket, answer);
    return ticket;
}

// Does nothing if the answer has been taken meanwhile. Tickets are compared rather than answers,
// so an equal answer queued by the script stays.
void AnswerQueue::withdraw(uint64_t ticket) {
    std::lock_guard lock(m_mutex);
    std::erase_if(m_answers, [ticket](const auto& a) { return a.first == ticket; });
}

std::optional<platform::Answer> AnswerQueue::take() {
    std::lock_guard lock(m_mutex);
    if (m_answers.empty())
        return std::nullopt;
    const platform::Answer a = m_answers.front().second;
    m_answers.pop_front();
    return a;
}

// Tries the queue, then the fallback unless the run is headless. With neither, the run is marked
// as failed and closed, and the box still gets a dismissing answer so that its caller can return.
// The handler holds the queue by reference, so the queue must outlive it.
platform::MessageBoxHandler automationBoxHandler(AnswerQueue& answers, bool headless,
                                                 platform::MessageBoxHandler fallback) {
    return [&answers, headless, fallback](const platform::MessageBoxRequest& r) {
        if (auto a = answers.take())
            return *a;
        if (!headless && fallback)
            return fallback(r);
        // Nobody can answer: the run ends, quoting what it asked.
        noteRunFailure("a message box had no answer: \"" + r.text + "\"");
        noteEndReason("box");
        if (OCGameApplication* app = theApplication())
            app->postShutdown();
        return platform::dismissAnswer(r.style);
    };
}

// Wraps another handler and reports the box together with the answer it got, which is why the
// report comes after the call to inner. With no inner handler the box's first button is the
// answer.
platform::MessageBoxHandler reportingBoxHandler(platform::MessageBoxHandler inner) {
    return [inner](const platform::MessageBoxRequest& r) {
        const platform::Answer a = inner ? inner(r) : platform::firstButton(r.style);
        if (report::active())
            report::emit("box", {platform::fromUtf8(r.text), platform::answerName(a)});
        return a;
    };
}

// Keeps references to the application and the answer queue, which the driver's thread uses until
// stop() has joined it; both must outlive the driver.
AutoplayDriver::AutoplayDriver(OCGameApplication& app, std::vector<Act> acts, AnswerQueue& answers,
                               bool headless)
    : m_app(app), m_acts(std::move(acts)), m_answers(answers), m_headless(headless) {}

AutoplayDriver::~AutoplayDriver() { stop(); }

void AutoplayDriver::start() {
    // A thread not yet joined is still joinable, even after run() has returned, so a repeated call
    // does not play the acts a second time.
    if (!m_thread.joinable())
        m_thread = std::thread([this] { run(); });
}

void AutoplayDriver::stop() {
    // The flag is set before the waits are cancelled: a thread woken while it was still false
    // could go on to another act or another wait, and the join would hang on it.
    m_stop = true;
    m_app.game().playerWaits.cancel();
    if (m_thread.joinable())
        m_thread.join();
}

namespace {

void arm(const Act& act) {
    ArmedCapture c;
    c.kind = act.captureKind;
    c.step = act.captureStep;
    c.path = act.path;
    c.where = "autoplay line " + std::to_string(act.line) + ": " + act.text;
    armCapture(std::move(c));
}

} // namespace

// Owns the process-wide capture state for the length of one run. The failure handler holds the
// application by reference, so the application must outlive this object.
RunCaptures::RunCaptures(OCGameApplication& app) {
    takeAllCaptures(); // what an earlier run of this process left armed is not this run's
    setCaptureFailureHandler([&app](const std::string& message) {
        noteRunFailure(message);
        noteEndReason("autoplay");
        app.postShutdown();
    });
}

RunCaptures::~RunCaptures() {
    // Removed first, so that no later capture failure calls into an application that may be gone.
    setCaptureFailureHandler({});
    // A capture the game never came to is a failed run: its screen was not checked.
    for (const ArmedCapture& c : takeAllCaptures())
        noteRunFailure(c.where + ": still armed when the run ended (no " + std::string(captureKindName(c.kind)) +
                       " came after it)");
}

// Carries out the answers and captures at the head of the script at once, so that they are in
// place before the driver plays anything, and removes them so that they are not played twice. It
// stops at the first other act: of answer, capture, click, answer, the first two are taken and the
// last stays for the driver.
void takeLeadingActs(std::vector<Act>& acts, AnswerQueue& answers) {
    size_t taken = 0;
    for (; taken < acts.size(); ++taken) {
        if (acts[taken].kind == ActKind::Answer)
            answers.push(acts[taken].answer);
        else if (acts[taken].kind == ActKind::Capture)
            arm(acts[taken]);
        else
            break;
    }
    acts.erase(acts.begin(), acts.begin() + static_cast<std::ptrdiff_t>(taken));
}

// Notes the failure and asks the application to close, but does not end the driver's thread. The
// waiting methods return false after it so that run() leaves its loop.
void AutoplayDriver::fail(const std::string& message) {
    noteRunFailure(message);
    noteEndReason("autoplay");
    m_app.postShutdown();
}

// Sleeps in naps of at most 10 ms so that stop() is noticed soon: 25 ms go as about 10, 10 and 5.
// Unsigned subtraction keeps the elapsed time right when the tick counter wraps. Should the clock
// pass ms between the two reads, the remainder wraps to a huge number and the minimum still holds
// the nap to 10 ms.
void AutoplayDriver::sleepFor(uint32_t ms) {
    const uint32_t start = platform::tickMs();
    while (!m_stop && platform::tickMs() - start < ms)
        platform::sleepMs(std::min<uint32_t>(10, ms - (platform::tickMs() - start)));
}

void AutoplayDriver::flush() {
    // Everything queued for the window thread before now has run when this returns.
    platform::runOnWindowThread([] {}, platform::Dispatch::Blocking);
}

// True once the game waits for the player and the window thread has nothing left over that ends
// the wait. False means time ran out or stop() was called; callers look at m_stop to tell these
// apart, since a stop is not a failure.
bool AutoplayDriver::waitForPlayer(int timeoutMs) {
    PlayerWaitMonitor& monitor = m_app.game().playerWaits;
    const uint32_t start = platform::tickMs();
    for (;;) {
        if (m_stop)
            return false;
        // Lets input already sent take effect first. Otherwise the wait that the last act is about
        // to end would be taken for the next one.
        flush();
        const auto elapsed = static_cast<int>(platform::tickMs() - start);
        if (elapsed >= timeoutMs)
            return false;
        if (!monitor.waitUntilWaiting(timeoutMs - elapsed))
            continue;
        // What the window thread still had queued (a menu choice) may end the wait.
        flush();
        if (monitor.waiting())
            return true;
    }
}

// Waits for a wait that offers items and returns their rectangles. The time limit spans all the
// waits passed over, since each round gets only what is left of it. An empty optional means time
// ran out or the driver was stopped.
std::optional<std::vector<platform::Rect>> AutoplayDriver::waitForOffer(int timeoutMs) {
    PlayerWaitMonitor& monitor = m_app.game().playerWaits;
    const uint32_t start = platform::tickMs();
    for (;;) {
        const auto elapsed = static_cast<int>(platform::tickMs() - start);
        if (m_stop || elapsed >= timeoutMs)
            return std::nullopt;
        if (!waitForPlayer(timeoutMs - elapsed))
            continue;
        std::vector<platform::Rect> offered = monitor.offered();
        if (!offered.empty())
            return offered;
        // A wait without items: one that offers some may follow by itself (a timed wait
        // ends), so watch for the next wait.
        monitor.stillWaitingAfter(std::max(1, timeoutMs - static_cast<int>(platform::tickMs() - start)));
    }
}

// Sends no input: it finds the current wait, checks that it is of the expected kind and watches
// until it ends by itself. A wait of another kind fails the run at once instead of being sat out.
bool AutoplayDriver::waitForEnd(const Act& act) {
    // The longest a wait may last (a long movie) before the run gives up on it.
    constexpr uint32_t longestMs = 600000;
    const std::string where = "autoplay line " + std::to_string(act.line) + ": ";
    PlayerWaitMonitor& monitor = m_app.game().playerWaits;
    if (!waitForPlayer(kActTimeoutMs)) {
        if (!m_stop)
            fail(where + "no wait for the player within 10 s for \"" + act.text + "\"");
        return false;
    }
    if (monitor.kind() != act.waitKind) {
        fail(where + "\"" + act.text + "\": the game waits in a " + monitor.kind() + " wait");
        return false;
    }
    report::emit("input", {platform::fromUtf8(act.text)});
    const uint32_t start = platform::tickMs();
    // Looked at in steps of 100 ms, so that both m_stop and the ten-minute limit are checked while
    // a long wait goes on.
    while (!m_stop && monitor.stillWaitingAfter(100)) {
        if (platform::tickMs() - start > longestMs) {
            fail(where + "\"" + act.text + "\": the wait did not end");
            return false;
        }
    }
    return !m_stop;
}

// Clicks the middle of an offered item, so that a script need not know coordinates: an item from
// 100 to 300 across is clicked at x = 200. The rectangles are those read before the mouse moved;
// they are not read again after the hover.
bool AutoplayDriver::pick(const Act& act) {
    const std::string where = "autoplay line " + std::to_string(act.line) + ": ";
    const std::optional<std::vector<platform::Rect>> offered = waitForOffer(kActTimeoutMs);
    if (!offered) {
        if (!m_stop)
            fail(where + "no wait offering items within 10 s for \"" + act.text + "\"");
        return false;
    }
    if (static_cast<size_t>(act.item) >= offered->size()) {
        fail(where + "\"" + act.text + "\": the wait offers " + std::to_string(offered->size()) +
             (offered->size() == 1 ? " item" : " items") + ", numbered from 0");
        return false;
    }
    // The release of an earlier press has to arrive before the new input, or the game would see
    // two presses in a row.
    deliverRelease();
    report::emit("input", {platform::fromUtf8(act.text)});
    const platform::Rect& r = (*offered)[static_cast<size_t>(act.item)];
    const int32_t x = (r.left + r.right) / 2;
    const int32_t y = (r.top + r.bottom) / 2;
    OCGameApplication& app = m_app;
    // The mouse onto the item first, so that it is highlighted and plays its hover sound
    // as for a player; the click follows once the wait has taken the move.
    platform::runOnWindowThread(
        [&app, x, y] {
            if (!app.destroyed() && app.window())
                app.onMouseMove(x, y);
        },
        platform::Dispatch::Blocking);
    if (!waitForPlayer(kActTimeoutMs)) {
        if (!m_stop)
            fail(where + "the wait did not come back after the mouse moved onto the item for \"" + act.text + "\"");
        return false;
    }
    platform::runOnWindowThread(
        [&app, x, y] {
            if (!app.destroyed() && app.window())
                app.onButtonDown(platform::MouseButton::Left, x, y);
        },
        platform::Dispatch::Blocking);
    // Not sent now: the press may end the wait, and the release then belongs to whatever the game
    // shows next. deliverRelease() sends it when a later act is due.
    m_pendingRelease = Release{Release::What::Button, false, 0, x, y};
    return true;
}

// Finding a wait is not enough, as the game also waits without a dialog, so it looks again about
// every 20 ms until the limit. The dialog is looked up on the window thread, and the blocking call
// makes the reference to the local flag valid.
bool AutoplayDriver::waitForDialog(int timeoutMs) {
    const uint32_t start = platform::tickMs();
    for (;;) {
        const auto elapsed = static_cast<int>(platform::tickMs() - start);
        if (m_stop || elapsed >= timeoutMs)
            return false;
        if (!waitForPlayer(timeoutMs - elapsed))
            continue;
        bool open = false;
        platform::runOnWindowThread([&open] { open = openDialog() != nullptr; }, platform::Dispatch::Blocking);
        if (open)
            return true;
        // A wait without a dialog: one may open by itself soon (the script goes on).
        m_app.game().playerWaits.stillWaitingAfter(20);
    }
}

bool AutoplayDriver::actOnDialog(const Act& act) {
    const std::string where = "autoplay line " + std::to_string(act.line) + ": ";
    if (!waitForDialog(kActTimeoutMs)) {
        if (!m_stop)
            fail(where + "no dialog open within 10 s for \"" + act.text + "\"");
        return false;
    }
    deliverRelease();
    report::emit("input", {platform::fromUtf8(act.text)});
    std::string error;
    bool done = false;
    platform::runOnWindowThread(
        [&] {
            // Looked up again, because the dialog may have closed between waitForDialog() and this
            // call.
            OpenDialog* dialog = openDialog();
            if (!dialog) {
                error = "the dialog closed before the act";
                return;
            }
            done = act.kind == ActKind::Control ? dialog->actOnControl(act.controlId, act.value, error)
                                                : dialog->typeText(act.typed, error);
        },
        platform::Dispatch::Blocking);
    if (!done) {
        // An empty error: the call gave way, the game is closing.
        if (!m_stop && !error.empty())
            fail(where + "\"" + act.text + "\": " + error);
        return false;
    }
    return true;
}

// Sends the pending release at most once: it is cleared before the call, so a release that the
// window or an open menu makes pointless is dropped and not tried again. Callers first wait until
// the game waits for the player.
void AutoplayDriver::deliverRelease() {
    if (!m_pendingRelease)
        return;
    const Release r = *m_pendingRelease;
    m_pendingRelease.reset();
    OCGameApplication& app = m_app;
    platform::runOnWindowThread(
        [&app, r] {
            // A menu that opened meanwhile took the release, as a real one would.
            if (app.destroyed() || !app.window() || app.window()->popupMenuOpen())
                return;
            if (r.what == Release::What::Key)
                app.onKeyUp(r.key);
            else
                app.onButtonUp(r.right ? platform::MouseButton::Right : platform::MouseButton::Left, r.x, r.y);
        },
        platform::Dispatch::Blocking);
}

// Plays one act that needs no dialog or offered item. Everything that touches the window runs in
// one blocking call, which is why the lambda may write to locals by reference. If the window is
// already gone the act has no effect and leaves no release.
void AutoplayDriver::deliver(const Act& act) {
    report::emit("input", {platform::fromUtf8(act.text)});
    OCGameApplication& app = m_app;
    bool screenshotFailed = false;
    uint64_t quitTicket = 0;
    if (act.kind == ActKind::Quit)
        quitTicket = m_answers.pushFront(platform::Answer::Yes);
    std::optional<Release> release;
    platform::runOnWindowThread(
        [&] {
            platform::Window* w = app.window();
            if (app.destroyed() || !w)
                return;
            const bool menuOpen = w->popupMenuOpen();
            // Read on the window thread when the act is played, so an act without a point uses the
            // position left by the moves before it.
            const int32_t x = act.hasPoint ? act.x : app.game().mouseX.load();
            const int32_t y = act.hasPoint ? act.y : app.game().mouseY.load();
            switch (act.kind) {
            case ActKind::Click:
            case ActKind::RightClick: {
                const bool right = act.kind == ActKind::RightClick;
                if (menuOpen) {
                    // A click beside an open menu closes it; its release follows.
                    w->closePopupMenu(-1);
                    app.onButtonUp(right ? platform::MouseButton::Right : platform::MouseButton::Left, x, y);
                    break;
                }
                // The press carries the point; a "move" before it is the way to hover first.
                app.onButtonDown(right ? platform::MouseButton::Right : platform::MouseButton::Left, x, y);
                release = Release{Release::What::Button, right, 0, x, y};
                break;
            }
            case ActKind::Move:
                app.onMouseMove(act.x, act.y);
                break;
            case ActKind::Key:
                // The order decides who gets the key: an open dialog first, then an open menu,
                // which the key closes, then the accelerators, and last the game itself. With a
                // dialog or menu open, control is not looked at.
                if (OpenDialog* dialog = openDialog()) {
                    dialog->pressKey(act.key);
                    break;
                }
                if (menuOpen) {
                    w->closePopupMenu(-1);
                    app.onKeyUp(act.key);
                    break;
                }
                if (act.control) {
                    for (const platform::Accelerator& a : acceleratorTable103()) {
                        if (a.virtualKey == act.key) {
                            w->postCommand(a.command, platform::CommandSource::Accelerator);
                            release = Release{Release::What::Key, false, act.key, 0, 0};
                            // Leaves the whole lambda, so that a key used as a shortcut does not
                            // also reach the game as a plain key press. A Ctrl letter missing from
                            // the table goes on to onKeyDown() below.
                            return;
                        }
                    }
                }
                app.onKeyDown(act.key);
                release = Release{Release::What::Key, false, act.key, 0, 0};
                break;
            case ActKind::Wheel:
                app.onWheel(act.wheelDelta);
                break;
            case ActKind::Menu:
                // With a popup menu open the command is the choice made in it; otherwise it is
                // posted as if chosen from the window's menu.
                if (menuOpen)
                    w->closePopupMenu(act.command);
                else
                    w->postCommand(act.command, platform::CommandSource::Menu);
                break;
            case ActKind::Screenshot:
                screenshotFailed = !w->saveScreenshot(act.path);
                break;
            case ActKind::Quit:
                app.onClose();
                break;
            case ActKind::Pick: // delivered by pick()
            case ActKind::Control: // by actOnDialog()
            case ActKind::Type:
            case ActKind::Answer:
            case ActKind::Capture:
            case ActKind::Sleep:
            case ActKind::WaitEnd:
                break;
            }
        },
        platform::Dispatch::Blocking);
    if (quitTicket)
        m_answers.withdraw(quitTicket);
    // Set after the blocking call, on the driver's own thread. It replaces the earlier release,
    // which run() has already delivered; acts without a press store an empty one.
    m_pendingRelease = release;
    if (screenshotFailed)
        fail("autoplay line " + std::to_string(act.line) + ": cannot write the screenshot " + act.path);
}

// The thread's body. Answers, sleeps and captures take effect without waiting for the game, and a
// pending release stays pending through them: "key Shift" followed by "sleep 500" holds the key
// down during the sleep. The other acts wait for the player's turn first, and one that cannot be
// played ends the loop.
void AutoplayDriver::run() {
    for (const Act& act : m_acts) {
        if (m_stop)
            return;
        if (act.kind == ActKind::Answer) {
            m_answers.push(act.answer);
            continue;
        }
        if (act.kind == ActKind::Sleep) {
            sleepFor(act.ms);
            continue;
        }
        if (act.kind == ActKind::Capture) {
            // Armed at once and kept out of the trace: where it falls among the game's
            // reports would depend on the scheduler.
            arm(act);
            continue;
        }
        if (act.kind == ActKind::Pick) {
            if (!pick(act))
                return;
            continue;
        }
        if (act.kind == ActKind::Control || act.kind == ActKind::Type) {
            if (!actOnDialog(act))
                return;
            continue;
        }
        if (act.kind == ActKind::WaitEnd) {
            if (!waitForEnd(act))
                return;
            continue;
        }
        if (!waitForPlayer(kActTimeoutMs)) {
            if (!m_stop)
                fail("autoplay line " + std::to_string(act.line) + ": no wait for the player within 10 s for \"" +
                     act.text + "\"");
            return;
        }
        deliverRelease();
        deliver(act);
        // Acts after a quit are not played, and the headless watch below is skipped, since the
        // game has been asked to close.
        if (act.kind == ActKind::Quit)
            return;
    }
    // With a person at the window the driver just ends and leaves the game to them.
    if (!m_headless)
        return;
    // Nobody is left to play a headless run: once the game waits for the player with
    // nothing to come, the run ends.
    while (!m_stop) {
        if (!waitForPlayer(kActTimeoutMs))
            continue;
        deliverRelease();
        // A wait that ends by itself within the limit, such as a timed one, sends the loop round
        // again. The run fails once a single wait lasts the whole limit.
        if (m_app.game().playerWaits.stillWaitingAfter(kActTimeoutMs)) {
            fail("headless run: the game waits for the player and no autoplay act is left");
            return;
        }
    }
}

} // namespace frame
