#pragma once
// The game's sound state: the sound device with its sixteen channels, what the sound tags
// remember (the current track, the four effect slots, the voice last started), the
// player's switches and volumes, and the voice classes of game.ini.
//
// The script thread runs the tags; the window thread runs channel opens and releases and
// the settings dialog's switches. `mutex` guards the records, the player values and the
// voice classes; it is never held across a channel operation request or a wait, because
// the window thread that serves the request may itself be waiting for it.
#include "base/ScanString.h"
#include "frame/OCGame.h"
#include "script/Variables.h"
#include "sound/ChannelFlags.h"
#include "sound/MoviePlayer.h"
#include "sound/SoundDevice.h"
#include "sound/VoiceClasses.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

namespace sound {

inline constexpr int EffectSlotCount = 4;

// The track last started by BGM.
struct MusicRecord {
    ScanString name;  // src as the script gave it; empty when no track is kept
    bool loop = false;
    uint32_t effects = 0;
    ScanString counts; // the `count` text it came with
    int32_t startSegment = 0;

    friend bool operator==(const MusicRecord&, const MusicRecord&) = default;
};

// What an effect slot remembers of the SE that last used it.
struct EffectSlotRecord {
    ScanString name;    // kept for looping effects only (they come back with a saved game)
    uint32_t flags = 0; // their play flags
    ScanString counts;
    int32_t startSegment = 0;
    int32_t level = 100;     // the tag's `vol`
    int32_t voiceClass = -1; // the class of a spoken effect, -1 for an ordinary one

    bool spoken() const { return voiceClass >= 0; }
    friend bool operator==(const EffectSlotRecord&, const EffectSlotRecord&) = default;
};

// The player's sound settings (the settings dialog, the persistent data).
struct PlayerSound {
    bool musicOff = false;
    bool effectsOff = false;
    bool voicesOff = false;
    int32_t musicVolume = 80;
    int32_t voiceVolume = 100;
    int32_t effectVolume = 50;

    friend bool operator==(const PlayerSound&, const PlayerSound&) = default;
};

class SoundState : public SubsystemState {
public:
    static constexpr Subsystem slot = Subsystem::Sound;

    explicit SoundState(OCGame& game);

    OCGame& game;
    SoundDevice device;

    // How channel operations 0 to 3 reach the window thread; answers the operation's result.
    // An attached game sends UI request 5; by default the device runs it there itself.
    std::function<int32_t(int32_t channel, int32_t operation)> operate;
    // How start-up opens the device; unset: the null output in a headless run, else the
    // default output (silent on the null output when there is none).
    std::optional<platform::AudioDeviceOptions> deviceOptions;
    // The variables that "{name}" in attribute values refer to.
    std::function<script::Variables&()> variables;

    mutable std::mutex mutex;
    int32_t nextMusic = 0; // the music channel the next track takes; the other holds the current one
    MusicRecord music;
    std::array<EffectSlotRecord, EffectSlotCount> effects;
    int32_t voiceClass = -1; // the class of the voice last started
    PlayerSound player;
    VoiceClassTable voiceClasses;

    // Stores name and flags in the channel's request and has the window thread open it.
    // Answers whether the sound opened.
    bool openChannel(int channel, std::string_view name, uint32_t flags);
    int32_t requestOperation(int channel, int operation);

    PlayerSound playerSound() const;

    // The movie player of an attached game (null otherwise).
    std::unique_ptr<MoviePlayer> movie;

private:
    script::Variables m_ownVariables; // until a runtime provides the game's
};

// The game's sound state; null until sound is attached.
SoundState* soundState(OCGame& game);

// Volume × level / 100, clamped to a channel level.
int32_t scaledLevel(int32_t level, int32_t volume);

// "0;3;0" to {0, 3, 0}: the repeat counts of a `count` attribute. Empty unless the text
// holds a ";" (a single number sets nothing).
std::vector<int> repeatCounts(std::string_view countText);

} // namespace sound
