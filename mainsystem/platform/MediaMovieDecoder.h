#pragma once
// Decodes a movie read through a MediaReader: the first video stream frame by frame, each
// converted on request into 24-bit BGR rows of any size, and the first audio stream (when
// there is one) as 16-bit stereo PCM at 44100 Hz. Both come from one demuxer; the packets
// of the stream that is not being read wait in its queue.
//
// One thread uses a decoder at a time.
#include "platform/AudioFormat.h"
#include "platform/MediaReader.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

struct MovieLimits {
    int32_t maxSide = 4096;             // a larger picture is refused
    int64_t maxPixels = 4096LL * 4096;  // width * height
    int64_t probeBytes = 1 << 20;       // how much the container probe may read
    int64_t analyzeMicroseconds = 2000000;
};

class MediaMovieDecoder {
public:
    // Null with the reason in `error` (a codec the installed FFmpeg cannot decode is named).
    // `formatHint` is the file's extension, used when probing finds no container.
    [[nodiscard]] static std::unique_ptr<MediaMovieDecoder> open(MediaReader reader, std::string_view formatHint,
                                                               std::string& error, const MovieLimits& limits = {});
    ~MediaMovieDecoder();
    MediaMovieDecoder(const MediaMovieDecoder&) = delete;
    MediaMovieDecoder& operator=(const MediaMovieDecoder&) = delete;

    int32_t width() const;
    int32_t height() const;
    std::string videoCodec() const;
    // Frames per second the stream announces; 0 when it says nothing.
    double frameRate() const;

    // Decodes the next picture; false at the end of the stream (or when nothing more can
    // be decoded). `ptsMs` is its presentation time from the movie's start.
    bool nextFrame(int64_t& ptsMs);
    // Converts the last picture into w x h BGR rows starting at `firstRow`, `stride` bytes
    // apart (negative: bottom-up). False when there is no picture or it cannot convert.
    bool convert(uint8_t* firstRow, int stride, int w, int h);

    bool hasAudio() const;
    PcmFormat audioFormat() const; // 16-bit stereo 44100 Hz
    // Where the first decoded sample belongs, in ms from the movie's start (0 before any).
    int64_t audioStartMs() const;
    // Decoded bytes (whole frames) up to `bytes`; fewer only at the end of the audio.
    size_t readAudio(uint8_t* destination, size_t bytes);

    struct Impl;

private:
    explicit MediaMovieDecoder(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace platform
