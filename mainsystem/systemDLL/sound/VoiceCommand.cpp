// VOICE: a spoken line in voice slot 0 (channel 6), 200 ms after its start, unless its
// class is switched off. A voice started while the previous one is still awaited first
// waits for it.
#include "sound/EffectNames.h"
#include "sound/SoundCommands.h"
#include "sound/TagAttributes.h"

#include "platform/Clock.h"
#include "resource/ResourceLookup.h"
#include "runtime/ClickWait.h"

namespace sound {

namespace {
constexpr int VoiceStartDelayMs = 200;
}

void voiceCommand(SoundState& state, std::string_view text) {
    OCGame& game = state.game;
    if (game.holdSkip)
        return;
    const TagAttributes a(state, text);
    const ScanString src = a.get("src");
    const ScanString vol = a.get("vol");
    const ScanString name = a.get("name");
    ScanString voiceClass = a.get("class");
    const uint32_t effects = effectFlag(a.get("effect").view());
    if (voiceClass.empty())
        voiceClass = name;
    if (voiceClass.empty())
        return;

    SoundChannel& ch = state.device.channel(VoiceChannel);
    if (game.voiceWaitArmed) {
        runtime::genericWait(game, runtime::NoTimeLimit, false, true, false);
        state.device.voiceFinished().reset();
        platform::sleepMs(1);
        game.voiceWaitArmed = 0;
        ch.stop(0);
        platform::sleepMs(1);
    }
    game.voiceWaitArmed = 0;
    const PlayerSound player = state.playerSound();
    if (player.voicesOff || src.empty())
        return;
    int32_t classIndex;
    {
        std::lock_guard lock(state.mutex);
        classIndex = state.voiceClasses.playableIndex(voiceClass.view());
    }
    if (classIndex < 0)
        return;

    const ScanString composed = resource::composeMedia(game.voiceFolder.view(), src.view());
    // A finish left over from an earlier voice must not end the wait for this one.
    state.device.voiceFinished().reset();
    const bool opened = state.openChannel(VoiceChannel, composed.view(),
                                          effects | play::ReleaseWhenDone | play::SignalVoice);
    ch.setLevel(scaledLevel(vol.empty() ? 100 : textrules::numberFromText(vol.view()), player.voiceVolume));
    ch.setStartDelay(VoiceStartDelayMs);
    ch.play(0);
    if (opened) {
        game.voiceWaitArmed = 1;
        std::lock_guard lock(state.mutex);
        state.voiceClass = classIndex;
    }
}

void voiceTag(OCGame& game, std::string_view text) {
    if (SoundState* state = soundState(game))
        voiceCommand(*state, text);
}

void stopVoiceSlot0(OCGame& game) {
    SoundState* state = soundState(game);
    if (state && state->device.channel(VoiceChannel).hasBuffer())
        state->device.channel(VoiceChannel).stop(0);
}

void stopVoiceAndEffectSlots(OCGame& game) {
    SoundState* state = soundState(game);
    if (!state)
        return;
    stopVoiceSlot0(game);
    for (int slot = 0; slot < EffectSlotCount; ++slot) {
        state->requestOperation(EffectChannel + slot, OperationRelease);
        std::lock_guard lock(state->mutex);
        EffectSlotRecord& record = state->effects[static_cast<size_t>(slot)];
        record.name.clear();
        record.flags = 0;
        record.level = 100;
        record.voiceClass = -1;
    }
}

void stopAllChannels(OCGame& game) {
    if (SoundState* state = soundState(game))
        state->device.stop(-1, 0);
}

void stopAllSound(OCGame& game) {
    SoundState* state = soundState(game);
    if (!state)
        return;
    state->device.stop(-1, 0);
    // Nothing plays any more: a game saved from here on brings none of it back.
    std::lock_guard guard(state->mutex);
    state->music = MusicRecord{};
    state->effects.fill(EffectSlotRecord{});
}

} // namespace sound
