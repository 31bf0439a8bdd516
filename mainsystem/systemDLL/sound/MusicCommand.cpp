// BGM: music on the two music channels, used alternately so that one track can fade out
// while the next begins.
#include "sound/EffectNames.h"
#include "sound/SoundCommands.h"
#include "sound/SoundMusic.h"
#include "sound/TagAttributes.h"

#include "resource/ResourceLookup.h"

namespace sound {

namespace {

// Turns one BGM request into operations on a pair of channels. bgmCommand works out which channel
// played last, lets startTrack claim the other one, then fades, skips or releases the old track,
// and starts the new one last unless music is switched off. The record in state.music follows each
// step, so that it describes the track that should be sounding. state.mutex is held just for the
// index and the record, not across channel calls or requests.
enum class MusicMode { Normal, FadeIn, FadeOut, Off, Next };

MusicMode musicMode(std::string_view mode) {
    if (is(mode, "fadein"))
        return MusicMode::FadeIn;
    if (is(mode, "fadeout"))
        return MusicMode::FadeOut;
    if (is(mode, "off"))
        return MusicMode::Off;
    if (is(mode, "next"))
        return MusicMode::Next;
    return MusicMode::Normal;
}

} // namespace

// Opens the track without starting it. The level is set after the open, because a channel opened
// at OpenLevel::Full goes back to 100. Repeat counts and the start segment also need the opened
// sound, since attaching it clears the loop state.
void prepareTrack(SoundState& state, int channel, const MusicRecord& track) {
    const ScanString name = resource::composeMedia(state.game.bgmFolder.view(), track.name.view());
    const uint32_t flags = (track.effects & play::EffectMask) | (track.loop ? play::Loop : 0u);
    state.openChannel(channel, name.view(), flags);
    SoundChannel& ch = state.device.channel(channel);
    ch.setLevel(state.playerSound().musicVolume);
    const std::vector<int> counts = repeatCounts(track.counts.view());
    if (!counts.empty()) {
        ch.setRepeatCounts(counts);
        ch.startSegment(track.startSegment);
    }
}

// Frees and opens the channel whose turn it is, and returns its index without playing it. With
// nextMusic at 0 the track goes to channel 0 and nextMusic becomes 1.
int startTrack(SoundState& state, const MusicRecord& track) {
    int chosen;
    {
        std::lock_guard lock(state.mutex);
        chosen = state.nextMusic;
    }
    state.requestOperation(chosen, OperationRelease);
    {
        std::lock_guard lock(state.mutex);
        state.music = track;
        state.nextMusic = 1 - chosen;
    }
    prepareTrack(state, chosen, track);
    return chosen;
}

void bgmCommand(SoundState& state, std::string_view text) {
    const TagAttributes a(state, text);
    ScanString src = a.get("src");
    const MusicMode mode = musicMode(a.get("mode", "normal").view());
    const ScanString old = a.get("old");
    const int fade = fadeMs(a.get("time", "40").view());
    const ScanString loop = a.get("loop", "ON");
    const ScanString option = a.get("option");
    const ScanString count = a.get("count");
    const uint32_t effects = effectFlag(a.get("effect").view());
    (void)a.get("vol"); // music always plays at the player's music volume

    // These two modes end music, so a src given with them is dropped and no new track is opened.
    if (mode == MusicMode::Off || mode == MusicMode::FadeOut)
        src.clear();
    int previous;
    {
        std::lock_guard lock(state.mutex);
        // Must be read before startTrack flips nextMusic; afterwards the same sum would give the
        // channel just opened. With nextMusic at 1 the previous channel is MusicChannel + 0.
        previous = MusicChannel + 1 - state.nextMusic;
    }
    const bool newTrack = !src.empty();
    int chosen = -1;
    if (newTrack) {
        MusicRecord track;
        track.name = src;
        track.loop = is(loop.view(), "ON") || is(option.view(), "loop");
        track.effects = effects;
        track.counts = count;
        chosen = startTrack(state, track);
    }

    // The track playing until now.
    const bool fadePrevious = mode == MusicMode::FadeOut || is(old.view(), "fadeout");
    bool previousReleased = false;
    if (fadePrevious) {
        state.device.channel(previous).stop(fade);
    } else if (mode == MusicMode::Next) {
        state.device.channel(previous).skipSegment();
        std::lock_guard lock(state.mutex);
        // The record moves on with the channel, so that preparing it again with its counts begins
        // at the segment now reached.
        ++state.music.startSegment;
    } else if (newTrack) {
        state.requestOperation(previous, OperationRelease);
        previousReleased = true;
    }
    if (mode == MusicMode::FadeOut) {
        // Faded out is gone: neither music-on nor a saved game brings it back.
        std::lock_guard lock(state.mutex);
        state.music = MusicRecord{};
    }

    if (!newTrack) {
        // An empty src in normal or fadein mode ends up here as well as mode off: the music is
        // stopped and forgotten.
        if (mode != MusicMode::FadeOut && mode != MusicMode::Next) {
            // Also while music is switched off: the stopped track must not come back with it.
            state.requestOperation(previous, OperationRelease);
            std::lock_guard lock(state.mutex);
            state.music = MusicRecord{};
        }
        return;
    }
    if (state.playerSound().musicOff)
        return; // prepared, silent until music is switched on
    if (mode == MusicMode::FadeIn) {
        state.device.channel(chosen).play(fade);
    } else {
        // True just for mode next with a src, where the old track was told to skip a segment but
        // still holds its channel.
        if (!fadePrevious && !previousReleased)
            state.requestOperation(previous, OperationRelease);
        state.requestOperation(chosen, OperationPlay);
    }
}

void bgmTag(OCGame& game, std::string_view text) {
    if (SoundState* state = soundState(game))
        bgmCommand(*state, text);
}

} // namespace sound
