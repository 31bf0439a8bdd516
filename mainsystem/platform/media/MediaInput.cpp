/*
 * Connects a MediaReader to FFmpeg, opens the container behind it, and builds resamplers for the
 * decoders. openMedia first lets FFmpeg probe the content, then retries with the demuxer the hint
 * maps to, and finally reads the stream information. FFmpeg's reads and seeks arrive in readPacket
 * and seekPacket, which pass them to the reader. Whatever a failed open leaves behind is released
 * by closeMedia.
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
    // FFmpeg expects AVERROR_EOF at the end, not a count of 0.
    if (n == 0)
        return AVERROR_EOF;
    return n < 0 ? AVERROR(EIO) : n;
}

int64_t seekPacket(void* opaque, int64_t offset, int whence) {
    auto* reader = static_cast<MediaReader*>(opaque);
    // FFmpeg asks for the total size through the seek callback; such a call is not a move, so the
    // reader's seek is left out.
    if (whence & AVSEEK_SIZE) {
        const int64_t size = reader->size ? reader->size() : -1;
        return size >= 0 ? size : AVERROR(ENOSYS);
    }
    whence &= ~AVSEEK_FORCE;
    const int64_t at = reader->seek(offset, whence);
    return at < 0 ? AVERROR(EIO) : at;
}

void quietLogs() {
    // Damaged game media are common: they stay silent or end, without FFmpeg's complaints.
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

void freeIo(AVIOContext*& avio) {
    if (avio) {
        av_freep(&avio->buffer); // FFmpeg may have replaced the buffer it was given
        avio_context_free(&avio);
    }
}

// One try from the start of the media; on failure FFmpeg frees the format context (never
// the I/O context).
bool openInput(AVFormatContext*& format, AVIOContext*& avio, MediaReader& reader, const AVInputFormat* forced,
               int64_t probeBytes, int64_t analyzeMicroseconds) {
    // The second try must not inherit the I/O context and buffer of the first.
    closeMedia(format, avio);
    if (reader.seek(0, SEEK_SET) < 0)
        return false;
    auto* buffer = static_cast<unsigned char*>(av_malloc(IoBufferSize));
    if (!buffer)
        return false;
    // Keeps the address of reader, which must stay valid until closeMedia. Once this succeeds the
    // buffer belongs to avio and freeIo releases it.
    avio = avio_alloc_context(buffer, IoBufferSize, 0, &reader, &readPacket, nullptr, &seekPacket);
    if (!avio) {
        av_free(buffer);
        return false;
    }
    format = avformat_alloc_context();
    if (!format)
        return false;
    format->pb = avio;
    // Makes avformat_close_input leave pb alone, so that freeIo is the one to free it.
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    if (probeBytes > 0)
        format->probesize = probeBytes;
    if (analyzeMicroseconds > 0)
        format->max_analyze_duration = analyzeMicroseconds;
    return avformat_open_input(&format, nullptr, forced, nullptr) >= 0;
}

} // namespace

bool openMedia(AVFormatContext*& format, AVIOContext*& avio, MediaReader& reader, const DemuxerTable& table,
               std::string_view hint, std::string& error, int64_t probeBytes, int64_t analyzeMicroseconds) {
    quietLogs();
    if (!openInput(format, avio, reader, nullptr, probeBytes, analyzeMicroseconds)) {
        const char* name = demuxerFor(table, hint);
        const AVInputFormat* forced = name ? av_find_input_format(name) : nullptr;
        if (!forced || !openInput(format, avio, reader, forced, probeBytes, analyzeMicroseconds)) {
            error = "no container recognised";
            return false;
        }
    }
    if (avformat_find_stream_info(format, nullptr) < 0) {
        error = "the stream information cannot be read";
        return false;
    }
    return true;
}

void closeMedia(AVFormatContext*& format, AVIOContext*& avio) {
    // The format goes first, since it still refers to avio. Both pointers end up null, so a second
    // call does nothing.
    avformat_close_input(&format);
    freeIo(avio);
}

bool prepareResampler(SwrContext*& swr, int& format, int& rate, AVChannelLayout& layout, const AVFrame* f,
                      int outChannels, int outRate) {
    // Rebuilding would lose samples held in the resampler, so it is kept while the input shape is
    // unchanged.
    if (swr && format == f->format && rate == f->sample_rate && av_channel_layout_compare(&layout, &f->ch_layout) == 0)
        return true;
    swr_free(&swr);
    av_channel_layout_uninit(&layout);
    AVChannelLayout in{};
    // Just the channel count is known here; the usual layout for it is assumed, such as stereo for
    // 2.
    if (f->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&in, f->ch_layout.nb_channels);
    else if (av_channel_layout_copy(&in, &f->ch_layout) < 0)
        return false;
    AVChannelLayout outLayout{};
    av_channel_layout_default(&outLayout, outChannels);
    const int r = swr_alloc_set_opts2(&swr, &outLayout, AV_SAMPLE_FMT_S16, outRate, &in,
                                      static_cast<AVSampleFormat>(f->format), f->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&outLayout);
    av_channel_layout_uninit(&in);
    if (r < 0 || swr_init(swr) < 0) {
        swr_free(&swr);
        return false;
    }
    format = f->format;
    rate = f->sample_rate;
    // The frame's own layout is stored, not the assumed one, because the next call compares
    // against the raw frame.
    av_channel_layout_copy(&layout, &f->ch_layout);
    return true;
}

} // namespace platform::media
