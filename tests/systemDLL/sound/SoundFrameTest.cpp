// Sound inside a started game: the device started at start-up with the SYSTEM.INI volumes
// and the voice classes of game.ini, channel operations through UI request 5, the waits of
// SE wait="on" and of a VOICE after an awaited voice, button sounds from the selection
// wait, random effects re-opened through the window's stream notification, and the
// question when the sound output is lost. The sound runs on the manual clock.
#include "../frame/FrameHarness.h"
#include "SoundFixtures.h"

#include "runtime/RuntimeState.h"
#include "script/TagTable.h"
#include "sound/SoundCommands.h"
#include "sound/SoundState.h"

#include <gtest/gtest.h>

using frametest::GameHarness;
using platform::MouseButton;
namespace play = sound::play;

namespace {

const char* kSoundGameIni = "[設定]\nname\t=\tsoundtest\nstart\t=\tstart.txt\n[音声]\nA=1\nB=0\n";
const char* kSystemIni = "[システム]\nbgm\t=\tsound\nse\t=\tsound\nvoice\t=\tsound\n"
                         "[サウンド]\nbgm_volume\t=\t60\nse_volume\t=\t40\nvoice_volume\t=\t90\n";

// The script thread runs what the test queues, one action a step, and reports each done
// with its number.
class ScriptActions {
public:
    void push(std::function<void(OCGame&)> action) {
        std::lock_guard lock(m_mutex);
        m_todo.push_back(std::move(action));
        m_changed.notify_all();
    }
    // One step: the next action, if one comes within a few milliseconds.
    std::function<void(OCGame&)> next() {
        std::unique_lock lock(m_mutex);
        if (!m_changed.wait_for(lock, std::chrono::milliseconds(5), [&] { return !m_todo.empty(); }))
            return nullptr;
        auto action = std::move(m_todo.front());
        m_todo.pop_front();
        return action;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void(OCGame&)>> m_todo;
};

class SoundFrameTest : public ::testing::Test {
protected:
    SoundFrameTest() : harness(kSoundGameIni) {}

    void SetUp() override {
        harness.folder.write("SYSTEM.INI", kSystemIni);
        sound::attachSound(harness.game());
        state = sound::soundState(harness.game());
        ASSERT_NE(state, nullptr);
        platform::AudioDeviceOptions options;
        options.output = platform::AudioOutputKind::Manual;
        state->deviceOptions = options;
        // Every request 5 the window thread serves.
        auto serve = harness.game().hooks.sound.channelOperation;
        harness.game().hooks.sound.channelOperation = [this, serve](int32_t channel, int32_t operation) {
            {
                std::lock_guard lock(m_mutex);
                operations.emplace_back(channel, operation);
            }
            return serve(channel, operation);
        };
    }
    bool start() {
        return harness.start([this](OCGame& g) {
            if (auto action = actions.next()) {
                action(g);
                harness.push(++m_done);
            }
            return true;
        });
    }
    // Queues a tag (UTF-8) for the script thread.
    void tag(void (*handler)(OCGame&, std::string_view), const char* utf8) {
        std::string text = platform::fromUtf8(utf8);
        actions.push([handler, text](OCGame& g) { handler(g, text); });
    }
    void sound(const std::string& file, double seconds) {
        std::filesystem::create_directories(harness.folder.path() / "sound");
        wavfixture::writeFile((harness.folder.path() / "sound" / file).string(),
                              soundtest::encodeSineOgg(22050, 1, uint32_t(22050 * seconds)));
    }
    void render(int ms) { soundtest::renderMs(state->device, ms); }
    std::vector<std::pair<int32_t, int32_t>> served() {
        std::lock_guard lock(m_mutex);
        return operations;
    }

private:
    // What the script thread and the window hooks use outlives the game.
    std::mutex m_mutex;
    std::vector<std::pair<int32_t, int32_t>> operations;
    int32_t m_done = 0;

protected:
    ScriptActions actions;
    GameHarness harness;
    sound::SoundState* state = nullptr;
};

} // namespace

TEST_F(SoundFrameTest, StartUpAndChannelOperationsThroughTheWindowThread) {
    sound("m.ogg", 1);
    ASSERT_TRUE(start());
    ASSERT_TRUE(state->device.started());
    EXPECT_EQ(state->playerSound(), (sound::PlayerSound{false, false, false, 60, 90, 40}));
    ASSERT_EQ(state->voiceClasses.classes.size(), 2u);
    EXPECT_TRUE(state->voiceClasses.classes[0].enabled);
    EXPECT_EQ(harness.game().hooks.sound.voiceFinished, &state->device.voiceFinished());

    tag(sound::bgmTag, R"(<BGM src="m">)");
    ASSERT_EQ(harness.nextResult(), 1);
    const std::vector<std::pair<int32_t, int32_t>> expected{
        {0, sound::OperationRelease}, {0, sound::OperationOpen}, {1, sound::OperationRelease}, {0, sound::OperationPlay}};
    EXPECT_EQ(served(), expected);
    ASSERT_TRUE(soundtest::settle(state->device));
    EXPECT_TRUE(state->device.channel(0).playing());
    EXPECT_EQ(state->device.channel(0).level(), 60);

    // Through the interpreter's table and with its variables; its skip stop releases the
    // effect slots.
    sound("rain.ogg", 1);
    runtime::RuntimeState& interpreter = runtime::runtimeState(harness.game());
    interpreter.variables.set("ambience", "rain", script::Scope::Work);
    actions.push([&interpreter](OCGame& g) {
        interpreter.dispatch.dispatch(g, script::tag::Se, ScanString(R"(<SE src="{ambience}" loop="ON" id="2">)"));
    });
    ASSERT_EQ(harness.nextResult(), 2);
    ASSERT_TRUE(soundtest::settle(state->device));
    EXPECT_EQ(state->device.channel(4).name(), "sound\\rain.*");
    EXPECT_TRUE(state->device.channel(4).playing());
    actions.push([&interpreter](OCGame&) { interpreter.seams.sound.stopSkippedSounds(); });
    ASSERT_EQ(harness.nextResult(), 3);
    EXPECT_FALSE(state->device.channel(4).hasBuffer());
    EXPECT_TRUE(state->effects[2].name.empty());

    // A choice menu coming up releases the interface-sound pool through the seam.
    sound("hover.ogg", 1);
    actions.push([](OCGame& g) { sound::playInterfaceSound(g, "hover"); });
    ASSERT_EQ(harness.nextResult(), 4);
    ASSERT_TRUE(soundtest::settle(state->device));
    EXPECT_TRUE(state->device.channel(12).hasBuffer());
    actions.push([&interpreter](OCGame&) { interpreter.seams.sound.stopInterfaceSounds(); });
    ASSERT_EQ(harness.nextResult(), 5);
    ASSERT_TRUE(soundtest::settle(state->device));
    EXPECT_FALSE(state->device.channel(12).hasBuffer());

    // The return to the title stops the track and forgets it, so that a game saved there
    // does not bring it back.
    EXPECT_EQ(state->music.name, ScanString("m"));
    actions.push([&interpreter](OCGame&) { interpreter.seams.sound.stopAllSound(); });
    ASSERT_EQ(harness.nextResult(), 6);
    ASSERT_TRUE(soundtest::settle(state->device));
    EXPECT_FALSE(state->device.channel(0).playing());
    EXPECT_TRUE(state->music.name.empty());

    harness.app.destroyWindow(); // shut-down stops all sound
    EXPECT_FALSE(state->device.started());
}

TEST_F(SoundFrameTest, SeWaitOnWaitsForTheEffectOrAClick) {
    sound("short.ogg", 0.3);
    sound("long.ogg", 3);
    ASSERT_TRUE(start());
    OCGame& game = harness.game();

    tag(sound::seTag, R"(<SE src="short" wait="on">)");
    ASSERT_TRUE(harness.waitForPlayerIn("wait"));
    EXPECT_EQ(game.effectWaitArmed, 1);
    EXPECT_TRUE(harness.noResultWithin(50));
    render(2500);
    ASSERT_EQ(harness.nextResult(), 1); // the effect finished
    EXPECT_EQ(game.effectWaitArmed, 0);

    // A sound that does not open is not waited for.
    tag(sound::seTag, R"(<SE src="absent" wait="on">)");
    ASSERT_EQ(harness.nextResult(), 2);
    EXPECT_EQ(game.effectWaitArmed, 0);

    // A click ends the wait; the effect plays on.
    tag(sound::seTag, R"(<SE src="long" wait="on">)");
    ASSERT_TRUE(harness.waitForPlayerIn("wait"));
    harness.app.onButtonDown(MouseButton::Left, 10, 10);
    ASSERT_EQ(harness.nextResult(), 3);
    ASSERT_TRUE(soundtest::settle(state->device));
    EXPECT_TRUE(state->device.channel(2).playing());
}

TEST_F(SoundFrameTest, AVoiceAfterAnAwaitedVoiceWaitsForItAndThePlayer) {
    sound("a.ogg", 0.3);
    sound("b.ogg", 1);
    ASSERT_TRUE(start());
    OCGame& game = harness.game();
    tag(sound::voiceTag, R"(<VOICE src="a" name="A">)");
    ASSERT_EQ(harness.nextResult(), 1);
    EXPECT_EQ(game.voiceWaitArmed, 1);

    tag(sound::voiceTag, R"(<VOICE src="b" name="A">)");
    ASSERT_TRUE(harness.waitForPlayerIn("wait"));
    render(2500); // the first voice ends: the byte clears, the wait goes on without auto-advance
    EXPECT_EQ(game.voiceWaitArmed, 0);
    EXPECT_TRUE(harness.noResultWithin(50));
    EXPECT_EQ(state->device.channel(6).name(), "sound\\a.*");
    harness.app.onButtonDown(MouseButton::Left, 10, 10);
    ASSERT_EQ(harness.nextResult(), 2);
    EXPECT_EQ(state->device.channel(6).name(), "sound\\b.*");
    EXPECT_EQ(state->device.channel(6).level(), 90);
    EXPECT_EQ(game.voiceWaitArmed, 1);
}

TEST_F(SoundFrameTest, ButtonSoundsPlayFromTheSelectionWait) {
    sound("hover.ogg", 0.3);
    sound("click.ogg", 0.3);
    frametest::FakeButton button(7, 0, platform::Rect{0, 0, 100, 100});
    button.hoverSound = "hover";
    button.clickSound = "click";
    harness.game().selection.buttons = {&button};
    ASSERT_TRUE(harness.startWaits());
    ASSERT_TRUE(harness.waitForPlayer());
    harness.app.onMouseMove(50, 50);
    ASSERT_TRUE(harness.waitForPlayer());
    ASSERT_TRUE(soundtest::settle(state->device));
    EXPECT_EQ(state->device.channel(12).name(), "sound\\hover.*");
    EXPECT_TRUE(state->device.channel(12).playing());
    EXPECT_EQ(state->device.channel(12).level(), 40); // the effect volume
    harness.app.onButtonDown(MouseButton::Left, 50, 50);
    ASSERT_EQ(harness.nextResult(), 7);
    ASSERT_TRUE(soundtest::settle(state->device));
    EXPECT_EQ(state->device.channel(11).name(), "sound\\click.*");
    // The script thread goes on waiting with the button (each wait reads the list as it
    // starts): the game ends before the button goes.
    harness.app.destroyWindow();
    harness.game().selection.buttons.clear();
}

TEST_F(SoundFrameTest, RandomEffectsPickAgainThroughTheWindowsStreamNotification) {
    for (const char* f : {"amb1.ogg", "amb2.ogg"})
        sound(f, 0.3);
    ASSERT_TRUE(start());
    soundtest::ReportLog log;
    tag(sound::seTag, R"(<SE src="amb" option="random">)");
    ASSERT_EQ(harness.nextResult(), 1);
    render(1500); // the end notification is queued to the window
    EXPECT_EQ(log.lines("open").size(), 1u);
    EXPECT_GT(harness.windows.runQueued(), 0);
    ASSERT_TRUE(soundtest::settle(state->device));
    EXPECT_EQ(log.lines("open").size(), 2u);
    EXPECT_TRUE(state->device.channel(2).playing());
}

namespace {

// An output that goes away when told to; once gone, nothing opens again.
class VanishingOutput : public platform::AudioOutput {
public:
    explicit VanishingOutput(std::shared_ptr<std::atomic<bool>> gone) : m_gone(std::move(gone)) {}
    uint32_t rate() const override { return 48000; }
    std::string name() const override { return "vanishing"; }
    bool lost() override { return *m_gone; }

private:
    std::shared_ptr<std::atomic<bool>> m_gone;
};

} // namespace

TEST_F(SoundFrameTest, ALostOutputThatCannotBeReopenedAsksThePlayer) {
    auto gone = std::make_shared<std::atomic<bool>>(false);
    platform::AudioDeviceOptions options;
    options.watchIntervalMs = 5;
    options.openOutput = [gone](platform::AudioRender) -> std::unique_ptr<platform::AudioOutput> {
        if (*gone)
            return nullptr;
        return std::make_unique<VanishingOutput>(gone);
    };
    state->deviceOptions = options;
    ASSERT_TRUE(start());
    *gone = true;
    bool asked = false;
    for (int i = 0; i < 2000 && !asked; ++i) {
        harness.windows.runQueued();
        for (const platform::MessageBoxRequest& box : harness.boxes.boxes())
            asked = asked || box.caption == "オーディオデバイスが変更されました";
        platform::sleepMs(2);
    }
    EXPECT_TRUE(asked);
    EXPECT_TRUE(state->device.started()); // the game plays on silent unless the player ends it
}
