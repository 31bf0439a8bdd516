// The ending roll's music: the current track's place, and its fade-out.
#include "frame/OCGame.h"
#include "graphics/EndingRoll.h"
#include "runtime/RuntimeState.h"
#include "sound/SoundCommands.h"
#include "sound/SoundState.h"

#include <mutex>

namespace sound {

namespace {

// The channel of the current track: the music channel the next track does not take.
int currentMusicChannel(SoundState& state) {
    std::lock_guard lock(state.mutex);
    return MusicChannel + (state.nextMusic == 0 ? 1 : 0);
}

} // namespace

void attachEndingRoll(OCGame& game) {
    runtime::RuntimeState& rs = runtime::runtimeState(game);
    rs.seams.system.endingRoll = [&game](const runtime::EndingRequest& request) {
        graphics::EndingSound music;
        if (SoundState* state = soundState(game)) {
            music.musicPlace = [state]() -> std::optional<graphics::MusicPlace> {
                {
                    std::lock_guard lock(state->mutex);
                    if (state->music.name.empty())
                        return std::nullopt;
                }
                const ChannelPosition p = state->device.channel(currentMusicChannel(*state)).position();
                return graphics::MusicPlace{p.current, p.total};
            };
            music.stopMusic = [state](int32_t ms) {
                bool playing = false;
                {
                    std::lock_guard lock(state->mutex);
                    playing = !state->music.name.empty();
                    // Faded out is gone: neither music-on nor a saved game brings it back.
                    state->music = MusicRecord{};
                }
                if (playing)
                    state->device.channel(currentMusicChannel(*state)).stop(ms);
            };
        }
        graphics::endingRoll(game, request, music);
    };
}

} // namespace sound
