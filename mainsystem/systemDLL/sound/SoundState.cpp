/*
 * Passes channel requests to whatever runs them and holds the small calculations that the sound
 * code shares. Opening a channel fills in its request, asks through `operate` and reads the
 * outcome back from that same request; other operations answer directly.
 */
#include "sound/SoundState.h"

#include "frame/GameHooks.h"

#include <algorithm>

namespace sound {

SoundState::SoundState(OCGame& g) : game(g) {
    // Both defaults capture this object; they are public so that an attached game can put its own
    // in their place.
    operate = [this](int32_t channel, int32_t operation) { return device.requestOperation(channel, operation); };
    variables = [this]() -> script::Variables& { return m_ownVariables; };
}

bool SoundState::openChannel(int channel, std::string_view name, uint32_t flags) {
    ChannelRequest& request = device.request(channel);
    request.name = name;
    request.flags = flags;
    return requestOperation(channel, OperationOpen) != 0;
}

int32_t SoundState::requestOperation(int channel, int operation) {
    // The request's result is what the window thread answers; it is cleared before asking
    // so that a request that never ran reads as a failure.
    device.request(channel).result = 0;
    const int32_t answered = operate(channel, operation);
    return operation == OperationOpen ? device.request(channel).result : answered;
}

PlayerSound SoundState::playerSound() const {
    std::lock_guard lock(mutex);
    return player;
}

SoundState* soundState(OCGame& game) { return game.state<SoundState>(); }

int32_t scaledLevel(int32_t level, int32_t volume) {
    // Widened to 64 bits so the product cannot overflow. The division drops the fraction: level 33
    // at volume 50 gives 16.
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t(level) * volume / 100, 0, 100));
}

std::vector<int> repeatCounts(std::string_view countText) {
    std::vector<int> counts;
    if (countText.find(';') == std::string_view::npos)
        return counts;
    size_t start = 0;
    for (;;) {
        const size_t end = countText.find(';', start);
        // For the last piece `end` is npos, and substr cuts the oversized length at the end of the
        // text.
        counts.push_back(textrules::numberFromText(countText.substr(start, end - start)));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return counts;
}

} // namespace sound
