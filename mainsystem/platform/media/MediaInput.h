#pragma once
// FFmpeg's input over a MediaReader: the I/O context that reads and seeks through the
// reader, and the demuxer opened on it. The audio and the movie decoders open their media
// this way. FFmpeg headers: inside the platform layer only.
#include "platform/MediaReader.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace platform::media {

// Extensions (lower case) and the demuxer to try when probing the content finds none.
using DemuxerTable = std::map<std::string, const char*, std::less<>>;

// Opens the media from its start: the I/O context over the reader (which must outlive it),
// the demuxer found by probing the content, else the table's demuxer for the extension hint
// (any letter case), then the streams' information. probeBytes and analyzeMicroseconds 0 keep
// FFmpeg's own limits. False with the reason in error; FFmpeg's own complaints stay quiet.
bool openMedia(AVFormatContext*& format, AVIOContext*& avio, MediaReader& reader, const DemuxerTable& table,
               std::string_view hint, std::string& error, int64_t probeBytes = 0, int64_t analyzeMicroseconds = 0);
// Closes the demuxer, then the I/O context and the buffer it holds.
void closeMedia(AVFormatContext*& format, AVIOContext*& avio);

// Keeps `swr` converting frames shaped like `f` into interleaved 16-bit PCM of outChannels at
// outRate: it is built for the first frame and again whenever the frames' sample format,
// rate or channel layout (kept in format, rate, layout) change. False when it cannot be built.
bool prepareResampler(SwrContext*& swr, int& format, int& rate, AVChannelLayout& layout, const AVFrame* f,
                      int outChannels, int outRate);

} // namespace platform::media
