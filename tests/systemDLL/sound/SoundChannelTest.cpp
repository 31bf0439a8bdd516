/*
 * Plays generated sounds through the channels of a sound device and checks both the rendered
 * samples and the channel state. Most tests use a manual output, where sound time moves on by what
 * the test renders: open a file, give a command, settle the device, render a stretch, then
 * compare. The tests at the end start a device themselves, to see which format it picks, how it
 * fails and how it runs on a clock of its own.
 */
#include "SoundFixtures.h"
#include "base/Report.h"
#include "platform/CodePage.h"
#include "platform/MessageBox.h"
#include "resource/ResourceStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <mutex>

using namespace wavfixture;
using soundtest::leftChannel;
using soundtest::renderMs;
using soundtest::settle;
using soundtest::ReportLog;
using soundtest::Reported;
namespace play = sound::play;

namespace {

// The largest magnitude of the left channel over [fromMs, toMs) of rendered output.
int peak(const std::vector<int16_t>& out, uint32_t rate, int fromMs, int toMs) {
    // The output is interleaved stereo, so frame i has its left sample at 2 * i; at 48000 Hz, 100
    // ms is frame 4800. The end is cut to what was rendered, and an empty window gives 0, which
    // looks the same as silence.
    int best = 0;
    size_t from = size_t(rate) * fromMs / 1000, to = std::min(out.size() / 2, size_t(rate) * toMs / 1000);
    for (size_t i = from; i < to; ++i)
        best = std::max(best, std::abs(static_cast<int>(out[2 * i])));
    return best;
}

// Shared base of the channel tests: a game folder for the files and a device with manual output,
// both new for each test.
class SoundChannelTest : public ::testing::Test {
protected:
    void SetUp() override {
        resource::setMissingFilePrompt(false);
        soundtest::startManual(device, rate());
    }
    // SetUp calls this after construction, so the override of a derived fixture is the one that
    // counts; a call from the constructor would miss it.
    virtual uint32_t rate() const { return 48000; }
    // A failed open is recorded but does not end the test, because the ASSERT macros cannot be
    // used in a function that returns a value.
    sound::SoundChannel& open(int index, const std::string& name, uint32_t flags) {
        sound::SoundChannel& ch = device.channel(index);
        EXPECT_TRUE(ch.open(name, flags)) << name;
        EXPECT_TRUE(settle(device));
        return ch;
    }
    void playNow(sound::SoundChannel& ch, int fadeMs = 0) {
        ch.play(fadeMs);
        ASSERT_TRUE(settle(device));
    }

    // The order matters: members are destroyed in reverse, so the device goes before the folder
    // whose files it may still be reading.
    soundtest::GameFolder game;
    sound::SoundDevice device;
};

// The device at the source's own rate plays 16-bit data bit for bit.
class PassThroughTest : public SoundChannelTest {
protected:
    uint32_t rate() const override { return 44100; }
};

} // namespace

TEST_F(SoundChannelTest, BufferHoldsTwoSecondsOfTheSourceFormat) {
    game.write("sound/stereo.ogg", soundtest::encodeSineOgg(44100, 2, 44100));
    game.write("sound/mono.wav", buildWav(WavLayout{22050, 1, 16, rampPcm(1000, 1), {}, {}}));
    game.write("sound/hi.wav", buildWav(WavLayout{48000, 2, 16, rampPcm(1000, 2), {}, {}}));
    struct Case {
        const char* name;
        uint32_t bytes;
        sound::MediaKind kind;
    };
    // Bytes are rate * channels * 2 bytes * 2 seconds: 44100 * 2 * 2 * 2 = 352800, 22050 * 1 * 2 *
    // 2 = 88200 and 48000 * 2 * 2 * 2 = 384000. The length of the file plays no part: mono.wav has
    // just 1000 frames.
    const Case cases[] = {{"sound\\stereo.ogg", 352800, sound::MediaKind::Ogg},
                          {"sound\\mono.wav", 88200, sound::MediaKind::DirectShow},
                          {"sound\\hi.wav", 384000, sound::MediaKind::DirectShow}};
    for (const Case& c : cases) {
        sound::SoundChannel& ch = open(0, c.name, 0);
        EXPECT_EQ(ch.bufferBytes(), c.bytes) << c.name;
        EXPECT_EQ(ch.kind(), c.kind) << c.name;
        EXPECT_EQ(ch.level(), 100);
    }
}

TEST_F(SoundChannelTest, UnknownExtensionsAndMissingFilesDoNotOpen) {
    game.write("sound/a.flac", buildWav(WavLayout{}));
    game.write("sound/noise.adx", std::vector<uint8_t>(4000, 0x11));
    game.write("sound/zero.wav", buildWav(WavLayout{0, 2, 16, rampPcm(100, 2), {}, {}}));
    game.write("sound/six.ogg", soundtest::encodeSineOgg(22050, 6, 22050));
    // The names fail for different reasons: an extension that is not known, a file that is not
    // there, noise for content, a rate of zero and six audio channels. They share one channel, so
    // a refused open must not leave a buffer behind for the next.
    for (const char* name : {"sound\\a.flac", "sound\\absent.ogg", "sound\\noise.adx", "sound\\zero.wav", "sound\\six.ogg"}) {
        sound::SoundChannel& ch = device.channel(2);
        EXPECT_FALSE(ch.open(name, 0)) << name;
        EXPECT_FALSE(ch.hasBuffer()) << name;
    }
}

TEST_F(SoundChannelTest, TailThenSilenceStopsWhenTheSilentHalfIsReached) {
    // 1.5 s: half 1 holds the last half second and silence, half 0 is then all silence.
    game.write("sound/tail.ogg", soundtest::encodeSineOgg(44100, 2, 66150));
    struct Case {
        uint32_t flags;
        bool keepsBuffer;
    };
    for (Case c : {Case{play::SignalEffect, true}, Case{play::SignalEffect | play::ReleaseWhenDone, false}}) {
        // Without the reset the second case would still see the signal of the first.
        device.effectFinished().reset();
        sound::SoundChannel& ch = open(3, "sound\\tail.ogg", c.flags);
        playNow(ch);
        // This stops 50 ms short of the buffer's two seconds. The sound itself was over at 1.5 s,
        // yet the channel still counts as playing and has not signalled, because the end is
        // noticed at a half of the buffer and not at the last sample.
        std::vector<int16_t> out = renderMs(device, 1950);
        EXPECT_TRUE(ch.playing());
        EXPECT_FALSE(device.effectFinished().isSet());
        EXPECT_GT(peak(out, 48000, 100, 1400), 10000);
        EXPECT_EQ(peak(out, 48000, 1550, 1950), 0);
        renderMs(device, 100); // playback reaches 2.0 s of the buffer: the silent half
        EXPECT_FALSE(ch.playing());
        EXPECT_TRUE(device.effectFinished().isSet());
        EXPECT_EQ(ch.hasBuffer(), c.keepsBuffer);
    }
}

TEST_F(PassThroughTest, RepeatCountsReplayTheMiddleSegment) {
    // The ramp stays below 32768, so a sample's value is its frame number and the output shows
    // directly which frames were played. The cue points are given out of order on purpose; the
    // channel lists them sorted, with 0 in front.
    WavLayout layout{44100, 1, 16, rampPcm(30000, 1), {cueChunk({20000, 10000})}, {}};
    game.write("sound/seg.wav", buildWav(layout));
    sound::SoundChannel& ch = open(0, "sound\\seg.wav", play::ReleaseWhenDone);
    EXPECT_EQ(ch.loopPoints(), (std::vector<uint32_t>{0, 10000, 20000}));
    const int counts[] = {0, 3, 0};
    ch.setRepeatCounts(counts);
    playNow(ch);
    // 3000 ms are 132300 frames. The expected part is 20000 + 10000 + 10000 + 10000 = 50000
    // frames, and what follows has to be silence.
    std::vector<int> left = leftChannel(renderMs(device, 3000));
    std::vector<int> expected;
    auto append = [&](int from, int to) {
        for (int i = from; i < to; ++i)
            expected.push_back(i);
    };
    append(0, 20000);
    append(10000, 20000);
    append(10000, 20000);
    append(20000, 30000);
    ASSERT_GE(left.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), left.begin()));
    EXPECT_TRUE(std::all_of(left.begin() + static_cast<long>(expected.size()), left.end(), [](int v) { return v == 0; }));
    EXPECT_FALSE(ch.hasBuffer());
}

TEST_F(PassThroughTest, EndlessSegmentRepeatsUntilSkipped) {
    WavLayout layout{44100, 1, 16, rampPcm(30000, 1), {cueChunk({10000, 20000})}, {}};
    game.write("sound/seg.wav", buildWav(layout));
    sound::SoundChannel& ch = open(0, "sound\\seg.wav", play::ReleaseWhenDone);
    const int counts[] = {0, -1, 0};
    ch.setRepeatCounts(counts);
    playNow(ch);
    std::vector<int> before = leftChannel(renderMs(device, 3000));
    // After the first 10000 frames the output must stay in the middle segment, however often that
    // is repeated.
    EXPECT_TRUE(std::all_of(before.begin() + 10000, before.end(), [](int v) { return v >= 10000 && v < 20000; }));
    ch.skipSegment();
    std::vector<int> after = leftChannel(renderMs(device, 3000));
    // The skip acts on what is read from the source, while data already in the buffer is still
    // played. The test therefore looks for the last frame, 29999, instead of expecting it at a
    // fixed place; 9999 frames before it must be 20000, the start of the last segment.
    auto last = std::find(after.begin(), after.end(), 29999);
    ASSERT_NE(last, after.end());
    EXPECT_EQ(*(last - 9999), 20000); // the last segment played whole
    EXPECT_TRUE(std::all_of(last + 1, after.end(), [](int v) { return v == 0; }));
    EXPECT_FALSE(ch.hasBuffer());
}

TEST_F(SoundChannelTest, FadesFollowTheClock) {
    game.write("sound/loop.ogg", soundtest::encodeSineOgg(44100, 2, 44100 * 2));
    sound::SoundChannel& ch = open(0, "sound\\loop.ogg", play::Loop);
    playNow(ch);
    renderMs(device, 500);
    // Stopping over 4000 ms takes the scale from 100 to 0, so it is 50 after half the time. The
    // attenuation is then -(5000 * 5000) / 20000 = -1250. The channel goes on playing until the
    // scale reaches 0.
    ch.stop(4000);
    ASSERT_TRUE(settle(device));
    renderMs(device, 2000);
    EXPECT_EQ(ch.scale(), 50);
    EXPECT_EQ(ch.attenuation(), -1250); // -(10000 - 100 * 50)^2 / 20000
    EXPECT_TRUE(ch.playing());
    renderMs(device, 2000);
    EXPECT_FALSE(ch.playing());
    EXPECT_EQ(ch.scale(), 0);
    EXPECT_TRUE(ch.hasBuffer()); // a music channel keeps its buffer

    // A fade-in starts from nothing; a fade started during it continues from its scale.
    ASSERT_TRUE(ch.open("sound\\loop.ogg", play::Loop));
    playNow(ch, 1000);
    EXPECT_EQ(ch.scale(), 0);
    renderMs(device, 500);
    EXPECT_EQ(ch.scale(), 50);
    // The time of a fade is for the full range of 100, not for the distance left. From 50, a fade
    // of 2000 ms gains 25 in 500 ms and reaches 100 after 1000 ms, half the time given.
    ch.fade(2000);
    ASSERT_TRUE(settle(device));
    renderMs(device, 500);
    EXPECT_EQ(ch.scale(), 75);
    renderMs(device, 1000);
    EXPECT_EQ(ch.scale(), 100);
    EXPECT_EQ(ch.attenuation(), 0);
}

TEST_F(SoundChannelTest, LevelAndMuteSetTheAttenuation) {
    game.write("sound/s.ogg", soundtest::encodeSineOgg(22050, 1, 22050));
    sound::SoundChannel& ch = open(0, "sound\\s.ogg", 0);
    struct Case {
        int level;
        int32_t attenuation;
    };
    // Levels are held to 0..100, so 150 acts like 100 and -5 like 0. Level 0 gives -(10000 *
    // 10000) / 20000 = -5000, which is not yet the -10000 of a muted channel.
    for (Case c : {Case{100, 0}, Case{50, -1250}, Case{0, -5000}, Case{150, 0}, Case{-5, -5000}}) {
        ch.setLevel(c.level);
        EXPECT_EQ(ch.attenuation(), c.attenuation) << c.level;
    }
    ch.setMute(true);
    EXPECT_EQ(ch.attenuation(), -10000);
    ch.setMute(false);
    // Unmuting brings back the attenuation of the last level set, which was -5 and so counts as 0.
    EXPECT_EQ(ch.attenuation(), -5000);
}

TEST_F(SoundChannelTest, VoiceFinishesAndReleasesItself) {
    game.write("sound/v.ogg", soundtest::encodeSineOgg(22050, 1, 6615)); // 0.3 s
    sound::SoundChannel& ch = open(6, "sound\\v.ogg", play::ReleaseWhenDone | play::SignalVoice);
    playNow(ch);
    // The voice lasts 0.3 s, but its end is noticed when playback reaches the silent second half
    // of the buffer at 1 s: not yet at 950 ms, but by 1050 ms.
    renderMs(device, 950);
    EXPECT_FALSE(device.voiceFinished().isSet());
    renderMs(device, 100);
    EXPECT_TRUE(device.voiceFinished().isSet());
    EXPECT_FALSE(device.effectFinished().isSet());
    EXPECT_FALSE(ch.hasBuffer());
    // Requests to a channel whose sound is over return at once and change nothing.
    ch.stop(0);
    ch.play(0);
    ch.pause();
    ch.fade(100);
    EXPECT_FALSE(ch.playing());
    // It opens again as before.
    ASSERT_TRUE(ch.open("sound\\v.ogg", play::ReleaseWhenDone));
    playNow(ch);
    EXPECT_TRUE(ch.playing());
}

TEST_F(PassThroughTest, StartDelayHoldsTheSoundBack) {
    WavLayout layout{44100, 1, 16, {}, {}, {}};
    layout.pcm = rampPcm(44100, 1);
    // The ramp begins with 0, which cannot be told from the silence of the delay. With 1 in its
    // place, the first sample that is not zero is the true start of the sound.
    layout.pcm[0] = 1; // the first frame is not silent
    game.write("sound/v.wav", buildWav(layout));
    sound::SoundChannel& ch = open(6, "sound\\v.wav", play::ReleaseWhenDone);
    ch.setStartDelay(200);
    playNow(ch);
    std::vector<int> left = leftChannel(renderMs(device, 300, 10));
    auto first = std::find_if(left.begin(), left.end(), [](int v) { return v != 0; });
    ASSERT_NE(first, left.end());
    const long at = first - left.begin();
    // The sound may start from frame 8820 to frame 9261, that is 200 to 210 ms: never early, and
    // at most 10 ms late.
    EXPECT_GE(at, 44100 * 200 / 1000);
    EXPECT_LE(at, 44100 * 210 / 1000);
    EXPECT_EQ(*first, 1);
}

TEST_F(PassThroughTest, PauseSeekAndPlay) {
    WavLayout layout{44100, 1, 16, rampPcm(44100 * 2, 1), {}, {}};
    game.write("sound/r.wav", buildWav(layout));
    sound::SoundChannel& ch = open(0, "sound\\r.wav", 0);
    playNow(ch);
    renderMs(device, 100);
    ch.pause();
    ASSERT_TRUE(settle(device));
    EXPECT_FALSE(ch.playing());
    EXPECT_TRUE(ch.hasBuffer());
    EXPECT_EQ(peak(renderMs(device, 100), 44100, 0, 100), 0);
    ch.seek(500);
    ASSERT_TRUE(settle(device));
    EXPECT_FALSE(ch.playing()); // a seek keeps a paused channel paused
    playNow(ch);
    // play refills half 0 from where the source is: the seek's 500 ms plus the half it read.
    std::vector<int> left = leftChannel(renderMs(device, 10));
    // Frame 22050 + 44100 = 66150 wraps to 614, since the ramp starts again after 32767.
    EXPECT_EQ(left[0], (22050 + 44100) % 32768);
    // On a playing channel the seek refills the buffer itself, so the output goes on exactly at
    // frame 22050, without the extra half second-buffer that play skipped above.
    ch.seek(500);
    ASSERT_TRUE(settle(device));
    left = leftChannel(renderMs(device, 10));
    EXPECT_EQ(left[0], 22050);
    EXPECT_EQ(left[1], 22051);
}

TEST_F(SoundChannelTest, RandomChannelPicksAgainAtEachEnd) {
    for (const char* f : {"amb1", "amb2", "amb3"})
        game.write(std::string("sound/") + f + ".ogg", soundtest::encodeSineOgg(22050, 1, 8820)); // 0.4 s
    // The expected picks come from the same seed that is set again before the channel opens, so
    // nothing else may draw from rand in between. The product is taken in 64 bits because rand() *
    // 1000 can overflow an int.
    std::srand(7);
    std::vector<std::string> expected;
    for (int i = 0; i < 6; ++i)
        expected.push_back("sound\\amb" + std::to_string((int64_t(std::rand()) * 1000) % 3 + 1) + ".ogg");

    // The second round has no window thread; the channel must pick and open its next sound all the
    // same.
    for (bool withWindow : {true, false}) {
        std::unique_ptr<soundtest::TestWindowThread> window;
        if (withWindow)
            window = std::make_unique<soundtest::TestWindowThread>();
        ReportLog log;
        std::srand(7);
        sound::SoundChannel& ch = device.channel(2);
        ASSERT_TRUE(ch.open("sound\\amb*.*", play::Random));
        ch.play(0);
        ASSERT_TRUE(settle(device, window.get()));
        renderMs(device, 8000, 50, window.get());
        std::vector<Reported> opens = log.lines("open");
        ASSERT_GE(opens.size(), 5u) << withWindow;
        for (size_t i = 0; i < opens.size() && i < expected.size(); ++i)
            EXPECT_EQ(opens[i].name, expected[i]) << i;
        if (window) {
            // Entry 0 is the open that the test called itself, so entry 1 is the first that the
            // channel asked for.
            EXPECT_EQ(opens[1].thread, window->id()); // the re-opens ran on the window thread
        }
        // An open without a play would leave the channel silent after a pick.
        EXPECT_EQ(log.lines("play").size(), opens.size());
        ch.stop(0);
        ch.release();
        ASSERT_TRUE(settle(device, window.get()));
        const size_t stopped = log.lines("open").size();
        renderMs(device, 2000, 50, window.get());
        EXPECT_EQ(log.lines("open").size(), stopped); // a released channel is not re-opened
    }
}

TEST_F(SoundChannelTest, OperationsRunOnTheWindowThread) {
    soundtest::TestWindowThread window;
    ReportLog log;
    game.write("sound/v.ogg", soundtest::encodeSineOgg(22050, 1, 22050));
    // The caller fills in this request and then names the operation. It is a reference to the
    // device's own record for channel 6, so the flags set here still hold when just the name is
    // changed further down.
    sound::ChannelRequest& request = device.request(6);
    request.name = std::string_view("sound\\v.ogg");
    request.flags = play::ReleaseWhenDone | play::SignalVoice;
    // For an open, the return value and the result field tell success with 1 and failure with 0.
    // The play below returns 0 although it works, so its value must not be read as success.
    EXPECT_EQ(device.requestOperation(6, sound::OperationOpen), 1);
    EXPECT_EQ(request.result, 1);
    EXPECT_EQ(device.requestOperation(6, sound::OperationPlay), 0);
    ASSERT_TRUE(settle(device, &window));
    EXPECT_TRUE(device.channel(6).playing());
    device.requestOperation(6, sound::OperationRelease);
    EXPECT_FALSE(device.channel(6).hasBuffer());
    request.name = std::string_view("sound\\absent.ogg");
    EXPECT_EQ(device.requestOperation(6, sound::OperationOpen), 0);

    std::vector<Reported> lines = log.lines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0].channel, "6");
    EXPECT_EQ(lines[0].op, "open");
    EXPECT_EQ(lines[0].name, "sound\\v.ogg");
    EXPECT_EQ(lines[0].thread, window.id());
    EXPECT_EQ(lines[1].op, "play");
    // The release is reported as a stop.
    EXPECT_EQ(lines[2].op, "stop");

    // The UI request form: operation in the high word, channel in the low word.
    request.name = std::string_view("sound\\v.ogg");
    // Operation 0 is the open, so 1 means that the sound named in the request was opened.
    EXPECT_EQ(device.uiRequest(0u << 16 | 6u), 1);
    device.channel(6).stop(1500);
    EXPECT_EQ(log.lines("fadeout").size(), 1u);
}

TEST_F(SoundChannelTest, ShuttingDownNeverBlocks) {
    game.write("sound/loop.ogg", soundtest::encodeSineOgg(22050, 2, 22050 * 3));
    // One channel waits out a start delay that the clock never reaches, one plays, one has
    // a fade running and several commands behind it.
    sound::SoundChannel& delayed = open(6, "sound\\loop.ogg", play::ReleaseWhenDone);
    // The delay is 100000 ms and the test renders far less, so the play command stays pending
    // until the shutdown.
    delayed.setStartDelay(100000);
    delayed.play(0);
    sound::SoundChannel& playing = open(0, "sound\\loop.ogg", play::Loop);
    playNow(playing);
    sound::SoundChannel& fading = open(1, "sound\\loop.ogg", play::Loop);
    playNow(fading);
    fading.stop(3000);
    fading.fade(1000);
    fading.stop(500);
    renderMs(device, 100);
    // This has to return although a delay, a fade and queued commands are unfinished; waiting for
    // them would hang the test, as nothing moves the clock any more. Afterwards the buffers are
    // gone and an open is refused.
    device.stopAll();
    EXPECT_FALSE(device.started());
    EXPECT_FALSE(delayed.hasBuffer());
    EXPECT_FALSE(playing.hasBuffer());
    EXPECT_FALSE(delayed.open("sound\\loop.ogg", 0)); // no device
}

// A damaged sound either refuses to open or plays what it has and comes to its end; which
// one is fixed for each kind of damage.
TEST_F(SoundChannelTest, DamagedSoundsEndOrFail) {
    const std::vector<uint8_t> ogg = soundtest::encodeSineOgg(22050, 2, 22050 * 8);
    const std::vector<size_t> pages = soundtest::oggPageStarts(ogg);
    ASSERT_GE(pages.size(), 5u);
    // Changes one byte in 13 of the range [from, to) and keeps the length. XOR with a mask other
    // than zero never leaves a byte as it was.
    auto damaged = [&](size_t from, size_t to) {
        std::vector<uint8_t> bytes = ogg;
        for (size_t i = from; i < to; i += 13)
            bytes[i] ^= 0xA5;
        return bytes;
    };
    std::vector<uint8_t> cutWav = buildWav(WavLayout{22050, 2, 16, rampPcm(22050, 2), {}, {}});
    cutWav.resize(cutWav.size() / 2); // the data chunk claims more than is there
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool opens;
    };
    const Case cases[] = {
        // cut in the middle of an audio page
        {"cut.ogg",
         std::vector<uint8_t>(ogg.begin(), ogg.begin() + static_cast<long>(pages[3] + 50)), true},
        {"late.ogg", damaged(pages[3], ogg.size()), true},  // audio pages damaged, headers intact
        {"header.ogg", damaged(pages[1], pages[2]), false}, // the stream headers damaged
        {"cut.wav", cutWav, true},
    };
    for (const Case& c : cases) {
        game.write(std::string("sound/") + c.name, c.bytes);
        sound::SoundChannel& ch = device.channel(3);
        device.effectFinished().reset();
        const bool opened =
            ch.open(std::string("sound\\") + c.name, play::ReleaseWhenDone | play::SignalEffect);
        ASSERT_EQ(opened, c.opens) << c.name;
        if (!opened) {
            EXPECT_FALSE(ch.hasBuffer()) << c.name;
            continue;
        }
        playNow(ch);
        // Ten seconds are longer than the eight of the undamaged sound, with time left for its end
        // to be noticed.
        const std::vector<int16_t> out = renderMs(device, 10000, 100);
        EXPECT_GT(peak(out, 48000, 0, 400), 1000) << c.name; // what the file has plays
        EXPECT_FALSE(ch.hasBuffer()) << c.name;              // and then the sound ends
        EXPECT_TRUE(device.effectFinished().isSet()) << c.name;
    }
}

TEST(SoundDeviceStart, PrimaryFormatRule) {
    using platform::audiocaps::Primary16Bit;
    using platform::audiocaps::PrimaryStereo;
    struct Case {
        uint32_t flags, maxRate;
        platform::PcmFormat format;
    };
    // The limits are inclusive: a maximum of 44100 still gets 44100, 44099 drops to 22050, and
    // 22049 to 11025. The flags act separately, so without the 16-bit flag the format has 8 bits
    // and without the stereo flag one channel.
    const Case cases[] = {
        {Primary16Bit | PrimaryStereo, 48000, {44100, 2, 16}}, {Primary16Bit | PrimaryStereo, 44100, {44100, 2, 16}},
        {Primary16Bit | PrimaryStereo, 44099, {22050, 2, 16}}, {Primary16Bit | PrimaryStereo, 22050, {22050, 2, 16}},
        {Primary16Bit | PrimaryStereo, 22049, {11025, 2, 16}}, {0, 48000, {44100, 1, 8}},
        {Primary16Bit, 48000, {44100, 1, 16}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sound::primaryFormatFor(platform::AudioCaps{c.flags, 100, c.maxRate}), c.format) << c.maxRate;
}

TEST(SoundDeviceStart, FailuresRaiseThePlayersMessages) {
    struct Case {
        std::optional<platform::AudioCaps> caps;
        platform::AudioOutputKind output;
        const char* message;
    };
    // This makes SDL fail to open its audio. It stays set for the process, and the automatic
    // output at the end of this test depends on it.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    // The last case passes the capability check but has no usable format: a maximum of 40000 leads
    // to 22050, which is below the minimum of 30000.
    const Case cases[] = {
        {std::nullopt, platform::AudioOutputKind::Sdl, "プライマリバッファが取得できませんでした。"},
        {platform::AudioCaps{0xA, 100, 0}, platform::AudioOutputKind::Manual, "デバイス能力が取得できませんでした。"},
        {platform::AudioCaps{0xA, 30000, 40000}, platform::AudioOutputKind::Manual, "フォーマットが設定できませんでした。"},
    };
    for (const Case& c : cases) {
        sound::SoundDevice device;
        platform::AudioDeviceOptions options;
        options.output = c.output;
        options.caps = c.caps;
        try {
            device.start(options);
            // Reached when start returns without throwing, which is a failure in all three cases.
            ADD_FAILURE() << c.message;
        } catch (const OCErrorException& e) {
            EXPECT_EQ(e.message(), platform::fromUtf8(c.message));
            EXPECT_NE(e.code(), 0u);
        }
        EXPECT_FALSE(device.started());
    }
    // Without a device the automatic output plays silent instead.
    sound::SoundDevice silent;
    silent.start();
    ASSERT_TRUE(silent.started());
    EXPECT_EQ(silent.audio()->outputName(), "null");
}

TEST(SoundDeviceStart, EmulatedDriverIsAnnounced) {
    std::vector<platform::MessageBoxRequest> boxes;
    // The handler records the request and answers at once, so no box waits for a user.
    auto previous = platform::setMessageBoxHandler([&](const platform::MessageBoxRequest& r) {
        boxes.push_back(r);
        return platform::Answer::Ok;
    });
    for (uint32_t flags : {0xAu, 0xAu | platform::audiocaps::EmulatedDriver}) {
        boxes.clear();
        sound::SoundDevice device;
        platform::AudioDeviceOptions options;
        options.output = platform::AudioOutputKind::Manual;
        options.caps = platform::AudioCaps{flags, 100, 48000};
        device.start(options);
        EXPECT_TRUE(device.started());
        EXPECT_EQ(device.audio()->primaryFormat(), (platform::PcmFormat{44100, 2, 16}));
        if (flags & platform::audiocaps::EmulatedDriver) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, "DirectSoundをエミュレーション動作で使用します。");
            EXPECT_EQ(boxes[0].caption, "警告");
            EXPECT_EQ(boxes[0].style, platform::mb::Ok | platform::mb::Topmost);
        } else {
            EXPECT_TRUE(boxes.empty());
        }
    }
    // The handler refers to the local list of boxes, so the former one is put back before that
    // list is gone.
    platform::setMessageBoxHandler(previous);
}

TEST(SoundChannelRealTime, NullOutputPlaysSoundsToTheirEnd) {
    resource::setMissingFilePrompt(false);
    soundtest::GameFolder game;
    game.write("sound/v.ogg", soundtest::encodeSineOgg(22050, 1, 4410)); // 0.2 s
    game.write("sound/loop.ogg", soundtest::encodeSineOgg(22050, 1, 22050));
    sound::SoundDevice device;
    platform::AudioDeviceOptions options;
    options.output = platform::AudioOutputKind::Null;
    device.start(options);
    sound::SoundChannel& voice = device.channel(6);
    ASSERT_TRUE(voice.open("sound\\v.ogg", play::ReleaseWhenDone | play::SignalVoice));
    voice.play(0);
    // This output runs by itself and nothing is rendered by hand. The ten seconds are a limit for
    // a failing run, not a time that is expected to pass.
    EXPECT_TRUE(device.voiceFinished().wait(10000)); // about a second on the output's own clock
    sound::SoundChannel& music = device.channel(0);
    ASSERT_TRUE(music.open("sound\\loop.ogg", play::Loop | play::SignalEffect));
    music.play(0);
    // Each wrap of a looping sound signals; a fade-out on the real clock then ends it.
    EXPECT_TRUE(device.effectFinished().wait(10000));
    device.effectFinished().reset();
    music.stop(300);
    EXPECT_TRUE(device.effectFinished().wait(10000));
    // The signal waited for above may also have come from another wrap during the fade, so it does
    // not prove the end. The state is therefore polled, for at least five seconds if it never
    // changes.
    for (int i = 0; i < 1000 && music.playing(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(music.playing());
    EXPECT_EQ(music.scale(), 0);
}
