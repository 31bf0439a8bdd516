/*
 * Applies the player's switches and volumes to sounds that are already open, and stores them for
 * sounds started later. A typical setter changes the value under the state's mutex, copies what it
 * needs from the records, then acts on the channels with the lock released. A slot whose record
 * has a voice class follows the voice settings, the others the effect settings. Loading the
 * persistent record goes through the same setters, so stored settings take effect at once.
 */
#include "sound/SoundSettings.h"

#include "resource/ResourceLookup.h"

#include <algorithm>
#include <cstdlib>

namespace sound {

namespace {

constexpr uint32_t PlayerSoundRecordVersion = 1;
constexpr int TestVoiceStartDelayMs = 200;

// Also covers values read from a file: -5 becomes 0 and 250 becomes 100.
int32_t volumeValue(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, 0, 100)); }

// The effect slots as (channel, record) pairs, copied under the lock.
std::array<EffectSlotRecord, EffectSlotCount> slotRecords(SoundState& state) {
    std::lock_guard lock(state.mutex);
    return state.effects;
}

// Switching a slot's sound back on resumes only a sound that goes on by itself: a looping
// effect (the slot remembers it) or a random one. A one-shot that was asked for, or cut
// off, while it was switched off belongs to its moment and stays silent.
void pauseOrResume(SoundChannel& ch, const EffectSlotRecord& record, bool pause) {
    if (pause)
        ch.pause();
    else if (!record.name.empty() || (ch.flags() & play::Random))
        ch.play(0);
}

} // namespace

PlayerSound playerSound(OCGame& game) {
    SoundState* state = soundState(game);
    return state ? state->playerSound() : PlayerSound{};
}

void setMusicOff(OCGame& game, bool off) {
    SoundState* state = soundState(game);
    if (!state)
        return;
    int current;
    bool hasTrack;
    {
        std::lock_guard lock(state->mutex);
        state->player.musicOff = off;
        // nextMusic tells which channel the following track takes, so the current track is on the
        // other of the pair: nextMusic 1 gives MusicChannel, 0 gives MusicChannel + 1.
        current = MusicChannel + 1 - state->nextMusic;
        hasTrack = !state->music.name.empty();
    }
    if (off) {
        state->device.channel(MusicChannel).pause();
        state->device.channel(MusicChannel + 1).pause();
        return;
    }
    // Only the current track: the other channel holds one that was stopped or faded out.
    SoundChannel& ch = state->device.channel(current);
    // Both tests are needed: the record can be empty while the channel still holds an earlier
    // buffer, and a channel with nothing loaded has nothing to resume.
    if (hasTrack && ch.hasBuffer())
        ch.play(0);
}

void setEffectsOff(OCGame& game, bool off) {
    SoundState* state = soundState(game);
    if (!state)
        return;
    {
        std::lock_guard lock(state->mutex);
        state->player.effectsOff = off;
    }
    const auto slots = slotRecords(*state);
    for (int slot = 0; slot < EffectSlotCount; ++slot) {
        const EffectSlotRecord& record = slots[static_cast<size_t>(slot)];
        if (!record.spoken())
            pauseOrResume(state->device.channel(EffectChannel + slot), record, off);
    }
}

void setVoicesOff(OCGame& game, bool off) {
    SoundState* state = soundState(game);
    if (!state)
        return;
    {
        std::lock_guard lock(state->mutex);
        state->player.voicesOff = off;
    }
    // The voice channel has no slot record, so its buffer decides whether there is something to
    // play again.
    SoundChannel& voice = state->device.channel(VoiceChannel);
    if (off)
        voice.stop(0);
    else if (voice.hasBuffer())
        voice.play(0);
    const auto slots = slotRecords(*state);
    for (int slot = 0; slot < EffectSlotCount; ++slot) {
        const EffectSlotRecord& record = slots[static_cast<size_t>(slot)];
        if (record.spoken())
            pauseOrResume(state->device.channel(EffectChannel + slot), record, off);
    }
}

void setVoiceClassEnabled(OCGame& game, int32_t classIndex, bool enabled) {
    SoundState* state = soundState(game);
    if (!state)
        return;
    int32_t voiceClass;
    {
        std::lock_guard lock(state->mutex);
        auto& classes = state->voiceClasses.classes;
        // Ordinary effects carry voiceClass -1, so refusing negative indexes also keeps the slot
        // loop below from matching them.
        if (classIndex < 0 || classIndex >= static_cast<int32_t>(classes.size()))
            return;
        classes[static_cast<size_t>(classIndex)].enabled = enabled;
        voiceClass = state->voiceClass;
    }
    if (voiceClass == classIndex) {
        SoundChannel& voice = state->device.channel(VoiceChannel);
        if (!enabled)
            voice.stop(0);
        else if (voice.hasBuffer())
            voice.play(0);
    }
    const auto slots = slotRecords(*state);
    for (int slot = 0; slot < EffectSlotCount; ++slot) {
        const EffectSlotRecord& record = slots[static_cast<size_t>(slot)];
        if (record.voiceClass == classIndex)
            pauseOrResume(state->device.channel(EffectChannel + slot), record, !enabled);
    }
}

void setMusicVolume(OCGame& game, int32_t volume) {
    SoundState* state = soundState(game);
    if (!state)
        return;
    volume = volumeValue(volume);
    {
        std::lock_guard lock(state->mutex);
        state->player.musicVolume = volume;
    }
    // Both channels: the one not playing now may be the one music-on resumes.
    state->device.channel(MusicChannel).setLevel(volume);
    state->device.channel(MusicChannel + 1).setLevel(volume);
}

void setEffectVolume(OCGame& game, int32_t volume) {
    SoundState* state = soundState(game);
    if (!state)
        return;
    volume = volumeValue(volume);
    {
        std::lock_guard lock(state->mutex);
        state->player.effectVolume = volume;
    }
    // The slot's own level scales the player's volume: level 50 at volume 80 gives 40. The record
    // keeps its level, so repeated volume changes do not add up.
    const auto slots = slotRecords(*state);
    for (int slot = 0; slot < EffectSlotCount; ++slot) {
        const EffectSlotRecord& record = slots[static_cast<size_t>(slot)];
        if (!record.spoken())
            state->device.channel(EffectChannel + slot).setLevel(scaledLevel(record.level, volume));
    }
}

void setVoiceVolume(OCGame& game, int32_t volume) {
    SoundState* state = soundState(game);
    if (!state)
        return;
    volume = volumeValue(volume);
    {
        std::lock_guard lock(state->mutex);
        state->player.voiceVolume = volume;
    }
    // Voice slots 0 to 4 are consecutive channels from VoiceChannel; the test channel is set
    // separately.
    for (int channel = VoiceChannel; channel <= VoiceChannel + 4; ++channel)
        state->device.channel(channel).setLevel(volume);
    state->device.channel(VoiceTestChannel).setLevel(volume);
    const auto slots = slotRecords(*state);
    for (int slot = 0; slot < EffectSlotCount; ++slot) {
        if (slots[static_cast<size_t>(slot)].spoken())
            state->device.channel(EffectChannel + slot).setLevel(volume);
    }
}

// Answers a copy, so the caller can go through it without the lock; changes go back through the
// setters.
std::vector<VoiceClass> voiceClasses(OCGame& game) {
    SoundState* state = soundState(game);
    if (!state)
        return {};
    std::lock_guard lock(state->mutex);
    return state->voiceClasses.classes;
}

// Stores the switches without touching a channel, unlike setVoiceClassEnabled. A list of 2 for a
// table of 5 sets the first 2 and leaves the other 3 as they were.
void setVoiceSwitches(OCGame& game, const std::vector<bool>& enabled) {
    SoundState* state = soundState(game);
    if (!state)
        return;
    std::lock_guard lock(state->mutex);
    auto& classes = state->voiceClasses.classes;
    for (size_t i = 0; i < classes.size() && i < enabled.size(); ++i)
        classes[i].enabled = enabled[i];
}

void playTestVoice(OCGame& game) {
    SoundState* state = soundState(game);
    if (!state)
        return;
    ScanString voice;
    int32_t volume;
    {
        std::lock_guard lock(state->mutex);
        const auto& voices = state->voiceClasses.testVoices;
        if (voices.empty())
            return;
        // The remainder keeps the index inside the list; the empty list had to be turned away
        // first, because a remainder by zero is undefined.
        voice = voices[static_cast<size_t>(std::rand()) % voices.size()];
        volume = state->player.voiceVolume;
    }
    const ScanString composed = resource::composeMedia(game.voiceFolder.view(), voice.view());
    // Not a VOICE of the script: it signals no voice-finished that a wait could take.
    const bool opened = state->openChannel(VoiceTestChannel, composed.view(), play::ReleaseWhenDone);
    if (!opened)
        return;
    SoundChannel& ch = state->device.channel(VoiceTestChannel);
    // An own level of 100 leaves exactly the player's volume: 100 * 80 / 100 = 80. Level and delay
    // are set before play so that they hold from the start.
    ch.setLevel(scaledLevel(100, volume));
    ch.setStartDelay(TestVoiceStartDelayMs);
    ch.play(0);
}

// The reader takes these values by position, so their order and count must match
// readPlayerSoundRecord.
void writePlayerSoundRecord(resource::ResourceStream& stream, const PlayerSound& s) {
    stream.writeU32(PlayerSoundRecordVersion);
    stream.writeU32(s.musicOff ? 1 : 0);
    stream.writeU32(s.effectsOff ? 1 : 0);
    stream.writeU32(s.voicesOff ? 1 : 0);
    stream.writeU32(static_cast<uint32_t>(s.musicVolume));
    stream.writeU32(static_cast<uint32_t>(s.voiceVolume));
    stream.writeU32(static_cast<uint32_t>(s.effectVolume));
}

PlayerSound readPlayerSoundRecord(resource::ResourceStream& stream) {
    PlayerSound s;
    (void)stream.readU32(); // the record version: one layout so far
    s.musicOff = stream.readU32() != 0;
    s.effectsOff = stream.readU32() != 0;
    s.voicesOff = stream.readU32() != 0;
    // Each volume is read in a statement of its own, which fixes the order of the reads. The cast
    // to signed turns 0xFFFFFFFF into -1, which is then clamped to 0.
    auto volume = [&] { return volumeValue(static_cast<int32_t>(stream.readU32())); };
    s.musicVolume = volume();
    s.voiceVolume = volume();
    s.effectVolume = volume();
    return s;
}

void savePlayerSound(OCGame& game, resource::ResourceStream& stream) {
    writePlayerSoundRecord(stream, playerSound(game));
}

void loadPlayerSound(OCGame& game, resource::ResourceStream& stream) {
    const PlayerSound s = readPlayerSoundRecord(stream);
    // Volumes come before switches because switching a sound on may play it at once; it then
    // starts at the loaded level.
    setMusicVolume(game, s.musicVolume);
    setVoiceVolume(game, s.voiceVolume);
    setEffectVolume(game, s.effectVolume);
    setMusicOff(game, s.musicOff);
    setEffectsOff(game, s.effectsOff);
    setVoicesOff(game, s.voicesOff);
}

} // namespace sound
