/*
 * Writes the music track and the effect slots as a versioned run of fields, reads them back and
 * starts them again. Saving copies the records under the state's mutex and writes the copy
 * afterwards. Loading parses the stream first, then replaces the records, restarts the music
 * through startTrack and opens each remembered slot. No field is labelled in the stream, so writer
 * and reader must test the same versions in the same order.
 */
#include "sound/SoundSave.h"

#include "sound/SoundMusic.h"

#include "resource/ResourceLookup.h"

#include <algorithm>

namespace sound {

namespace {

// Flags read from a save are masked with this set, so a play flag missing here is dropped on
// loading.
constexpr uint32_t KnownPlayFlags = play::Loop | play::Random | play::ReleaseWhenDone | play::SignalVoice |
                                    play::SignalEffect | play::Spoken | play::EffectMask;

int32_t readInt(resource::ResourceStream& stream) { return static_cast<int32_t>(stream.readU32()); }

} // namespace

void writeSavedSound(resource::ResourceStream& stream, const SavedSound& sound, uint32_t version) {
    stream.writeCountedString(sound.music.name.view());
    if (version >= 4) {
        stream.writeU32(sound.music.loop ? 1 : 0);
        stream.writeU32(sound.music.effects);
    }
    if (version >= 14) {
        stream.writeCountedString(sound.music.counts.view());
        stream.writeU32(static_cast<uint32_t>(sound.music.startSegment));
    }
    for (const EffectSlotRecord& slot : sound.effects) {
        stream.writeCountedString(slot.name.view());
        stream.writeU32(slot.flags);
        // The version 16 fields come before the version 15 level; a version 15 stream has the
        // level directly after the flags. Reordering these blocks would make existing saves
        // unreadable.
        if (version >= 16) {
            stream.writeCountedString(slot.counts.view());
            stream.writeU32(static_cast<uint32_t>(slot.startSegment));
        }
        if (version >= 15)
            stream.writeU32(static_cast<uint32_t>(slot.level));
        if (version >= 17)
            stream.writeU32(static_cast<uint32_t>(slot.voiceClass));
    }
}

SavedSound readSavedSound(resource::ResourceStream& stream, uint32_t version) {
    SavedSound sound;
    sound.music.name = stream.readCountedString();
    sound.music.loop = true; // what BGM does without `loop`
    if (version >= 4) {
        sound.music.loop = stream.readU32() != 0;
        sound.music.effects = stream.readU32() & play::EffectMask;
    }
    if (version >= 14) {
        sound.music.counts = stream.readCountedString();
        sound.music.startSegment = std::max(readInt(stream), 0);
    }
    for (EffectSlotRecord& slot : sound.effects) {
        slot.name = stream.readCountedString();
        slot.flags = stream.readU32() & KnownPlayFlags;
        if (version >= 16) {
            slot.counts = stream.readCountedString();
            slot.startSegment = std::max(readInt(stream), 0);
        }
        if (version >= 15)
            slot.level = std::clamp(readInt(stream), 0, 100);
        // -1 is the lowest valid value: a stored 0xFFFFFFFF reads as -1 and is kept, and -7
        // becomes -1. The upper bound depends on the game's class table, so restoreSound checks
        // it.
        if (version >= 17)
            slot.voiceClass = std::max(readInt(stream), -1);
    }
    return sound;
}

SavedSound savedSound(OCGame& game) {
    SavedSound sound;
    if (SoundState* state = soundState(game)) {
        std::lock_guard lock(state->mutex);
        sound.music = state->music;
        sound.effects = state->effects;
    }
    return sound;
}

void saveSoundState(OCGame& game, resource::ResourceStream& stream, uint32_t version) {
    writeSavedSound(stream, savedSound(game), version);
}

void loadSoundState(OCGame& game, resource::ResourceStream& stream, uint32_t version) {
    restoreSound(game, readSavedSound(stream, version));
}

void restoreSound(OCGame& game, SavedSound sound) {
    SoundState* state = soundState(game);
    if (!state)
        return;
    // Taken before the block below: playerSound() locks the same non-recursive mutex and would
    // deadlock inside it.
    const PlayerSound player = state->playerSound();
    {
        std::lock_guard lock(state->mutex);
        // Cleared so that a save without a track leaves none remembered; otherwise startTrack
        // records the new one.
        state->music = MusicRecord{};
        for (EffectSlotRecord& slot : sound.effects) {
            // A class the table does not have (another game.ini) plays as an ordinary effect.
            if (slot.voiceClass >= static_cast<int32_t>(state->voiceClasses.classes.size()))
                slot.voiceClass = -1;
        }
        state->effects = sound.effects;
    }

    if (!sound.music.name.empty()) {
        const int channel = startTrack(*state, sound.music);
        // With music off the track is still prepared, so setMusicOff can play it later.
        if (!player.musicOff)
            state->requestOperation(channel, OperationPlay);
    }
    for (int slot = 0; slot < EffectSlotCount; ++slot) {
        const EffectSlotRecord& record = sound.effects[static_cast<size_t>(slot)];
        if (record.name.empty())
            continue;
        const int channel = EffectChannel + slot;
        bool enabled = true;
        {
            std::lock_guard lock(state->mutex);
            if (record.spoken())
                enabled = state->voiceClasses.classes[static_cast<size_t>(record.voiceClass)].enabled;
        }
        const ScanString& folder = record.spoken() ? game.voiceFolder : game.seFolder;
        const ScanString name = resource::composeMedia(folder.view(), record.name.view());
        // A remembered effect restarts as a plain loop: Random and ReleaseWhenDone are removed and
        // Loop is set, whatever the save held. The slot's record keeps the flags as they were
        // read.
        const uint32_t flags = (record.flags & ~(play::Random | play::ReleaseWhenDone)) | play::Loop;
        state->openChannel(channel, name.view(), flags);
        SoundChannel& ch = state->device.channel(channel);
        ch.setLevel(scaledLevel(record.level, record.spoken() ? player.voiceVolume : player.effectVolume));
        const std::vector<int> counts = repeatCounts(record.counts.view());
        if (!counts.empty()) {
            ch.setRepeatCounts(counts);
            ch.startSegment(record.startSegment);
        }
        // A silenced slot is still opened and given its level and counts; only play is withheld,
        // so switching the sound on can resume it.
        const bool silent = record.spoken() ? player.voicesOff || !enabled : player.effectsOff;
        if (!silent)
            ch.play(0);
    }
}

} // namespace sound
