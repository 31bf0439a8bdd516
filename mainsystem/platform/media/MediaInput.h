#pragma once
// FFmpeg's input over a MediaReader: the I/O context that reads and seeks through the
// reader, and the demuxer opened on it. The audio and the movie decoders open their media
// this way. FFmpeg headers: inside the platform layer only.
#include "platform/MediaReader.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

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

// Hands out up to `bytes` of converted PCM: what `pending` holds from `pos` on, refilled by
// `more` (which answers false at the end) until enough is given. Answers the bytes given.
template <typename More>
size_t drainPcm(const std::vector<uint8_t>& pending, size_t& pos, uint8_t* destination, size_t bytes, More more) {
    size_t done = 0;
    while (done < bytes) {
        if (pos < pending.size()) {
            const size_t n = std::min(bytes - done, pending.size() - pos);
            std::memcpy(destination + done, pending.data() + pos, n);
            pos += n;
            done += n;
            continue;
        }
        if (!more())
            break;
    }
    return done;
}

} // namespace platform::media
