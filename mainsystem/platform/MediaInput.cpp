/*
 * Lets FFmpeg demux from a MediaReader by wrapping its callbacks in an AVIOContext. openIo makes
 * that context, openFormat opens a container over it, and freeIo comes last, after the format is
 * closed. The reader must stay at its address throughout.
 */
#include "MediaInput.h"

#include <cerrno>
#include <cstdio>
#include <mutex>

namespace platform::media {

namespace {

constexpr int IoBufferSize = 32768;

int readPacket(void* opaque, uint8_t* buffer, int size) {
    auto* reader = static_cast<MediaReader*>(opaque);
    const int n = reader->read(buffer, size);
    // FFmpeg expects AVERROR_EOF at the end of the data, not 0.
    if (n == 0)
        return AVERROR_EOF;
    return n < 0 ? AVERROR(EIO) : n;
}

int64_t seekPacket(void* opaque, int64_t offset, int whence) {
    auto* reader = static_cast<MediaReader*>(opaque);
    // A size query moves nothing; ENOSYS tells FFmpeg the size is unknown.
    if (whence & AVSEEK_SIZE) {
        const int64_t size = reader->size ? reader->size() : -1;
        return size >= 0 ? size : AVERROR(ENOSYS);
    }
    // Leaves the reader a plain SEEK_SET, SEEK_CUR or SEEK_END.
    whence &= ~AVSEEK_FORCE;
    const int64_t at = reader->seek(offset, whence);
    return at < 0 ? AVERROR(EIO) : at;
}

} // namespace

void quietLogs() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_FATAL); });
}

const char* demuxerFor(const DemuxerTable& table, std::string_view extension) {
    std::string lower;
    for (char c : extension)
        lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    auto it = table.find(lower);
    return it == table.end() ? nullptr : it->second;
}

AVIOContext* openIo(MediaReader& reader) {
    auto* buffer = static_cast<unsigned char*>(av_malloc(IoBufferSize));
    if (!buffer)
        return nullptr;
    AVIOContext* avio = avio_alloc_context(buffer, IoBufferSize, 0, &reader, &readPacket, nullptr, &seekPacket);
    if (!avio)
        av_free(buffer);
    return avio;
}

void freeIo(AVIOContext*& avio) {
    if (avio) {
        // FFmpeg may have replaced openIo's buffer, so the current one is freed, before the
        // context that points to it.
        av_freep(&avio->buffer);
        avio_context_free(&avio);
    }
}

bool openFormat(AVFormatContext*& format, AVIOContext* avio, const AVInputFormat* forced, int64_t probeBytes,
                int64_t analyzeMicroseconds) {
    format = avformat_alloc_context();
    if (!format)
        return false;
    format->pb = avio;
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    if (probeBytes > 0)
        format->probesize = probeBytes;
    if (analyzeMicroseconds > 0)
        format->max_analyze_duration = analyzeMicroseconds;
    // On failure FFmpeg frees the context and nulls format; avio stays the caller's to free.
    return avformat_open_input(&format, nullptr, forced, nullptr) >= 0;
}

} // namespace platform::media
