#pragma once
// Decodes the audio of any container and codec FFmpeg knows (WAV, MP3, MPEG, AVI, MOV,
// ADX, ...) read through a MediaReader, into 16-bit PCM at the stream's own rate, mono or
// stereo (more channels are mixed down to two). FFmpeg lives in the media module, loaded on
// the first open (MediaModule.h).
#include "platform/AudioFormat.h"
#include "platform/MediaReader.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

class MediaAudioDecoder {
public:
    // Opens the first audio stream. `formatHint` is the file's extension: used to pick the
    // container when probing the content does not find one. Null with the reason in `error`.
    [[nodiscard]] static std::unique_ptr<MediaAudioDecoder> open(MediaReader reader, std::string_view formatHint,
                                                               std::string& error);
    virtual ~MediaAudioDecoder();
    MediaAudioDecoder(const MediaAudioDecoder&) = delete;
    MediaAudioDecoder& operator=(const MediaAudioDecoder&) = delete;

    virtual const PcmFormat& format() const = 0;
    // Frames the container announces, or -1 when unknown.
    virtual int64_t lengthFrames() const = 0;
    virtual int64_t durationHns() const = 0; // 100-ns units, -1 when unknown

    // Decoded bytes (whole frames) up to `bytes`; fewer only at the end of the stream or on
    // a decoding error.
    virtual size_t read(uint8_t* destination, size_t bytes) = 0;
    // Positions on the frame at this time (100-ns units); false when the stream refuses.
    virtual bool seek(int64_t hns) = 0;
    virtual int64_t positionHns() const = 0;

protected:
    MediaAudioDecoder() = default;
};

} // namespace platform
