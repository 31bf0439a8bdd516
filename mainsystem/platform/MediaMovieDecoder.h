#pragma once
// Decodes a movie read through a MediaReader: the first video stream frame by frame, each
// converted on request into 24-bit BGR rows of any size, and the first audio stream (when
// there is one) as 16-bit stereo PCM at 44100 Hz. Both come from one demuxer; the packets
// of the stream that is not being read wait in its queue.
//
// One thread uses a decoder at a time. FFmpeg lives in the media module, loaded on the first
// open (MediaModule.h).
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
    virtual ~MediaMovieDecoder();
    MediaMovieDecoder(const MediaMovieDecoder&) = delete;
    MediaMovieDecoder& operator=(const MediaMovieDecoder&) = delete;

    virtual int32_t width() const = 0;
    virtual int32_t height() const = 0;
    virtual std::string videoCodec() const = 0;
    // Frames per second the stream announces; 0 when it says nothing.
    virtual double frameRate() const = 0;

    // Decodes the next picture; false at the end of the stream (or when nothing more can
    // be decoded). `ptsMs` is its presentation time from the movie's start.
    virtual bool nextFrame(int64_t& ptsMs) = 0;
    // Converts the last picture into w x h BGR rows starting at `firstRow`, `stride` bytes
    // apart (negative: bottom-up). False when there is no picture or it cannot convert.
    virtual bool convert(uint8_t* firstRow, int stride, int w, int h) = 0;

    virtual bool hasAudio() const = 0;
    virtual PcmFormat audioFormat() const = 0; // 16-bit stereo 44100 Hz
    // Where the first decoded sample belongs, in ms from the movie's start (0 before any).
    virtual int64_t audioStartMs() const = 0;
    // Decoded bytes (whole frames) up to `bytes`; fewer only at the end of the audio.
    virtual size_t readAudio(uint8_t* destination, size_t bytes) = 0;

protected:
    MediaMovieDecoder() = default;
};

} // namespace platform
