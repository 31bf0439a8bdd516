// SE: sound effects in the four effect slots (channels 2 to 5). An effect with a voice
// class is a spoken effect: it comes from the voice folder, plays at the voice volume and
// follows the voice switches.
#include "sound/EffectNames.h"
#include "sound/SoundCommands.h"
#include "sound/TagAttributes.h"

#include "frame/GameHooks.h"
#include "resource/ResourceLookup.h"
#include "runtime/ClickWait.h"

namespace sound {

namespace {

enum class EffectMode { On, Off, FadeIn, FadeOut, Next };

EffectMode effectMode(std::string_view mode) {
    if (is(mode, "off"))
        return EffectMode::Off;
    if (is(mode, "fadein"))
        return EffectMode::FadeIn;
    if (is(mode, "fadeout"))
        return EffectMode::FadeOut;
    if (is(mode, "next"))
        return EffectMode::Next;
    return EffectMode::On;
}

} // namespace

void seCommand(SoundState& state, std::string_view text) {
    OCGame& game = state.game;
    if (game.holdSkip)
        return;
    const TagAttributes a(state, text);
    ScanString src = a.get("src");
    const int32_t id = textrules::numberFromText(a.get("id", "0").view());
    EffectMode mode = effectMode(a.get("mode", "on").view());
    const ScanString option = a.get("option");
    const ScanString loopText = a.get("loop", "OFF");
    const ScanString vol = a.get("vol");
    const int fade = fadeMs(a.get("time", "40").view());
    const ScanString wait = a.get("wait");
    const ScanString count = a.get("count");
    const ScanString name = a.get("name");
    ScanString voiceClass = a.get("class");
    const uint32_t effects = effectFlag(a.get("effect").view());
    // Ids below 0 would reach the music channels.
    if (id < 0 || id >= EffectSlotCount)
        return;
    const int channel = EffectChannel + id;
    SoundChannel& ch = state.device.channel(channel);

    const bool loop = is(loopText.view(), "ON") || is(option.view(), "loop");
    const bool random = !loop && is(option.view(), "random");
    if (voiceClass.empty())
        voiceClass = name;
    const PlayerSound player = state.playerSound();
    int32_t classIndex = -1;
    if (!voiceClass.empty() && !player.voicesOff) {
        std::lock_guard lock(state.mutex);
        classIndex = state.voiceClasses.playableIndex(voiceClass.view());
    }
    if (mode == EffectMode::Off)
        src.clear();
    if (!voiceClass.empty() && classIndex < 0) {
        // Spoken, while voices or its class are switched off: nothing new plays, but what
        // stops the slot still does, so that a stopped or replaced loop does not come back
        // with the voices. A new sound would have replaced the slot's one: that one stops
        // at once (or fades out with "fadeout").
        if (src.empty() && (mode == EffectMode::FadeIn || mode == EffectMode::Next))
            return;
        if (mode != EffectMode::FadeOut)
            mode = EffectMode::On;
        src.clear();
    }
    const bool spoken = classIndex >= 0;
    const bool waitForIt = voiceClass.empty() && is(wait.view(), "on");
    const bool silent = spoken ? player.voicesOff : player.effectsOff;

    bool opened = false;
    if (!src.empty()) {
        if (waitForIt) {
            state.device.effectFinished().reset();
            game.effectWaitArmed = 0;
            // A message page cleared and still empty is hidden first, as before a transition.
            callHook(game.hooks.text.hideClearedMessagePage);
        }
        const ScanString& folder = spoken ? game.voiceFolder : game.seFolder;
        ScanString composed;
        uint32_t flags = effects;
        if (random) {
            composed = folder;
            composed.append(src.view());
            composed.append("*");
            composed.append(resource::ExtensionWildcard);
            flags |= play::Random;
        } else {
            composed = resource::composeMedia(folder.view(), src.view());
            if (count.empty())
                flags |= play::ReleaseWhenDone | play::SignalEffect;
        }
        if (loop)
            flags = effects | play::Loop;
        if (spoken)
            flags |= play::Spoken;
        const int32_t level = vol.empty() ? 100 : textrules::numberFromText(vol.view());
        int32_t startSegment;
        {
            std::lock_guard lock(state.mutex);
            EffectSlotRecord& slot = state.effects[static_cast<size_t>(id)];
            slot.name = loop ? src : ScanString();
            slot.flags = loop ? flags : 0;
            slot.counts = count;
            slot.startSegment = 0; // a new sound starts at its beginning
            slot.level = level;
            slot.voiceClass = classIndex;
            startSegment = slot.startSegment;
        }
        opened = state.openChannel(channel, composed.view(), flags);
        ch.setLevel(scaledLevel(level, spoken ? player.voiceVolume : player.effectVolume));
        const std::vector<int> counts = repeatCounts(count.view());
        if (!counts.empty()) {
            ch.setRepeatCounts(counts);
            ch.startSegment(startSegment);
        }
    } else {
        int32_t level;
        {
            std::lock_guard lock(state.mutex);
            level = state.effects[static_cast<size_t>(id)].level;
        }
        ch.setLevel(scaledLevel(level, player.effectVolume));
    }

    bool played = false;
    if (mode == EffectMode::Next) {
        ch.skipSegment();
        std::lock_guard lock(state.mutex);
        ++state.effects[static_cast<size_t>(id)].startSegment;
    } else if (mode == EffectMode::FadeIn) {
        if (!silent) {
            ch.play(fade);
            played = opened;
        }
    } else if (random || opened) {
        if (!silent) {
            ch.play(0);
            if (mode == EffectMode::FadeOut)
                ch.stop(fade);
            played = opened;
        }
    } else if (src.empty()) {
        if (mode == EffectMode::FadeOut)
            ch.stop(fade);
        else
            state.requestOperation(channel, OperationRelease);
    }
    if (mode == EffectMode::FadeOut || (src.empty() && (mode == EffectMode::On || mode == EffectMode::Off))) {
        std::lock_guard lock(state.mutex);
        EffectSlotRecord& slot = state.effects[static_cast<size_t>(id)];
        slot.name.clear();
        slot.flags = 0;
        if (mode != EffectMode::FadeOut)
            slot.voiceClass = -1; // released: nothing of it is left to switch
    }

    // Only a sound that really started can be waited for.
    if (played && (waitForIt || spoken))
        game.effectWaitArmed = 1;
    if (played && waitForIt)
        runtime::genericWait(game, runtime::NoTimeLimit, true, false, true);
}

void seTag(OCGame& game, std::string_view text) {
    if (SoundState* state = soundState(game))
        seCommand(*state, text);
}

} // namespace sound
