// Closing the window at any moment of the sample game ends the run promptly: at twenty
// points spread over the demo — during transitions, while text appears character by
// character, at the player's waits, with the popup menu open, with the box hidden — the
// window is closed as the player closes it (answering Yes), and run() returns having gone
// through the shut-down order, with the script thread ended by itself within its 5000 ms
// grace: the shut-down closes the thread's events only then. How long run() took after
// the close is printed; it is the scheduler's to decide, so it is no condition.
#include "E2eSupport.h"

#include "Subsystems.h"
#include "base/Report.h"
#include "frame/OCGame.h"
#include "frame/OCGameApplication.h"
#include "platform/CodePage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <mutex>
#include <thread>

using e2e::Scratch;
namespace fs = std::filesystem;

namespace {

struct QuitPoint {
    const char* name;
    const char* start;   // the start script of the run, so that late points are reached quickly
    const char* trigger; // the beginning of a trace line (UTF-8), without the kind's tab
    int occurrence;      // which matching line
    int delayMs;         // from that line to the close
    int clicks;          // clicks given (-1: as many as the game asks for)
    const char* acts;    // acts after the clicks
    bool textAppearing = false; // the point lies in text shown character by character
};

void PrintTo(const QuitPoint& p, std::ostream* os) { *os << p.name; }

const QuitPoint kPoints[] = {
    {"StartUp", "start.txt", "title\tscript", 1, 0, -1, ""},
    {"FirstFade", "start.txt", "tag\t0005\t<WIPE effect=\"fade\"", 1, 250, -1, ""},
    {"FirstText", "start.txt", "tag\tffff\t夜深了", 1, 80, -1, "", true},
    {"FirstWait", "start.txt", "wait\tclick", 1, 300, 0, ""},
    {"StarRule", "start.txt", "tag\t0005\t<WIPE effect=\"star\"", 1, 400, -1, ""},
    {"Blind", "chapter1.txt", "tag\t0005\t<WIPE effect=\"blind\"", 1, 150, -1, ""},
    {"SpeechAppearing", "chapter1.txt", "tag\tffff\t「晚上好", 1, 120, -1, "", true},
    {"MenuOpen", "chapter1.txt", "wait\tmenu", 1, 300, 2, "rclick\n"},
    {"CountingLoop", "chapter1.txt", "var\tstars\t2", 1, 0, -1, ""},
    {"Raster", "chapter1.txt", "tag\t0005\t<WIPE effect=\"raster\"", 1, 300, -1, ""},
    {"Spiral", "chapter1.txt#go", "tag\t0005\t<WIPE effect=\"spiral\"", 1, 500, -1, ""},
    {"Noize", "chapter2.txt#room", "tag\t0005\t<WIPE effect=\"noize\"", 1, 300, -1, ""},
    {"Fade", "chapter2.txt#room", "tag\t0005\t<WIPE effect=\"fade\"", 1, 200, -1, ""},
    {"FaceBoxText", "chapter2.txt#room", "tag\t000a\t<FACE name=\"xue\"", 1, 150, -1, "", true},
    {"BoxHidden", "chapter2.txt#room", "wait\tclick", 4, 300, 3, "key Space\n"},
    {"Transform", "chapter2.txt#room", "tag\t0005\t<WIPE effect=\"transform\"", 1, 600, -1, ""},
    {"Whiteout", "chapter2.txt#room", "tag\t0005\t<WIPE effect=\"whiteout\"", 1, 300, -1, ""},
    {"Blackout", "ending.txt", "tag\t0005\t<WIPE effect=\"blackout\"", 1, 400, -1, ""},
    {"MorningText", "ending.txt", "tag\tffff\t第二天早上", 1, 60, -1, "", true},
    {"LastWait", "ending.txt", "wait\tclick", 5, 300, 4, ""},
};

// A game folder that is the built demo but for game.ini, which starts at `start`.
void demoStartingAt(const Scratch& s, const std::string& start) {
    const fs::path demo = e2e::demoDir();
    fs::create_directories(s.path() / "game");
    for (const char* entry : {"cg", "data", "script", "data.pak", "SYSTEM.INI", "TEXTBOX.INI", "ALIGN.INI", "FACE.INI",
                              "CHOICE.INI", "terminology.ini", "font.ini", "vndemo_disc2.INI"})
        fs::create_symlink(demo / entry, s.path() / "game" / entry);
    s.writeGameText("game/game.ini", "[設定]\nname\t=\tvndemo\ntitle\t=\t星之庭\nstart\t=\t" + start + "\n");
}

// What the shut-down did, in order, as the frame called the subsystems' hooks.
struct ShutDownLog {
    std::mutex mutex;
    std::vector<std::string> calls;
    bool ending = false; // the window is going: nobody may post to the application any more
    // At the display device's release, after the script thread was stopped: whether its
    // events were still there (they stay only when the thread did not end in its grace).
    bool released = false;
    bool eventsLeftOpen = false;
};

ShutDownLog* g_log = nullptr;

void recordAround(std::function<void()>& hook, const char* name) {
    hook = [inner = hook, name] {
        {
            std::lock_guard lock(g_log->mutex);
            g_log->calls.push_back(name);
        }
        if (inner)
            inner();
    };
}

void attachRecording(OCGame& game) {
    engine::attachSubsystems(game);
    // The frame's hooks are wrapped so that the order of shut-down shows, and so that the
    // closing thread knows when the application stops taking requests.
    game.hooks.graphics.stopScreen = [inner = game.hooks.graphics.stopScreen] {
        {
            std::lock_guard lock(g_log->mutex);
            g_log->calls.push_back("stopScreen");
            g_log->ending = true;
        }
        if (inner)
            inner();
    };
    game.hooks.graphics.releaseDisplayDevice = [inner = game.hooks.graphics.releaseDisplayDevice, &game] {
        {
            std::lock_guard lock(g_log->mutex);
            if (!g_log->released)
                g_log->eventsLeftOpen = game.quitEvent.isCreated();
            g_log->released = true;
        }
        if (inner)
            inner();
    };
    recordAround(game.hooks.sound.stopAllSound, "stopAllSound");
    recordAround(game.hooks.runtime.savePersistentData, "savePersistentData");
}

class QuitAt : public testing::TestWithParam<QuitPoint> {};

} // namespace

TEST_P(QuitAt, RunReturnsThroughTheShutDownOrderWithoutHanging) {
    const QuitPoint& point = GetParam();
    Scratch s;
    demoStartingAt(s, point.start);
    // Elsewhere the pages come at once, so that the run gets to its point sooner.
    if (!point.textAppearing)
        e2e::useFastText(s, "vndemo");
    // chapter1.txt begins with two questions (SYSTEM Shading and extraCG).
    std::string acts = std::string_view(point.start) == "chapter1.txt" ? "answer no\nanswer yes\n" : "";
    acts += "answer yes   # the question of closing\n";
    if (std::string_view(point.start) == "start.txt")
        acts += "wait movie   # the opening movie plays to its end\ncontrol 1    # the hero's name: the defaults\n";
    for (int i = 0; i < (point.clicks < 0 ? 40 : point.clicks); ++i)
        acts += "click\n";
    acts += point.acts;

    ShutDownLog log;
    g_log = &log;
    std::mutex mutex;
    std::condition_variable triggered;
    int seen = 0;
    bool fire = false;
    using Clock = std::chrono::steady_clock;
    Clock::time_point closedAt{};
    const int sink = report::addSink([&](std::string_view kind, const std::vector<std::string>& fields) {
        std::string line(kind);
        for (const std::string& f : fields)
            line += "\t" + platform::toUtf8(f, 936);
        if (line.rfind(point.trigger, 0) != 0)
            return;
        std::lock_guard lock(mutex);
        if (++seen == point.occurrence) {
            fire = true;
            triggered.notify_all();
        }
    });
    std::atomic<bool> runEnded{false};
    std::thread closer([&] {
        std::unique_lock lock(mutex);
        triggered.wait(lock, [&] { return fire || runEnded.load(); });
        if (runEnded)
            return;
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(point.delayMs));
        std::lock_guard guard(log.mutex);
        if (log.ending || runEnded)
            return;
        closedAt = Clock::now();
        theApplication()->postCloseRequest(false);
    });

    const e2e::InProcessRun run = e2e::runHeadlessInProcess(s, acts, attachRecording);
    const Clock::time_point returnedAt = Clock::now();
    {
        std::lock_guard lock(mutex);
        runEnded = true;
        triggered.notify_all();
    }
    closer.join();
    report::removeSink(sink);
    g_log = nullptr;

    ASSERT_NE(closedAt, Clock::time_point{}) << "the run ended before the point was reached: " << run.message
                                             << "\n" << e2e::join(run.trace);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(returnedAt - closedAt).count();
    std::printf("closed at %s: run() returned %lld ms later\n", point.name, static_cast<long long>(ms));
    // The script thread ended by itself: had it hung, the shut-down would have abandoned it
    // after its grace and left its events open.
    EXPECT_TRUE(log.released);
    EXPECT_FALSE(log.eventsLeftOpen) << "the script thread did not end within its grace; run() returned " << ms
                                     << " ms after the close";
    EXPECT_EQ(run.status, 0) << run.message;
    ASSERT_FALSE(run.trace.empty());
    EXPECT_EQ(run.trace.back(), "end\tquit");
    // The question was asked and answered Yes.
    EXPECT_NE(std::find(run.trace.begin(), run.trace.end(), "box\t是否要退出游戏返回操作系统？\tyes"), run.trace.end())
        << e2e::join(run.trace);

    // Shut-down: sound stopped (the window's close and the game's shut-down both stop it),
    // then the system data written once, then the screen stopped.
    std::vector<std::string> calls = log.calls;
    calls.erase(std::unique(calls.begin(), calls.end()), calls.end());
    const std::vector<std::string> order{"stopAllSound", "savePersistentData", "stopScreen"};
    EXPECT_EQ(calls, order) << e2e::join(log.calls);
    // The player settings are written at shut-down: the window position of window mode.
    const std::string settings = e2e::readFile(s.file("config/korvane/vndemo.ini"));
    EXPECT_NE(settings.find("XPos="), std::string::npos) << settings;
    EXPECT_NE(settings.find("YPos="), std::string::npos) << settings;
}

INSTANTIATE_TEST_SUITE_P(Demo, QuitAt, testing::ValuesIn(kPoints),
                         [](const testing::TestParamInfo<QuitPoint>& info) { return std::string(info.param.name); });
