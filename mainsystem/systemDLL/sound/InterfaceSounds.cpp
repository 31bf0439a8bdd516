// Interface sounds: a button's hover and click sounds on the pool of channels 8 to 12.
#include "sound/SoundCommands.h"
#include "sound/SoundState.h"

#include "resource/ResourceLookup.h"

namespace sound {

namespace {

// The last channel of the pool that is free (no buffer, or not playing); channel 8 when
// all five play.
int freeInterfaceChannel(SoundDevice& device) {
    for (int channel = InterfaceLastChannel; channel >= InterfaceFirstChannel; --channel) {
        SoundChannel& ch = device.channel(channel);
        if (!ch.hasBuffer() || !ch.playing())
            return channel;
    }
    return InterfaceFirstChannel;
}

} // namespace

void playInterfaceSound(OCGame& game, std::string_view name) {
    SoundState* state = soundState(game);
    if (!state)
        return;
    const int channel = freeInterfaceChannel(state->device);
    SoundChannel& ch = state->device.channel(channel);
    if (name.empty()) {
        state->requestOperation(channel, OperationRelease);
        return;
    }
    const ScanString composed = resource::composeMedia(game.seFolder.view(), name);
    const PlayerSound player = state->playerSound();
    const bool reused = ch.hasBuffer() && textrules::equalsNoCase(state->device.request(channel).name.view(), composed.view());
    if (!reused) {
        if (!state->openChannel(channel, composed.view(), 0))
            return;
        ch.setLevel(player.effectVolume);
    }
    if (!player.effectsOff)
        ch.play(0);
}

void stopInterfaceSounds(OCGame& game) {
    SoundState* state = soundState(game);
    if (!state)
        return;
    for (int channel = InterfaceFirstChannel; channel <= InterfaceLastChannel; ++channel) {
        state->requestOperation(channel, OperationRelease);
        state->device.request(channel).name.clear();
    }
}

} // namespace sound
