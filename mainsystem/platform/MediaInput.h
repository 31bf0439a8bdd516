#pragma once
// FFmpeg's input over a MediaReader: the I/O context that reads and seeks through the
// reader, and the demuxer opened on it. The audio and the movie decoders open their media
// this way. FFmpeg headers: inside the platform layer only.
#include "MediaReader.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace platform::media {

// FFmpeg's own complaints off (once): damaged game media are common and simply stay silent
// or end; they would only fill the terminal.
void quietLogs();

// Extensions (lower case) and the demuxer to try when probing finds none.
using DemuxerTable = std::map<std::string, const char*, std::less<>>;
// The table's demuxer for the extension in any letter case; null when it has none.
const char* demuxerFor(const DemuxerTable& table, std::string_view extension);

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
