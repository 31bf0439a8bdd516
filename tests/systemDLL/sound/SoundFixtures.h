#pragma once
// What the sound tests share: Ogg files encoded at test time, a game folder to work in, a
// stand-in window thread, and the manual clock's driving loop.
#include "WavFixture.h"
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

// Waits until the window thread (if any) is idle and every worker waits with nothing to do.
bool settle(sound::SoundDevice& device, TestWindowThread* window = nullptr);

// Renders `ms` of output in steps of `stepMs`, settling after each, and answers the
// rendered stereo samples.
std::vector<int16_t> renderMs(sound::SoundDevice& device, int ms, int stepMs = 50, TestWindowThread* window = nullptr);

// A started engine device on the manual clock.
void startManual(sound::SoundDevice& device, uint32_t rate = 48000);

} // namespace soundtest
