// Where sound joins the game: the state slot, the frame's sound hooks, the tag handlers.
#include "sound/SoundCommands.h"
#include "sound/SoundState.h"

#include "automation/RunStatus.h"
#include "frame/OCGameApplication.h"
#include "frame/SystemReport.h"
#include "platform/AudioOutput.h"
#include "runtime/RuntimeState.h"
#include "script/TagTable.h"

#include <algorithm>

namespace sound {

namespace {

int32_t initialVolume(int32_t value) { return std::clamp(value, 0, 100); }

// Start-up, on the window thread: the device, the end notifications as WM_USER+3, the
// lost output as the audio-device question, the initial volumes of SYSTEM.INI.
void setupSound(SoundState& state) {
    platform::AudioDeviceOptions options;
    if (state.deviceOptions)
        options = *state.deviceOptions;
    else
        options.output = frame::headlessRun() ? platform::AudioOutputKind::Null : platform::AudioOutputKind::Automatic;
    state.device.start(options);
    if (OCGameApplication* app = theApplication()) {
        state.device.setEndNotifier([app](int32_t channel) { app->postStreamNotification(channel); });
    }
    state.device.setOutputLostHandler([] { frame::notifyAudioDeviceChanged(); });
    const StartupValues& startup = state.game.startup;
    std::lock_guard lock(state.mutex);
    state.player.musicVolume = initialVolume(startup.bgmVolume);
    state.player.effectVolume = initialVolume(startup.seVolume);
    state.player.voiceVolume = initialVolume(startup.voiceVolume);
}

} // namespace

void attachSound(OCGame& game) {
    SoundState& state = game.attach(std::make_unique<SoundState>(game));
    attachEndingRoll(game);
    state.operate = [&game](int32_t channel, int32_t operation) {
        const auto packed = static_cast<uint32_t>(operation) << 16 | static_cast<uint32_t>(channel & 0xFFFF);
        return game.sendUIRequest(UIRequest{5, static_cast<int32_t>(packed), {}});
    };

    SoundHooks& hooks = game.hooks.sound;
    hooks.readVoiceSections = [&state](IniFile& gameIni) {
        VoiceClassTable table = readVoiceClasses(gameIni.text().view());
        std::lock_guard lock(state.mutex);
        state.voiceClasses = std::move(table);
    };
    hooks.setupSound = [&state] { setupSound(state); };
    state.movie = std::make_unique<MoviePlayer>(game, state);
    hooks.stopAllSound = [&state] {
        state.movie->release();
        state.device.stopAll();
    };
    hooks.playMovie = [&state](const ScanString& name) { state.movie->play(name); };
    hooks.movieFinished = [&state] { state.movie->finished(); };
    hooks.movieInput = [&state](int32_t code) { state.movie->input(code); };
    hooks.channelOperation = [&state](int32_t channel, int32_t operation) {
        return state.device.operation(channel, operation);
    };
    hooks.streamNotification = [&state](int32_t channel) { state.device.endNotification(channel); };
    hooks.playButtonSound = [&game](const ScanString& name) { playInterfaceSound(game, name.view()); };
    hooks.voiceFinished = &state.device.voiceFinished();
    hooks.effectFinished = &state.device.effectFinished();

    // The mixer runs on the null output where no device plays: sound output is there as
    // long as that can start.
    frame::setSoundOutputProbe([] {
        return platform::openNullOutput([](int16_t* out, size_t frames) { std::fill_n(out, frames * 2, int16_t(0)); },
                                        48000) != nullptr;
    });

    // The interpreter's side: its variables for "{name}" values, the stops it makes when
    // skipping resumes and at the end of a click wait, and the tags.
    runtime::RuntimeState& interpreter = runtime::runtimeState(game);
    state.variables = [&interpreter]() -> script::Variables& { return interpreter.variables; };
    interpreter.seams.sound.stopSkippedSounds = [&game] { stopVoiceAndEffectSlots(game); };
    interpreter.seams.sound.stopVoice = [&game] { stopVoiceSlot0(game); };
    interpreter.seams.sound.stopAllSound = [&game] { stopAllSound(game); };
    interpreter.seams.sound.stopInterfaceSounds = [&game] { stopInterfaceSounds(game); };
    runtime::TagDispatch& dispatch = interpreter.dispatch;
    dispatch.set(script::tag::Bgm, [](OCGame& g, const ScanString& text) { bgmTag(g, text.view()); });
    dispatch.set(script::tag::Se, [](OCGame& g, const ScanString& text) { seTag(g, text.view()); });
    dispatch.set(script::tag::Voice, [](OCGame& g, const ScanString& text) { voiceTag(g, text.view()); });
    dispatch.set(script::tag::Movie, [](OCGame& g, const ScanString& text) { movieTag(g, text.view()); });
}

} // namespace sound
