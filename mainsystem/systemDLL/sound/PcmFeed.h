#pragma once
// Decoded PCM from a media source, whichever way it is decoded: an Ogg source hands out
// its own PCM; every other kind goes through the platform's media decoder, taken in blocks
// of one second of sound.
#include "platform/AudioFormat.h"
#include "sound/ChannelFlags.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace sound {

class MediaSource;

class PcmFeed {
public:
    virtual ~PcmFeed() = default;
    virtual const platform::PcmFormat& format() const = 0;
    // Whole frames, up to `bytes`; fewer only at the end of the data.
    virtual size_t read(uint8_t* destination, size_t bytes) = 0;
    // 100-ns units.
    virtual bool seek(int64_t hns) = 0;
    virtual ChannelPosition position() = 0;
    // Frames in all, or -1 when not known in advance.
    virtual int64_t lengthFrames() const = 0;
};

// The feed for an opened source (it must outlive the feed); null when the source's kind
// has no decoder or the decoder does not take the data.
[[nodiscard]] std::unique_ptr<PcmFeed> openFeed(MediaSource& source);

} // namespace sound
