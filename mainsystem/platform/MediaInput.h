#pragma once
// FFmpeg's input over a MediaReader: the I/O context that reads and seeks through the
// reader, and the demuxer opened on it. The audio and the movie decoders open their media
// this way. FFmpeg headers: inside the platform layer only.
#include "MediaReader.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <cstdint>

namespace platform::media {

// The I/O context reading through the reader (which must outlive it); null when no memory.
AVIOContext* openIo(MediaReader& reader);
// Frees the context and the buffer it holds (FFmpeg may have replaced the one it was given).
void freeIo(AVIOContext*& avio);
// Opens the demuxer on the I/O context; forced null probes. probeBytes and
// analyzeMicroseconds 0 keep FFmpeg's own limits. On failure FFmpeg frees the format
// context (never the I/O context).
bool openFormat(AVFormatContext*& format, AVIOContext* avio, const AVInputFormat* forced,
                int64_t probeBytes = 0, int64_t analyzeMicroseconds = 0);

} // namespace platform::media
