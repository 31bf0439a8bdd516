#pragma once
// What the sound tests share: Ogg files encoded at test time, a game folder to work in, a
// stand-in window thread, and the manual clock's driving loop.
#include "WavFixture.h"
#include "base/Report.h"
#include "sound/SoundDevice.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace soundtest {

// A sine through libvorbisenc: `frames` frames at `rate`, `channels` channels.
std::vector<uint8_t> encodeSineOgg(uint32_t rate, int channels, uint32_t frames, double hz = 440.0,
                                   double amplitude = 0.5);

// Where each page of an Ogg file starts. A Vorbis stream has its headers in pages 0 and 1;
// the audio follows.
std::vector<size_t> oggPageStarts(const std::vector<uint8_t>& ogg);

// A fresh folder that is the current directory for the test's life.
class GameFolder {
public:
    GameFolder();
    ~GameFolder();
    const std::string& path() const { return m_path; }
    // Writes a file under the folder (relative path with "/"), creating folders.
    void write(const std::string& relative, const std::vector<uint8_t>& bytes) const;

private:
    std::string m_path;
    std::string m_previous;
};

// The window thread of the tests: runs what is dispatched to it, in order.
class TestWindowThread {
public:
    TestWindowThread();
    ~TestWindowThread();
    bool idle();
    std::thread::id id() const { return m_thread.get_id(); }

private:
    void run();
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<std::function<void()>> m_queue;
    bool m_busy = false;
    bool m_quit = false;
    std::thread m_thread;
};

// One "sound" report: channel, operation, name, and the thread that made it.
struct Reported {
    std::string channel, op, name;
    std::thread::id thread;
};

// Collects the engine's "sound" reports while it lives.
class ReportLog {
public:
    ReportLog() {
        m_handle = report::addSink([this](std::string_view kind, const std::vector<std::string>& fields) {
            if (kind != "sound" || fields.size() != 3)
                return;
            std::lock_guard lock(m_mutex);
            m_lines.push_back({fields[0], fields[1], fields[2], std::this_thread::get_id()});
        });
    }
    ~ReportLog() { report::removeSink(m_handle); }
    ReportLog(const ReportLog&) = delete;
    ReportLog& operator=(const ReportLog&) = delete;
    // The reports of one operation ("open", "play", ...), or all of them.
    std::vector<Reported> lines(const std::string& op = {}) {
        std::lock_guard lock(m_mutex);
        std::vector<Reported> out;
        for (const Reported& r : m_lines)
            if (op.empty() || r.op == op)
                out.push_back(r);
        return out;
    }

private:
    int m_handle;
    std::mutex m_mutex;
    std::vector<Reported> m_lines;
};

// 16-bit PCM whose every sample is `value`: which sound plays is readable from the output.
inline std::vector<uint8_t> constantPcm(uint32_t frames, uint16_t channels, int16_t value) {
    std::vector<uint8_t> pcm;
    pcm.reserve(size_t(frames) * channels * 2);
    for (uint32_t i = 0; i < frames * channels; ++i)
        wavfixture::putLe(pcm, static_cast<uint16_t>(value), 2);
    return pcm;
}

// The left channel of rendered stereo samples.
inline std::vector<int> leftChannel(const std::vector<int16_t>& out) {
    std::vector<int> left;
    for (size_t i = 0; i < out.size(); i += 2)
        left.push_back(out[i]);
    return left;
}

// Waits until the window thread (if any) is idle and every worker waits with nothing to do.
bool settle(sound::SoundDevice& device, TestWindowThread* window = nullptr);

// Renders `ms` of output in steps of `stepMs`, settling after each, and answers the
// rendered stereo samples.
std::vector<int16_t> renderMs(sound::SoundDevice& device, int ms, int stepMs = 50, TestWindowThread* window = nullptr);

// A started engine device on the manual clock.
void startManual(sound::SoundDevice& device, uint32_t rate = 48000);

} // namespace soundtest
