#pragma once
// Test support for the script runtime: the engine's reports as trace lines, a thread-safe
// log of what the seams were asked to do, and a game whose runtime is attached, with its
// script files in a temporary game folder.
#include "systemDLL/frame/FrameHarness.h"

#include "automation/Trace.h"
#include "base/Report.h"
#include "resource/ResourceStream.h"
#include "runtime/Attach.h"
#include "runtime/Interpreter.h"
#include "runtime/RuntimeState.h"

#include <mutex>
#include <string>
#include <vector>

namespace runtimetest {

// Every report while it lives, as trace lines without their line feed (UTF-8, escaped).
class Reports {
public:
    Reports() {
        m_sink = report::addSink([this](std::string_view kind, const std::vector<std::string>& fields) {
            std::string line = frame::traceLine(kind, fields, platform::ansiCodePage());
            line.pop_back();
            std::lock_guard lock(m_mutex);
            m_lines.push_back(std::move(line));
        });
    }
    ~Reports() { report::removeSink(m_sink); }
    std::vector<std::string> take() {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_lines, {});
    }
    // The lines of one kind, without the kind.
    std::vector<std::string> take(std::string_view kind) {
        std::vector<std::string> out;
        for (const std::string& line : take()) {
            if (line.compare(0, kind.size() + 1, std::string(kind) + '\t') == 0)
                out.push_back(line.substr(kind.size() + 1));
        }
        return out;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
    int m_sink = 0;
};

// What the seams and handlers were asked to do, in order; written from any thread.
class Log {
public:
    void add(std::string entry) {
        std::lock_guard lock(m_mutex);
        m_entries.push_back(std::move(entry));
    }
    std::vector<std::string> take() {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_entries, {});
    }
    int count(std::string_view entry) {
        std::lock_guard lock(m_mutex);
        int n = 0;
        for (const std::string& e : m_entries)
            n += e == entry;
        return n;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_entries;
};

inline std::string utf8(const ScanString& text) { return platform::toUtf8(text.view()); }

// A game object with the runtime attached, outside any thread: the test takes the steps.
class InterpreterGame {
public:
    // As in a started game: game.ini has been read, a missing file is no question.
    InterpreterGame() : rs(attach(game)) { resource::setMissingFilePrompt(false); }
    ~InterpreterGame() {
        playerSettings().SkipMessage = 0;
        resource::setMissingFilePrompt(true);
    }

    // Handlers that only record "CODE TEXT" (text in UTF-8).
    void record(std::initializer_list<uint16_t> codes) {
        for (uint16_t code : codes) {
            rs.dispatch.set(code, [this, code](OCGame&, const ScanString& text) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "%04x", code);
                log.add(std::string(hex) + " " + utf8(text));
            });
        }
    }
    // Steps until the script ends; answers the number of steps that went on.
    int run(int limit = 1000) {
        int n = 0;
        while (n < limit && runtime::step(game))
            ++n;
        return n;
    }
    std::vector<uint32_t> readFlags() {
        return rs.reader.withScript([](script::LoadedScript& s) { return s.readFlags(); });
    }

    frametest::TempGameFolder folder;
    OCGame game;
    runtime::RuntimeState& rs;
    Log log;

private:
    static runtime::RuntimeState& attach(OCGame& g) {
        runtime::attachRuntime(g);
        return runtime::runtimeState(g);
    }
};

} // namespace runtimetest
