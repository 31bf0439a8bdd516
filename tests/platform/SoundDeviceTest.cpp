// The sound device on the manual clock: mixing, gains, formats, cursors, notifications,
// the clock's waits, and what happens when an output goes away.
#include "platform/AudioDevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

using namespace platform;

namespace {

// Nothing plays by itself on this device: the cursors and the clock advance only through render(),
// so the tests can count exact frames.
std::unique_ptr<AudioDevice> manualDevice(uint32_t rate = 48000) {
    AudioDeviceOptions options;
    options.output = AudioOutputKind::Manual;
    options.rate = rate;
    return AudioDevice::create(options);
}

// A buffer whose every frame holds the same 16-bit value on every channel.
std::shared_ptr<AudioBuffer> constantBuffer(AudioDevice& device, PcmFormat format, int16_t value, uint32_t frames) {
    auto buffer = device.createBuffer(format, frames * format.blockAlign());
    std::vector<uint8_t> bytes(frames * format.blockAlign());
    // Steps by two bytes, so the format has to be a 16-bit one.
    for (size_t i = 0; i < bytes.size(); i += 2)
        std::memcpy(&bytes[i], &value, 2);
    buffer->write(0, bytes.data(), static_cast<uint32_t>(bytes.size()));
    return buffer;
}

std::vector<int16_t> render(AudioDevice& device, size_t frames) {
    // Output is stereo, two values per frame. The filler is neither silence nor a value the tests
    // expect, so samples that render leaves unwritten stand out.
    std::vector<int16_t> out(frames * 2, 0x5555);
    device.render(out.data(), frames);
    return out;
}

} // namespace

TEST(SoundDevice, GainFollowsTheAttenuation) {
    auto device = manualDevice();
    auto buffer = constantBuffer(*device, {48000, 2, 16}, 16000, 4800);
    buffer->play(PlayMode::Looping);
    struct Case {
        int32_t attenuation;
        int expected;
    };
    // gain = 10^(att / 2000)
    for (Case c : {Case{0, 16000}, Case{-600, 8019}, Case{-2000, 1600}, Case{-4000, 160}, Case{-10000, 0},
                   Case{-20000, 0}, Case{500, 16000}}) {
        buffer->setVolume(c.attenuation);
        std::vector<int16_t> out = render(*device, 100);
        // Index 50 is the left sample of frame 25. For -600 the gain is 10^-0.3 = 0.501, and 16000
        // times that is 8019. At -10000 the result is 0.16, which is silence in 16 bits.
        EXPECT_NEAR(out[50], c.expected, 1) << c.attenuation;
        EXPECT_EQ(out[50], out[51]);
    }
    EXPECT_EQ(buffer->volume(), 0); // clamped to 0 dB
}

TEST(SoundDevice, MixesEveryFormatAndClipsWithoutWrapping) {
    auto device = manualDevice();
    struct Case {
        PcmFormat format;
        std::vector<uint8_t> frame;
        int left, right;
    };
    // 16-bit bytes are little-endian: 10 27 is 0x2710 = 10000 and F0 D8 is -10000. 8-bit samples
    // are centred on 128, so C0 is 192 - 128 = 64, scaled by 256. A mono frame is expected on both
    // sides.
    const Case cases[] = {
        {{48000, 2, 16}, {0x10, 0x27, 0xF0, 0xD8}, 10000, -10000},
        {{48000, 1, 16}, {0x10, 0x27}, 10000, 10000},
        {{48000, 2, 8}, {0xC0, 0x40}, 64 * 256, -64 * 256},
        {{48000, 1, 8}, {0x80}, 0, 0},
    };
    // The looping buffer of each pass is released at the end of the pass. The expected values hold
    // only if it is no longer heard in the next one.
    for (const Case& c : cases) {
        auto buffer = device->createBuffer(c.format, 100 * c.format.blockAlign());
        ASSERT_TRUE(buffer);
        for (uint32_t i = 0; i < 100; ++i)
            buffer->write(i * c.format.blockAlign(), c.frame.data(), c.format.blockAlign());
        buffer->play(PlayMode::Looping);
        std::vector<int16_t> out = render(*device, 10);
        EXPECT_EQ(out[4], c.left) << c.format.bits << "/" << c.format.channels;
        EXPECT_EQ(out[5], c.right) << c.format.bits << "/" << c.format.channels;
    }
    // Loud buffers together clip at the limits instead of wrapping round.
    auto device2 = manualDevice();
    auto a = constantBuffer(*device2, {48000, 1, 16}, 30000, 100);
    auto b = constantBuffer(*device2, {48000, 1, 16}, 30000, 100);
    auto c = constantBuffer(*device2, {48000, 1, 16}, -30000, 100);
    a->play(PlayMode::Looping);
    b->play(PlayMode::Looping);
    // The sum of 60000 is held at 32767; cut to 16 bits it would have wrapped to -5536. Index 2 is
    // the left sample of the second frame.
    EXPECT_EQ(render(*device2, 4)[2], 32767);
    // Stopped first, because 30000 twice and -30000 twice would cancel to zero and hide the lower
    // limit.
    a->stop();
    b->stop();
    auto d = constantBuffer(*device2, {48000, 1, 16}, -30000, 100);
    c->play(PlayMode::Looping);
    d->play(PlayMode::Looping);
    EXPECT_EQ(render(*device2, 4)[2], -32768);
    // Nothing playing is silence.
    c->stop();
    d->stop();
    EXPECT_EQ(render(*device2, 4)[2], 0);
}

TEST(SoundDevice, ResamplingKeepsTimeAndPitch) {
    auto device = manualDevice(48000);
    const PcmFormat format{44100, 1, 16};
    // Two seconds long, so one second of output ends in the middle of the buffer and the position
    // cannot be confused with a wrap to 0.
    auto buffer = device->createBuffer(format, 2 * format.bytesPerSecond());
    std::vector<int16_t> sine(88200);
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = static_cast<int16_t>(std::lround(20000 * std::sin(2 * M_PI * 1000.0 * static_cast<double>(i) / 44100)));
    buffer->write(0, sine.data(), static_cast<uint32_t>(sine.size() * 2));
    buffer->play(PlayMode::Looping);
    std::vector<int16_t> out = render(*device, 48000);
    // One second of output consumed exactly one second of the buffer.
    EXPECT_EQ(buffer->position(), 44100u * 2);
    // A sine changes sign twice per period, so 1000 periods give about 2000 changes. Only the left
    // channel is counted.
    int crossings = 0;
    for (size_t i = 2; i < out.size(); i += 2)
        crossings += (out[i - 2] < 0) != (out[i] < 0);
    EXPECT_NEAR(crossings, 2000, 2); // 1000 Hz stays 1000 Hz
    int peak = 0;
    for (size_t i = 0; i < out.size(); i += 2)
        peak = std::max(peak, std::abs(static_cast<int>(out[i])));
    // The level may be off by one percent, which leaves room for the interpolation between
    // samples.
    EXPECT_NEAR(peak, 20000, 200);
}

TEST(SoundDevice, NotificationsFireWhenTheCursorReachesThem) {
    auto device = manualDevice(48000);
    const PcmFormat format{48000, 2, 16};
    auto buffer = device->createBuffer(format, 1000 * 4);
    Event first, second;
    // Offsets are in bytes, so the second event sits at frame 500 of 1000.
    buffer->setNotifications({{0, &first}, {500 * 4, &second}});
    render(*device, 10);
    EXPECT_FALSE(first.isSet()); // a stopped buffer reaches nothing
    buffer->play(PlayMode::Looping);
    render(*device, 1);
    EXPECT_TRUE(first.isSet()); // the frame under the cursor when play starts
    EXPECT_FALSE(second.isSet());
    first.reset();
    // One frame has been played already, so the cursor now stops at 499, one short of the event.
    // The next single frame brings it to 500 and sets the event.
    render(*device, 498);
    EXPECT_FALSE(second.isSet());
    EXPECT_EQ(buffer->position(), 499u * 4);
    render(*device, 1);
    EXPECT_TRUE(second.isSet());
    EXPECT_FALSE(first.isSet());
    second.reset();
    // From frame 500, another 500 frames bring the cursor to 1000, which is frame 0 of the loop.
    render(*device, 500); // wraps to frame 0
    EXPECT_TRUE(first.isSet());
    EXPECT_FALSE(second.isSet());

    // Played once, a buffer stops at its end and reaches nothing after it.
    first.reset();
    // Leaves 100 frames to the end: 50 rendered keep it playing, and the next 100 run past the
    // end.
    buffer->setPosition(900 * 4);
    buffer->play(PlayMode::Once);
    render(*device, 50);
    EXPECT_TRUE(buffer->playing());
    render(*device, 100);
    EXPECT_FALSE(buffer->playing());
    // The cursor goes back to the start when the buffer ends, but this return does not count as
    // reaching the event at offset 0.
    EXPECT_EQ(buffer->position(), 0u);
    EXPECT_FALSE(first.isSet());
}

TEST(SoundDevice, RefusesFormatsItCannotPlay) {
    auto device = manualDevice();
    // In order: rates of zero, too low and too high, then three channels, 24 bits and no channels.
    const PcmFormat refused[] = {{0, 2, 16}, {50, 2, 16}, {300000, 2, 16}, {44100, 3, 16}, {44100, 2, 24}, {44100, 0, 16}};
    for (const PcmFormat& f : refused)
        EXPECT_FALSE(device->createBuffer(f, 4096)) << f.rate << " " << f.channels << " " << f.bits;
    // A 16-bit stereo frame takes 4 bytes.
    EXPECT_FALSE(device->createBuffer({44100, 2, 16}, 3)); // less than a frame
    EXPECT_TRUE(device->createBuffer({200000, 1, 8}, 4096));

    EXPECT_EQ(device->caps().maxSecondaryRate, 48000u);
    EXPECT_TRUE(device->setPrimaryFormat({44100, 2, 16}));
    EXPECT_FALSE(device->setPrimaryFormat({96000, 2, 16}));
    EXPECT_FALSE(device->setPrimaryFormat({44100, 2, 12}));
    // The two refused formats leave the one accepted earlier in place.
    EXPECT_EQ(device->primaryFormat(), (PcmFormat{44100, 2, 16}));
}

TEST(SoundDevice, ManualClockRunsOnRenderedFrames) {
    auto device = manualDevice(48000);
    EXPECT_EQ(device->nowMs(), 0u);
    Event never;
    // Stands for "not returned yet". The checks below use it to tell a wait that still blocks from
    // one that has ended.
    std::atomic<int> result{-2};
    std::thread waiter([&] { result = device->waitAny({&never}, 100); });
    // Until 100 ms have been rendered the waiter stays blocked, whatever the real time.
    while (!device->threadBlocked(waiter.get_id()))
        std::this_thread::yield();
    // At 48000 Hz, 100 ms are 4800 frames. After 4799 the wait is one frame short of its limit,
    // and the single frame rendered further down ends it.
    render(*device, 4799);
    // Longer than the 100 ms limit in real time, so a wait that followed the real clock would have
    // ended by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(result.load(), -2);
    EXPECT_TRUE(device->threadBlocked(waiter.get_id()));
    render(*device, 1);
    waiter.join();
    EXPECT_EQ(result.load(), WaitTimedOut);
    EXPECT_EQ(device->nowMs(), 100u);
    EXPECT_FALSE(device->threadBlocked(waiter.get_id()));

    Event signalled;
    signalled.set();
    // The result is the index of the event that is set, here the second in the list. No rendering
    // is needed, since it was set before the wait.
    EXPECT_EQ(device->waitAny({&never, &signalled}, 100), 1);
    // A limit of zero only polls, so it returns although the clock stands still.
    EXPECT_EQ(device->waitAny({&never}, 0), WaitTimedOut);
}

namespace {

// An output the test can pull the plug on.
class FakeOutput : public AudioOutput {
public:
    // Keeps a reference to the test's flag, which must therefore outlive the output. The test
    // declares the flag before the device for this reason of lifetime.
    FakeOutput(uint32_t rate, std::atomic<bool>& lost) : m_rate(rate), m_lost(lost) {}
    uint32_t rate() const override { return m_rate; }
    std::string name() const override { return "fake" + std::to_string(m_rate); }
    bool lost() override { return m_lost; }

private:
    uint32_t m_rate;
    std::atomic<bool>& m_lost;
};

} // namespace

TEST(SoundDevice, LostOutputIsReopenedOrReported) {
    std::atomic<bool> lost{false};
    std::atomic<int> opens{0};
    std::atomic<bool> nextOpens{true};
    AudioDeviceOptions options;
    options.watchIntervalMs = 5;
    // Called for the first output and again after a loss. The first one opened has a rate of 48000
    // and later ones 44100, so the name and rate show which one is in use. A refused opening
    // returns null before it touches the lost flag.
    options.openOutput = [&](AudioRender) -> std::unique_ptr<AudioOutput> {
        if (!nextOpens)
            return nullptr;
        // Cleared before the new output is made, as it would otherwise count as lost from the
        // start.
        lost = false;
        return std::make_unique<FakeOutput>(opens++ == 0 ? 48000 : 44100, lost);
    };
    auto device = AudioDevice::create(options);
    ASSERT_TRUE(device);
    std::atomic<int> reports{0};
    device->setOutputLostHandler([&] { ++reports; });
    EXPECT_EQ(device->outputName(), "fake48000");

    // Polls about once a millisecond for at least two seconds, then returns the condition
    // evaluated once more, because the device reacts to a loss at its own pace.
    auto waitFor = [&](auto condition) {
        for (int i = 0; i < 2000 && !condition(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return condition();
    };
    // The default output changed: the device follows it and says nothing upward.
    lost = true;
    EXPECT_TRUE(waitFor([&] { return device->outputName() == "fake44100"; }));
    // The device takes over the rate of the new output.
    EXPECT_EQ(device->outputRate(), 44100u);
    EXPECT_EQ(reports.load(), 0);
    // Nothing opens any more: sound goes on silently and the loss is reported once.
    nextOpens = false;
    // Raised only after further openings are refused; the other way round, the device could reopen
    // in between and nothing would be reported.
    lost = true;
    EXPECT_TRUE(waitFor([&] { return reports.load() == 1; }));
    EXPECT_EQ(device->outputName(), "null");
    // About six watch intervals pass with the flag still raised, which would be enough for a
    // repeated report to show.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(reports.load(), 1);
}

TEST(SoundDevice, NullOutputConsumesInRealTime) {
    AudioDeviceOptions options;
    options.output = AudioOutputKind::Null;
    options.rate = 8000;
    auto device = AudioDevice::create(options);
    ASSERT_TRUE(device);
    EXPECT_EQ(device->outputName(), "null");
    // One second of sound at 8000 Hz. The event at frame 4000 is due after half a second.
    auto buffer = constantBuffer(*device, {8000, 1, 16}, 100, 8000);
    Event half;
    buffer->setNotifications({{4000 * 2, &half}});
    // There is no render() call in this test: the null output itself has to move the cursor.
    buffer->play(PlayMode::Looping);
    // Half a second of buffer is reached by the output's own pace.
    EXPECT_TRUE(half.wait(5000));
    EXPECT_GT(buffer->position(), 0u);

    // Automatic falls back to the null output when the output does not open.
    AudioDeviceOptions failing;
    // The output kind keeps its default here and the opening always fails.
    failing.openOutput = [](AudioRender) { return std::unique_ptr<AudioOutput>(); };
    auto fallback = AudioDevice::create(failing);
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback->outputName(), "null");
    // An output asked for by kind has no fallback: when it cannot be opened, create returns null.
    failing.output = AudioOutputKind::Sdl;
    EXPECT_FALSE(AudioDevice::create(failing));
}
