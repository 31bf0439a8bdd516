// The SDL output, played into SDL's "disk" driver, which writes what it is given to a file.
#include "platform/AudioDevice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

using namespace platform;

TEST(SoundSdl, PlaysThroughTheDiskDriver) {
    const std::string file =
        (std::filesystem::temp_directory_path() / ("vnsound-sdl-" + std::to_string(getpid()) + ".raw")).string();
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    AudioDeviceOptions options;
    options.output = AudioOutputKind::Sdl;
    auto device = AudioDevice::create(options);
    ASSERT_TRUE(device);
    EXPECT_EQ(device->outputName(), "sdl:disk");
    const uint32_t rate = device->outputRate();
    ASSERT_GT(rate, 0u);

    // A 441 Hz sine at 44.1 kHz, whatever rate the output runs at.
    const PcmFormat format{44100, 2, 16};
    auto buffer = device->createBuffer(format, format.bytesPerSecond());
    std::vector<int16_t> sine(44100 * 2);
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = static_cast<int16_t>(std::lround(12000 * std::sin(2 * M_PI * 441.0 * static_cast<double>(i / 2) / 44100)));
    buffer->write(0, sine.data(), static_cast<uint32_t>(sine.size() * 2));
    buffer->play(PlayMode::Looping);
    const uintmax_t wanted = uintmax_t(rate) * 4 / 2; // half a second of output
    for (int i = 0; i < 400; ++i) {
        std::error_code ec;
        if (std::filesystem::file_size(file, ec) >= wanted)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    device.reset();

    std::ifstream in(file, std::ios::binary);
    std::vector<char> out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    std::filesystem::remove(file);
    std::vector<int16_t> samples(out.size() / 2);
    std::memcpy(samples.data(), out.data(), samples.size() * 2);
    // The output ran before the buffer started: measure from the first sound on.
    size_t first = 0;
    while (first < samples.size() && samples[first] == 0)
        first += 2;
    ASSERT_GE(samples.size() - first, size_t(rate) / 2); // a quarter of a second, stereo
    int peak = 0, crossings = 0;
    for (size_t i = first + 2; i < samples.size(); i += 2) {
        peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
        crossings += (samples[i - 2] < 0) != (samples[i] < 0);
    }
    EXPECT_NEAR(peak, 12000, 300);
    const double seconds = static_cast<double>((samples.size() - first) / 2) / rate;
    EXPECT_NEAR(crossings / seconds, 882.0, 10.0); // two crossings a period
}

// The automatic output does not make its creator wait for the sound card: the mixer starts
// on the null output and moves to the device once that has opened, and a buffer playing
// meanwhile plays on across the move.
TEST(SoundSdl, AutomaticOutputMovesToTheDeviceOnceItOpens) {
    const std::string file =
        (std::filesystem::temp_directory_path() / ("vnsound-auto-" + std::to_string(getpid()) + ".raw")).string();
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    auto device = AudioDevice::create(AudioDeviceOptions{});
    ASSERT_TRUE(device);
    const PcmFormat format{22050, 1, 16};
    auto buffer = device->createBuffer(format, format.bytesPerSecond());
    std::vector<int16_t> tone(22050, 9000);
    buffer->write(0, tone.data(), static_cast<uint32_t>(tone.size() * 2));
    Event wrapped;
    buffer->setNotifications({{0, &wrapped}});
    buffer->play(PlayMode::Looping);
    bool moved = false;
    for (int i = 0; i < 500 && !moved; ++i) {
        moved = device->outputName() == "sdl:disk";
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(moved) << device->outputName();
    wrapped.reset();
    EXPECT_TRUE(wrapped.wait(5000)); // a whole loop played on the device
    std::error_code ec;
    EXPECT_GT(std::filesystem::file_size(file, ec), 0u);
    device.reset();
    std::filesystem::remove(file, ec);
}
