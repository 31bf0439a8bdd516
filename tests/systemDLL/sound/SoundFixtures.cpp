/*
 * Builds the inputs and the controlled surroundings the sound tests run in. Sine tones are encoded
 * to Ogg in memory, and a temporary folder becomes the process's current directory. A worker
 * thread takes over window dispatch through one mutex-guarded queue. Rendering alternates with
 * settling, so work caused by one block of output finishes before the next block is pulled.
 */
#include "SoundFixtures.h"

#include "platform/WindowThread.h"

#include "OggEncoder.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace soundtest {

// The channel index is ignored, so all channels carry the same wave. The phase is computed in
// double from left to right, so frame / rate never truncates as integers.
std::vector<uint8_t> encodeSineOgg(uint32_t rate, int channels, uint32_t frames, double hz, double amplitude) {
    return oggencoder::encode(&vorbis_encode_init_vbr, rate, channels, frames, 0.3f, [&](uint32_t frame, int) {
        return static_cast<float>(amplitude * std::sin(2 * M_PI * hz * frame / rate));
    });
}

std::vector<size_t> oggPageStarts(const std::vector<uint8_t>& ogg) {
    std::vector<size_t> pages;
    for (size_t at = 0; at + 27 <= ogg.size() && std::memcmp(&ogg[at], "OggS", 4) == 0;) {
        pages.push_back(at);
        const size_t segments = ogg[at + 26];
        size_t body = 0;
        // The table after the 27-byte header holds one length per segment, and their sum is the
        // body size. Two segments of 255 and 10 put the next page 27 + 2 + 265 = 294 bytes on.
        for (size_t k = 0; k < segments && at + 27 + k < ogg.size(); ++k)
            body += ogg[at + 27 + k];
        at += 27 + segments + body;
    }
    return pages;
}

GameFolder::GameFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vnsound-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so pattern holds the real folder name
    // afterwards.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
    m_previous = std::filesystem::current_path().string();
    std::filesystem::current_path(m_path);
    std::filesystem::create_directories(m_path + "/sound");
}

GameFolder::~GameFolder() {
    std::error_code ec;
    // Leaves the folder before deleting it; the error_code overloads keep filesystem errors from
    // throwing out of the destructor.
    std::filesystem::current_path(m_previous, ec);
    std::filesystem::remove_all(m_path, ec);
}

void GameFolder::write(const std::string& relative, const std::vector<uint8_t>& bytes) const {
    std::filesystem::path full = std::filesystem::path(m_path) / relative;
    std::filesystem::create_directories(full.parent_path());
    wavfixture::writeFile(full.string(), bytes);
}

TestWindowThread::TestWindowThread() : m_thread([this] { run(); }) {
    platform::setWindowThreadDispatcher(platform::WindowThreadDispatcher{
        [this](std::function<void()> fn, platform::Dispatch mode) {
            if (mode == platform::Dispatch::Queued) {
                std::lock_guard lock(m_mutex);
                m_queue.push_back(std::move(fn));
                m_cv.notify_all();
                return;
            }
            bool done = false;
            std::unique_lock lock(m_mutex);
            // Capturing locals by reference works because the caller stays blocked below until
            // done is set. The wait releases m_mutex, which the worker needs to take this entry.
            m_queue.push_back([&] {
                fn();
                std::lock_guard inner(m_mutex);
                done = true;
                m_cv.notify_all();
            });
            m_cv.notify_all();
            m_cv.wait(lock, [&] { return done; });
        },
        [this] { return std::this_thread::get_id() == m_thread.get_id(); }});
}

TestWindowThread::~TestWindowThread() {
    platform::clearWindowThreadDispatcher();
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
        m_cv.notify_all();
    }
    m_thread.join();
}

void TestWindowThread::run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_cv.wait(lock, [&] { return m_quit || !m_queue.empty(); });
        // Quitting counts only once the queue is empty, so work already queued still runs before
        // the join.
        if (m_queue.empty())
            return;
        auto fn = std::move(m_queue.front());
        m_queue.pop_front();
        m_busy = true;
        // Unlocked during the call, so fn can queue more work; m_busy keeps idle() false
        // meanwhile.
        lock.unlock();
        fn();
        lock.lock();
        m_busy = false;
        m_cv.notify_all();
    }
}

bool TestWindowThread::idle() {
    std::lock_guard lock(m_mutex);
    return m_queue.empty() && !m_busy;
}

bool settle(sound::SoundDevice& device, TestWindowThread* window) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    int calm = 0;
    while (Clock::now() < deadline) {
        if ((!window || window->idle()) && device.settled()) {
            // Requires three calm polls in a row, since window and device are checked one after
            // the other and work may pass between them.
            if (++calm >= 3)
                return true;
        } else {
            calm = 0;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return false;
}

std::vector<int16_t> renderMs(sound::SoundDevice& device, int ms, int stepMs, TestWindowThread* window) {
    std::vector<int16_t> all;
    const uint32_t rate = device.audio()->outputRate();
    std::vector<int16_t> chunk;
    for (int done = 0; done < ms; done += stepMs) {
        // The last step is shortened to fit: 120 ms in steps of 50 at 48000 Hz gives 2400, 2400
        // and 960 frames.
        size_t frames = size_t(rate) * std::min(stepMs, ms - done) / 1000;
        chunk.assign(frames * 2, 0);
        device.audio()->render(chunk.data(), frames);
        all.insert(all.end(), chunk.begin(), chunk.end());
        if (!settle(device, window))
            throw std::runtime_error("the sound workers did not settle");
    }
    return all;
}

void startManual(sound::SoundDevice& device, uint32_t rate) {
    platform::AudioDeviceOptions options;
    options.output = platform::AudioOutputKind::Manual;
    options.rate = rate;
    device.start(options);
}

} // namespace soundtest
