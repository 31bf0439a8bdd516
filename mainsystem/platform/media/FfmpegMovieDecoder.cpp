/*
 * Decodes the first real video stream of a media source, and its best audio stream when that
 * opens, from one shared demuxer. nextFrame and decodeAudio both pull through receive, which asks
 * packetFor for packets; those met for the other stream wait in its queue, so pictures and sound
 * can be read at different paces. nextFrame must succeed before convert, which scales the current
 * picture to BGR24. readAudio drains `pending`, refilled by decodeAudio as 44100 Hz 16-bit stereo.
 * Both paths move the same read position and queues without a lock, so calls on one decoder must
 * not overlap.
 */
#include "platform/MediaModule.h"
#include "platform/MediaMovieDecoder.h"
#include "MediaInput.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

namespace platform {

namespace {

// Sound comes out at this rate whatever the file has, as 16-bit stereo; the literal 4 in the audio
// code is the size of one such frame in bytes.
constexpr int OutRate = 44100;
// A badly interleaved file can pile up packets of the stream nobody reads; beyond this many
// the oldest are let go.
constexpr size_t MaxQueuedPackets = 2048;

// The containers to try when probing the content finds none.
const media::DemuxerTable& fallbackDemuxers() {
    static const media::DemuxerTable table = {
        {"avi", "avi"}, {"mpg", "mpeg"}, {"mpeg", "mpeg"}, {"dat", "mpeg"},   {"sfd", "mpeg"},
        {"mov", "mov"}, {"mp4", "mov"},  {"mpv", "mpegvideo"}, {"m1v", "mpegvideo"}, {"wmv", "asf"},
    };
    return table;
}

// Owns the packets it holds: push takes ownership, pop passes it to the caller, who must free the
// packet.
struct PacketQueue {
    std::deque<AVPacket*> packets;
    ~PacketQueue() { clear(); }
    void push(AVPacket* p) {
        if (packets.size() >= MaxQueuedPackets) {
            // Dropping the oldest bounds memory; the stream that is read late then loses its
            // earliest packets and resumes from later ones.
            av_packet_free(&packets.front());
            packets.pop_front();
        }
        packets.push_back(p);
    }
    AVPacket* pop() {
        if (packets.empty())
            return nullptr;
        AVPacket* p = packets.front();
        packets.pop_front();
        return p;
    }
    void clear() {
        for (AVPacket*& p : packets)
            av_packet_free(&p);
        packets.clear();
    }
};

} // namespace

struct MovieState {
    // The I/O context points at this member, so the state must not move after open.
    MediaReader reader;
    MovieLimits limits;
    AVIOContext* avio = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    SwsContext* sws = nullptr;
    SwrContext* swr = nullptr;
    AVFrame* picture = nullptr; // the last decoded picture
    AVFrame* sound = nullptr;
    int videoStream = -1;
    int audioStream = -1;
    int64_t origin = 0; // AV_TIME_BASE units: where the movie starts
    bool rawStream = false; // an elementary stream without a container: pictures are counted
    PacketQueue videoQueue;
    PacketQueue audioQueue;
    bool demuxEnded = false;
    // Set once the null packet has gone to the codec, so that receive sends it a single time.
    bool videoDrained = false;
    bool audioDrained = false;
    bool havePicture = false;
    int64_t framesDecoded = 0;
    int64_t lastPtsMs = -1;
    std::vector<uint8_t> pending;
    size_t pendingPos = 0;
    // Milliseconds from the movie's start to the first usable sound frame; -1 until decodeAudio
    // has met one, which audioStartMs reports as 0.
    int64_t audioStart = -1;
    int swrFormat = -1;
    int swrRate = 0;
    AVChannelLayout swrLayout{};

    ~MovieState() {
        av_channel_layout_uninit(&swrLayout);
        swr_free(&swr);
        sws_freeContext(sws);
        av_frame_free(&picture);
        av_frame_free(&sound);
        videoQueue.clear();
        audioQueue.clear();
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        media::closeMedia(format, avio);
    }

    // A failure after the allocation leaves context set; the caller or the destructor has to free
    // it.
    bool openCodec(int stream, AVCodecContext*& context, std::string& error) {
        AVCodecParameters* par = format->streams[stream]->codecpar;
        const AVCodec* decoder = avcodec_find_decoder(par->codec_id);
        if (!decoder) {
            error = std::string("the installed FFmpeg cannot decode ") + avcodec_get_name(par->codec_id);
            if (par->codec_tag) {
                char tag[AV_FOURCC_MAX_STRING_SIZE] = {};
                error += std::string(" (") + av_fourcc_make_string(tag, par->codec_tag) + ")";
            }
            return false;
        }
        context = avcodec_alloc_context3(decoder);
        if (!context || avcodec_parameters_to_context(context, par) < 0) {
            error = "out of memory";
            return false;
        }
        // With one thread the codec starts no workers, and no pictures are held back for frame
        // threading.
        context->thread_count = 1;
        if (avcodec_open2(context, decoder, nullptr) < 0) {
            error = std::string("the ") + decoder->name + " decoder does not open";
            return false;
        }
        return true;
    }

    bool open(std::string_view hint, std::string& error) {
        if (!media::openMedia(format, avio, reader, fallbackDemuxers(), hint, error, limits.probeBytes, limits.analyzeMicroseconds))
            return false;
        videoStream = -1;
        // Cover art is also listed as a video stream, holding a still picture, so attached
        // pictures are passed over.
        for (unsigned i = 0; i < format->nb_streams; ++i) {
            const AVCodecParameters* par = format->streams[i]->codecpar;
            if (par->codec_type == AVMEDIA_TYPE_VIDEO && !(format->streams[i]->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
                videoStream = static_cast<int>(i);
                break;
            }
        }
        if (videoStream < 0) {
            error = "no video stream";
            return false;
        }
        const AVCodecParameters* vpar = format->streams[videoStream]->codecpar;
        if (vpar->width <= 0 || vpar->height <= 0) {
            // What FFmpeg leaves of a size it refused itself.
            error = "the picture has no usable size";
            return false;
        }
        // Checked before the codec opens and allocates for the size. The product is taken in 64
        // bits: 50000 x 50000 is 2500000000, past the range of a 32-bit int.
        if (vpar->width > limits.maxSide || vpar->height > limits.maxSide ||
            int64_t{vpar->width} * vpar->height > limits.maxPixels) {
            error = "the picture size " + std::to_string(vpar->width) + " x " + std::to_string(vpar->height) +
                    " is refused";
            return false;
        }
        if (!openCodec(videoStream, video, error))
            return false;
        audioStream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        if (audioStream >= 0) {
            std::string ignored;
            // A movie whose sound cannot be decoded still shows its pictures, timed by the clock.
            if (!openCodec(audioStream, audio, ignored)) {
                // openCodec may leave a context behind, and a null `audio` is what hasAudio and
                // readAudio take as no sound.
                avcodec_free_context(&audio);
                audioStream = -1;
            }
        }
        for (unsigned i = 0; i < format->nb_streams; ++i) {
            if (static_cast<int>(i) != videoStream && static_cast<int>(i) != audioStream)
                format->streams[i]->discard = AVDISCARD_ALL;
        }
        // One origin serves both streams, so a sound track that starts later than the pictures
        // keeps its offset.
        origin = format->start_time != AV_NOPTS_VALUE ? format->start_time : 0;
        const std::string_view demuxer = format->iformat->name;
        rawStream = (format->iformat->flags & AVFMT_NOTIMESTAMPS) || demuxer == "mpegvideo" || demuxer == "m4v" ||
                    demuxer == "h264" || demuxer == "hevc" || demuxer == "h263" || demuxer == "cavsvideo";
        picture = av_frame_alloc();
        sound = av_frame_alloc();
        if (!picture || !sound) {
            error = "out of memory";
            return false;
        }
        return true;
    }

    // Example: ts 270000 in a 1/90000 time base is 3000000 microseconds; with an origin of 500000
    // the result is 2500 ms. A time before the origin can come out negative, and the callers clamp
    // it to 0.
    int64_t toMs(int64_t ts, const AVStream* st) const {
        const int64_t base = av_rescale_q(ts, st->time_base, AV_TIME_BASE_Q) - origin;
        return base / 1000;
    }

    // The next packet of stream, reading on and queueing the other stream's; null at the end.
    AVPacket* packetFor(int stream) {
        // The caller owns the returned packet. A failed allocation gives null too, which receive
        // treats as the end of the stream.
        PacketQueue& own = stream == videoStream ? videoQueue : audioQueue;
        if (AVPacket* p = own.pop())
            return p;
        while (!demuxEnded) {
            AVPacket* p = av_packet_alloc();
            if (!p)
                return nullptr;
            if (av_read_frame(format, p) < 0) {
                av_packet_free(&p);
                demuxEnded = true;
                break;
            }
            // The stream's own queue is empty here, so this packet is its next one and the order
            // is kept.
            if (p->stream_index == stream)
                return p;
            if (p->stream_index == videoStream)
                videoQueue.push(p);
            else if (p->stream_index == audioStream)
                audioQueue.push(p);
            else
                av_packet_free(&p);
        }
        return nullptr;
    }

    // Receives the next frame of a decoder, feeding it packets; false once it is drained.
    bool receive(AVCodecContext* codec, int stream, AVFrame* frame, bool& drained) {
        // Frames are taken first, as one packet may yield several; a packet goes in when the
        // decoder asks with EAGAIN. Other errors make the call return false, the end after
        // draining among them.
        for (;;) {
            int r = avcodec_receive_frame(codec, frame);
            if (r == 0)
                return true;
            if (r != AVERROR(EAGAIN) || drained)
                return false;
            AVPacket* p = packetFor(stream);
            if (!p) {
                // The loop goes on after the null packet, because the decoder may still hold
                // frames back for reordering.
                drained = true;
                avcodec_send_packet(codec, nullptr);
                continue;
            }
            // A damaged packet is refused by the decoder; the next key frame decodes again.
            avcodec_send_packet(codec, p);
            av_packet_free(&p);
        }
    }

    bool nextFrame(int64_t& ptsMs) {
        // The previous picture is released before decoding, so after a failure convert has nothing
        // to show and returns false.
        av_frame_unref(picture);
        havePicture = false;
        if (!receive(video, videoStream, picture, videoDrained))
            return false;
        const AVStream* st = format->streams[videoStream];
        int64_t ts = picture->best_effort_timestamp;
        int64_t ms;
        // A raw stream has no times of its own (FFmpeg's guesses follow the coding order):
        // its pictures are counted.
        if (ts != AV_NOPTS_VALUE && !rawStream) {
            ms = toMs(ts, st);
        } else {
            // Counted from the pictures decoded so far: at 25 per second the one after 50 others
            // gets 50 * 1000 / 25 = 2000 ms. With no known rate, the time steps on 40 ms from the
            // last picture.
            const double rate = frameRate();
            ms = rate > 0 ? static_cast<int64_t>(framesDecoded * 1000 / rate) : lastPtsMs + 40;
        }
        if (ms < 0)
            ms = 0;
        lastPtsMs = ms;
        ++framesDecoded;
        ptsMs = ms;
        havePicture = true;
        return true;
    }

    // The average rate is preferred; r_frame_rate stands in when the average is unset. 0.0 means
    // neither is usable, and nextFrame checks for it before dividing.
    double frameRate() const {
        const AVStream* st = format->streams[videoStream];
        AVRational r = st->avg_frame_rate.num > 0 && st->avg_frame_rate.den > 0 ? st->avg_frame_rate : st->r_frame_rate;
        return r.num > 0 && r.den > 0 ? av_q2d(r) : 0.0;
    }

    bool convert(uint8_t* firstRow, int stride, int w, int h) {
        if (!havePicture || w <= 0 || h <= 0 || picture->width <= 0 || picture->height <= 0)
            return false;
        // Reuses the scaler while sizes and pixel format stay the same and replaces it otherwise,
        // so a picture size that changes mid-stream or a new target size needs no extra handling.
        sws = sws_getCachedContext(sws, picture->width, picture->height, static_cast<AVPixelFormat>(picture->format), w,
                                   h, AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!sws)
            return false;
        // BGR24 is packed, so just the first plane is used. The caller's buffer must hold h rows
        // of w * 3 bytes, stride bytes apart.
        uint8_t* planes[4] = {firstRow, nullptr, nullptr, nullptr};
        int strides[4] = {stride, 0, 0, 0};
        return sws_scale(sws, picture->data, picture->linesize, 0, picture->height, planes, strides) > 0;
    }

    bool prepareConverter(const AVFrame* f) {
        return media::prepareResampler(swr, swrFormat, swrRate, swrLayout, f, 2, OutRate);
    }

    // Overwrites `pending`, so what it held must have been handed out before. Unusable frames, and
    // frames for which the converter gives nothing yet, are passed over until some sound is ready.
    bool decodeAudio() {
        while (receive(audio, audioStream, sound, audioDrained)) {
            const bool usable = sound->nb_samples > 0 && sound->sample_rate > 0 && sound->ch_layout.nb_channels > 0 &&
                                prepareConverter(sound);
            if (usable) {
                // Fixed by the first usable frame and not changed later; a time before the origin
                // counts as 0, as does a missing one.
                if (audioStart < 0) {
                    const int64_t ts = sound->best_effort_timestamp;
                    audioStart = ts != AV_NOPTS_VALUE ? std::max<int64_t>(0, toMs(ts, format->streams[audioStream])) : 0;
                }
                int capacity = swr_get_out_samples(swr, sound->nb_samples);
                if (capacity > 0) {
                    pending.resize(size_t(capacity) * 4);
                    uint8_t* target = pending.data();
                    int n = swr_convert(swr, &target, capacity, const_cast<const uint8_t**>(sound->extended_data),
                                        sound->nb_samples);
                    pending.resize(n > 0 ? size_t(n) * 4 : 0);
                    pendingPos = 0;
                }
            }
            av_frame_unref(sound);
            if (pendingPos < pending.size())
                return true;
        }
        return false;
    }
};

namespace {

class FfmpegMovieDecoder final : public MediaMovieDecoder {
public:
    explicit FfmpegMovieDecoder(std::unique_ptr<MovieState> state) : m_impl(std::move(state)) {}
    int32_t width() const override;
    int32_t height() const override;
    std::string videoCodec() const override;
    double frameRate() const override;
    bool nextFrame(int64_t& ptsMs) override;
    bool convert(uint8_t* firstRow, int stride, int w, int h) override;
    bool hasAudio() const override;
    PcmFormat audioFormat() const override;
    int64_t audioStartMs() const override;
    size_t readAudio(uint8_t* destination, size_t bytes) override;

private:
    std::unique_ptr<MovieState> m_impl;
};

} // namespace

std::unique_ptr<MediaMovieDecoder> openFfmpegMovie(MediaReader reader, std::string_view formatHint, std::string& error,
                                                   const MovieLimits& limits) {
    auto impl = std::make_unique<MovieState>();
    impl->reader = std::move(reader);
    impl->limits = limits;
    if (!impl->reader.read || !impl->reader.seek) {
        error = "the reader cannot read";
        return nullptr;
    }
    if (!impl->open(formatHint, error))
        return nullptr;
    return std::make_unique<FfmpegMovieDecoder>(std::move(impl));
}

int32_t FfmpegMovieDecoder::width() const { return m_impl->video->width; }
int32_t FfmpegMovieDecoder::height() const { return m_impl->video->height; }
std::string FfmpegMovieDecoder::videoCodec() const { return avcodec_get_name(m_impl->video->codec_id); }
double FfmpegMovieDecoder::frameRate() const { return m_impl->frameRate(); }
bool FfmpegMovieDecoder::nextFrame(int64_t& ptsMs) { return m_impl->nextFrame(ptsMs); }
bool FfmpegMovieDecoder::convert(uint8_t* firstRow, int stride, int w, int h) {
    return m_impl->convert(firstRow, stride, w, h);
}
bool FfmpegMovieDecoder::hasAudio() const { return m_impl->audio != nullptr; }
// Constant, matching what prepareConverter asks for, and returned even when there is no sound;
// hasAudio tells the cases apart.
PcmFormat FfmpegMovieDecoder::audioFormat() const {
    PcmFormat f;
    f.rate = OutRate;
    f.bits = 16;
    f.channels = 2;
    return f;
}
int64_t FfmpegMovieDecoder::audioStartMs() const { return m_impl->audioStart < 0 ? 0 : m_impl->audioStart; }

size_t FfmpegMovieDecoder::readAudio(uint8_t* destination, size_t bytes) {
    MovieState& d = *m_impl;
    if (!d.audio)
        return 0;
    // Whole 4-byte frames only: 1023 bytes become 1020.
    bytes -= bytes % 4;
    return media::drainPcm(d.pending, d.pendingPos, destination, bytes, [&d] { return d.decodeAudio(); });
}

} // namespace platform
