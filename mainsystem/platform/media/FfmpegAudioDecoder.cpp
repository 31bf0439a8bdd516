/*
 * Decodes the best audio stream of a media source to 16-bit mono or stereo PCM at the stream's own
 * rate. openFfmpegAudio moves the reader into an AudioState, opens it and wraps it in the decoder
 * class, whose methods work on that state. A read drains `pending`, with decodeMore as the source
 * of more: it feeds packets to the codec, and convert resamples the decoded frames into `pending`.
 * A seek lands at or before the target, resets codec, converter and buffer, and leaves skipUntil
 * for convert to trim the surplus. Nothing is locked here, so calls on one decoder must not
 * overlap.
 */
#include "platform/MediaAudioDecoder.h"
#include "platform/MediaModule.h"
#include "MediaInput.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace platform {

namespace {

constexpr AVRational HundredNs{1, 10000000};

// The containers to try when probing the content finds none.
const media::DemuxerTable& fallbackDemuxers() {
    // Keys are lower case because demuxerFor lowers the hint before the lookup; values are FFmpeg
    // demuxer names.
    static const media::DemuxerTable table = {
        {"wav", "wav"},  {"mp3", "mp3"},  {"mpa", "mp3"}, {"mpg", "mpeg"}, {"dat", "mpeg"},
        {"sfd", "mpeg"}, {"avi", "avi"},  {"mov", "mov"}, {"adx", "adx"},  {"mpv", "mpegvideo"},
    };
    return table;
}

} // namespace

struct AudioState {
    // The I/O context keeps a pointer to this member, so an AudioState must stay at one address
    // once opened.
    MediaReader reader;
    AVIOContext* avio = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwrContext* swr = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
    PcmFormat out;
    // In output frames, with duration in 100 ns units; both stay -1 when neither the stream nor
    // the container states a duration.
    int64_t length = -1;
    int64_t duration = -1;

    // What the converter last produced and how much of it has been handed out.
    std::vector<uint8_t> pending;
    size_t pendingPos = 0;
    bool inputEnded = false;
    int64_t positionFrames = 0;
    int64_t skipUntil = -1; // after a seek: frames before this one are dropped

    // The converter is built for the first frame and again whenever frames change shape.
    int swrFormat = -1;
    int swrRate = 0;
    AVChannelLayout swrLayout{};

    ~AudioState() {
        av_channel_layout_uninit(&swrLayout);
        swr_free(&swr);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        media::closeMedia(format, avio);
    }

    bool open(std::string_view hint, std::string& error) {
        if (!media::openMedia(format, avio, reader, fallbackDemuxers(), hint, error))
            return false;
        const AVCodec* decoder = nullptr;
        stream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
        if (stream < 0 || !decoder) {
            error = "no decodable audio stream";
            return false;
        }
        AVStream* st = format->streams[stream];
        codec = avcodec_alloc_context3(decoder);
        if (!codec || avcodec_parameters_to_context(codec, st->codecpar) < 0 ||
            avcodec_open2(codec, decoder, nullptr) < 0) {
            error = "the audio decoder does not open";
            return false;
        }
        int channels = codec->ch_layout.nb_channels;
        out.rate = codec->sample_rate > 0 ? static_cast<uint32_t>(codec->sample_rate) : 0;
        out.bits = 16;
        // More than two channels are mixed down by the converter: a 6-channel stream comes out as
        // 2.
        out.channels = channels == 1 ? 1 : 2;
        if (channels <= 0 || out.rate < MinBufferRate || out.rate > MaxBufferRate) {
            error = "unsupported sample rate or channel count";
            return false;
        }
        packet = av_packet_alloc();
        frame = av_frame_alloc();
        if (!packet || !frame) {
            error = "out of memory";
            return false;
        }
        // One tick per output frame. At 44100 Hz a stream duration of 180000 in a 1/90000 time
        // base is 2 s, giving a length of 88200 and a duration of 20000000.
        const AVRational perFrame{1, static_cast<int>(out.rate)};
        if (st->duration != AV_NOPTS_VALUE && st->duration > 0) {
            length = av_rescale_q(st->duration, st->time_base, perFrame);
            duration = av_rescale_q(st->duration, st->time_base, HundredNs);
        } else if (format->duration != AV_NOPTS_VALUE && format->duration > 0) {
            length = av_rescale_q(format->duration, AV_TIME_BASE_Q, perFrame);
            duration = av_rescale_q(format->duration, AV_TIME_BASE_Q, HundredNs);
        }
        return true;
    }

    bool prepareConverter(const AVFrame* f) {
        return media::prepareResampler(swr, swrFormat, swrRate, swrLayout, f, static_cast<int>(out.channels), static_cast<int>(out.rate));
    }

    // Converts the decoded frame into `pending`; answers whether it produced anything.
    bool convert() {
        if (frame->nb_samples <= 0 || frame->sample_rate <= 0 || !prepareConverter(frame))
            return false;
        const uint32_t block = out.blockAlign();
        // An upper bound that also counts samples the converter still holds; the buffer is cut to
        // the real count after the conversion.
        int capacity = swr_get_out_samples(swr, frame->nb_samples);
        if (capacity <= 0)
            return false;
        pending.resize(size_t(capacity) * block);
        uint8_t* target = pending.data();
        int n = swr_convert(swr, &target, capacity, const_cast<const uint8_t**>(frame->extended_data),
                            frame->nb_samples);
        pending.resize(n > 0 ? size_t(n) * block : 0);
        pendingPos = 0;
        if (skipUntil >= 0) {
            int64_t ts = frame->best_effort_timestamp;
            if (ts != AV_NOPTS_VALUE) {
                AVStream* st = format->streams[stream];
                if (st->start_time != AV_NOPTS_VALUE)
                    ts -= st->start_time;
                int64_t first = av_rescale_q(ts, st->time_base, AVRational{1, static_cast<int>(out.rate)});
                // Frames between this frame's start and the seek target. With skipUntil 44100 and
                // 1024 converted frames, a start at 43000 gives 1100 and the whole buffer goes; a
                // start at 43500 gives 600, so stereo output begins at byte 2400. A start past the
                // target gives a negative drop and nothing is cut.
                int64_t drop = skipUntil - first;
                if (drop >= static_cast<int64_t>(pending.size() / block)) {
                    pending.clear();
                    return false; // still before the target: keep decoding
                }
                if (drop > 0)
                    pendingPos = size_t(drop) * block;
            }
            // Reached too when the frame has no timestamp: there is nothing to measure against, so
            // playback resumes with this frame.
            skipUntil = -1;
        }
        return pendingPos < pending.size();
    }

    // Decodes until there is something to hand out; false at the end of the stream.
    bool decodeMore() {
        // Frames are taken before packets are sent, because one packet may yield several frames.
        // Packets go in after EAGAIN, when the decoder has room for them.
        for (;;) {
            int r = avcodec_receive_frame(codec, frame);
            if (r == 0) {
                bool produced = convert();
                av_frame_unref(frame);
                if (produced)
                    return true;
                continue;
            }
            if (r != AVERROR(EAGAIN))
                return false; // the end after draining, or a decoder that cannot go on
            if (inputEnded)
                return false;
            r = av_read_frame(format, packet);
            if (r < 0) {
                inputEnded = true;
                // A null packet starts draining: the decoder gives out the frames it held back,
                // then reports the end instead of EAGAIN.
                avcodec_send_packet(codec, nullptr);
                continue;
            }
            if (packet->stream_index == stream) {
                // A damaged packet is skipped; the following ones may decode.
                avcodec_send_packet(codec, packet);
            }
            av_packet_unref(packet);
        }
    }
};

namespace {

class FfmpegAudioDecoder final : public MediaAudioDecoder {
public:
    explicit FfmpegAudioDecoder(std::unique_ptr<AudioState> state) : m_impl(std::move(state)) {}
    const PcmFormat& format() const override;
    int64_t lengthFrames() const override;
    int64_t durationHns() const override;
    size_t read(uint8_t* destination, size_t bytes) override;
    bool seek(int64_t hns) override;
    int64_t positionHns() const override;

private:
    std::unique_ptr<AudioState> m_impl;
};

} // namespace

std::unique_ptr<MediaAudioDecoder> openFfmpegAudio(MediaReader reader, std::string_view formatHint, std::string& error) {
    auto impl = std::make_unique<AudioState>();
    impl->reader = std::move(reader);
    if (!impl->reader.read || !impl->reader.seek) {
        error = "the reader cannot read";
        return nullptr;
    }
    if (!impl->open(formatHint, error))
        return nullptr;
    return std::make_unique<FfmpegAudioDecoder>(std::move(impl));
}

const PcmFormat& FfmpegAudioDecoder::format() const { return m_impl->out; }

int64_t FfmpegAudioDecoder::lengthFrames() const { return m_impl->length; }

int64_t FfmpegAudioDecoder::durationHns() const { return m_impl->duration; }

size_t FfmpegAudioDecoder::read(uint8_t* destination, size_t bytes) {
    AudioState& d = *m_impl;
    const uint32_t block = d.out.blockAlign();
    // Whole frames only: with 4-byte frames a request for 1023 bytes becomes 1020.
    bytes -= bytes % block;
    const size_t done = media::drainPcm(d.pending, d.pendingPos, destination, bytes, [&d] { return d.decodeMore(); });
    d.positionFrames += static_cast<int64_t>(done / block);
    return done;
}

bool FfmpegAudioDecoder::seek(int64_t hns) {
    AudioState& d = *m_impl;
    if (hns < 0)
        return false;
    AVStream* st = d.format->streams[d.stream];
    // Stream times may start above zero, so start_time is added here and taken off again in
    // convert.
    int64_t ts = av_rescale_q(hns, HundredNs, st->time_base);
    if (st->start_time != AV_NOPTS_VALUE)
        ts += st->start_time;
    // The target is also the upper limit, so the demuxer lands at or before it. On failure the
    // buffered sound and the position stay as they were.
    if (avformat_seek_file(d.format, d.stream, INT64_MIN, ts, ts, 0) < 0)
        return false;
    // Also takes the decoder out of draining, so a seek works after the end was reached.
    avcodec_flush_buffers(d.codec);
    swr_free(&d.swr); // drops whatever the converter still held
    d.pending.clear();
    d.pendingPos = 0;
    d.inputEnded = false;
    // In output frames: 15000000 (1.5 s) at 44100 Hz becomes 66150. The position is reported from
    // the target at once, before convert has dropped the frames ahead of it.
    d.skipUntil = hns * d.out.rate / 10000000;
    d.positionFrames = d.skipUntil;
    return true;
}

int64_t FfmpegAudioDecoder::positionHns() const {
    return m_impl->positionFrames * 10000000 / m_impl->out.rate;
}

} // namespace platform
