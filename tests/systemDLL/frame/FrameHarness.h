#pragma once
// Test support for the engine frame: a game folder made on the fly, the settings store in
// memory, recorded message boxes, and a started game on the null window system whose
// script thread runs what the test gives it.
#include "frame/OCGameApplication.h"
#include "frame/Settings.h"
#include "frame/SystemReport.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/MessageBox.h"
#include "platform/NullWindow.h"
#include "platform/SettingsStore.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <unistd.h>

namespace frametest {

// A temporary game folder that becomes the current folder. Text files are given in UTF-8
// with LF and written in the code page with CR LF, as games hold them.
class TempGameFolder {
public:
    TempGameFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vn-frame-XXXXXX").string();
        m_path = mkdtemp(pattern.data());
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(m_path);
    }
    ~TempGameFolder() {
        std::filesystem::current_path(m_previous);
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    void write(const std::string& name, std::string_view utf8) const {
        std::string text;
        for (char c : utf8) {
            if (c == '\n')
                text += '\r';
            text += c;
        }
        const std::filesystem::path p = m_path / name;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << platform::fromUtf8(text);
    }
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
    std::filesystem::path m_previous;
};

class ScopedMemorySettings {
public:
    ScopedMemorySettings() : m_store(platform::makeMemorySettingsStore()) { platform::setSettingsStore(m_store); }
    ~ScopedMemorySettings() { platform::setSettingsStore(nullptr); }
    platform::SettingsStore& store() { return *m_store; }

private:
    std::shared_ptr<platform::SettingsStore> m_store;
};

// Records every box (text and caption in UTF-8) and answers from a queue, else with the
// given default.
class RecordedBoxes {
public:
    explicit RecordedBoxes(platform::Answer otherwise = platform::Answer::No) : m_otherwise(otherwise) {
        m_previous = platform::setMessageBoxHandler([this](const platform::MessageBoxRequest& r) {
            std::lock_guard lock(m_mutex);
            m_boxes.push_back(r);
            if (m_answers.empty())
                return m_otherwise;
            const platform::Answer a = m_answers.front();
            m_answers.pop_front();
            return a;
        });
    }
    ~RecordedBoxes() { platform::setMessageBoxHandler(std::move(m_previous)); }
    void answer(platform::Answer a) {
        std::lock_guard lock(m_mutex);
        m_answers.push_back(a);
    }
    std::vector<platform::MessageBoxRequest> boxes() {
        std::lock_guard lock(m_mutex);
        return m_boxes;
    }

private:
    std::mutex m_mutex;
    std::vector<platform::MessageBoxRequest> m_boxes;
    std::deque<platform::Answer> m_answers;
    platform::Answer m_otherwise;
    platform::MessageBoxHandler m_previous;
};

// A fast machine's processor without the timed measurement (MMX, 2000 MHz).
inline void useFakeProcessor() {
    frame::ProcessorProbe p;
    p.cpuid = [](uint32_t leaf) -> std::optional<platform::CpuidRegisters> {
        platform::CpuidRegisters r;
        if (leaf == 0) {
            r.eax = 1;
            std::memcpy(&r.ebx, "Fake", 4);
            std::memcpy(&r.edx, "CPUx", 4);
            std::memcpy(&r.ecx, "86ok", 4);
        } else {
            r.eax = 0x6A3;
            r.edx = (1u << 23) | (1u << 4);
        }
        return r;
    };
    auto counter = std::make_shared<uint64_t>(0);
    p.readTimeStampCounter = [counter] { return *counter; };
    p.sleepMs = [counter](uint32_t ms) { *counter += 2000ull * 1000 * ms; };
    frame::setProcessorProbe(p);
}

inline const char* kGameIni = "[設定]\nname\t=\tframetest\ntitle\t=\tテスト\nstart\t=\tstart.txt\n";

// A started game: the test thread plays the window thread and calls the handlers; the
// script thread runs `step` for each interpreter step.
class GameHarness {
public:
    explicit GameHarness(const char* gameIni = kGameIni) : app(windows, 1) {
        useFakeProcessor();
        folder.write("game.ini", gameIni);
        setTheApplication(&app);
    }
    ~GameHarness() {
        app.destroyWindow();
        setTheApplication(nullptr);
    }

    OCGame& game() { return app.game(); }
    platform::NullWindow& window() { return *windows.lastWindow(); }

    // Starts the game; the script thread calls step until it answers false.
    bool start(std::function<bool(OCGame&)> step) {
        game().hooks.runtime.step = [this, step = std::move(step)] { return step(game()); };
        return app.start();
    }
    // Starts a game whose every step is one selection wait; results are collected.
    bool startWaits(bool resetWheel = true, bool voice = false, bool effect = false) {
        return start([=, this](OCGame& g) {
            const int32_t r = g.selectionWait(voice, effect, resetWheel);
            push(r);
            return true;
        });
    }
    bool waitForPlayer(int ms = 3000) { return game().playerWaits.waitUntilWaiting(ms); }
    // Until the script thread waits for the player in a wait of the kind.
    bool waitForPlayerIn(std::string_view kind, int ms = 3000) {
        for (int waited = 0; waited < ms; waited += 2) {
            if (game().playerWaits.waiting() && game().playerWaits.kind() == kind)
                return true;
            platform::sleepMs(2);
        }
        return false;
    }
    std::optional<int32_t> nextResult(int ms = 3000) {
        std::unique_lock lock(m_mutex);
        if (!m_changed.wait_for(lock, std::chrono::milliseconds(ms), [&] { return !m_results.empty(); }))
            return std::nullopt;
        const int32_t r = m_results.front();
        m_results.pop_front();
        return r;
    }
    bool noResultWithin(int ms) { return !nextResult(ms).has_value(); }
    void push(int32_t r) {
        {
            std::lock_guard lock(m_mutex);
            m_results.push_back(r);
        }
        m_changed.notify_all();
    }

    TempGameFolder folder;
    ScopedMemorySettings settings;
    RecordedBoxes boxes;
    platform::NullWindowSystem windows;
    OCGameApplication app;

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<int32_t> m_results;
};

// A button that records what the wait did to it.
class FakeButton : public SelectionButton {
public:
    FakeButton(int32_t value, int32_t index, platform::Rect r) {
        this->value = value;
        this->index = index;
        rect = r;
    }
    void highlight() override { ++highlights; }
    void unhighlight() override { ++unhighlights; }
    void press() override { ++presses; }
    std::atomic<int> highlights{0};
    std::atomic<int> unhighlights{0};
    std::atomic<int> presses{0};
};

} // namespace frametest
