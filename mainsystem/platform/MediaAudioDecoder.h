#pragma once
// Decodes the audio of any container and codec FFmpeg knows (WAV, MP3, MPEG, AVI, MOV,
// ADX, ...) read through a MediaReader, into 16-bit PCM at the stream's own rate, mono or
// stereo (more channels are mixed down to two).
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
    ~MediaAudioDecoder();
    MediaAudioDecoder(const MediaAudioDecoder&) = delete;
    MediaAudioDecoder& operator=(const MediaAudioDecoder&) = delete;

    const PcmFormat& format() const;
    // Frames the container announces, or -1 when unknown.
    int64_t lengthFrames() const;
    int64_t durationHns() const; // 100-ns units, -1 when unknown

    // Decoded bytes (whole frames) up to `bytes`; fewer only at the end of the stream or on
    // a decoding error.
    size_t read(uint8_t* destination, size_t bytes);
    // Positions on the frame at this time (100-ns units); false when the stream refuses.
    bool seek(int64_t hns);
    int64_t positionHns() const;

    struct Impl;

private:
    explicit MediaAudioDecoder(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace platform
