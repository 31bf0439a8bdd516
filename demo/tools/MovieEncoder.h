/*
 * Draws, encodes and muxes a movie in one pass, with no input but the options. The write function
 * sets up the muxer and encoders, writes the header, then alternates: one picture goes from
 * patternAt through fillPicture and the video encoder to drain, followed by the sound blocks that
 * fit before that picture's end. Both encoders share one packet and one output context. They are
 * flushed before the trailer is written. patternAt depends on its arguments alone, so a caller can
 * work out the colour drawn at a given pixel and frame.
 */
#pragma once
// Writes small movies with libavcodec and libavformat: the sample game's movies and the
// fixtures of the tests and benchmarks. Each picture shows four coloured quarters and a
// white square that moves one step to the right every frame; the sound is a steady tone.
//
//   movie::Options o; o.seconds = 10;
//   std::string error; movie::write("op.mpg", o, error);
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <cmath>
#include <cstdint>
#include <string>

namespace movie {

struct Options {
    int width = 640;
    int height = 480;
    int fps = 25;
    double seconds = 10;
    bool audio = true;
    std::string container = "mpeg";     // an FFmpeg muxer name
    // Both codec fields are encoder names, looked up with avcodec_find_encoder_by_name, so it is
    // "libx264" here and not "h264".
    std::string videoCodec = "mpeg1video";
    std::string audioCodec = "mp2";
    int64_t videoBitRate = 300000;
    int64_t audioBitRate = 64000;
};

struct Rgb {
    uint8_t r, g, b;
};

// The colours of the quarters: top left, top right, bottom left, bottom right.
inline constexpr Rgb Quarters[4] = {{220, 40, 40}, {40, 200, 40}, {40, 40, 220}, {220, 220, 40}};

// The pattern's colour at (x, y) of frame n.
inline Rgb patternAt(int x, int y, int n, int width, int height) {
    const int side = height / 8;
    // The width must be greater than height / 8. At 640 x 480 the side is 60 and the range 580, so
    // the square is back at the left edge on frame 145 (145 * 4 = 580).
    const int squareX = (n * 4) % (width - side);
    const int squareY = height / 2 - side / 2;
    if (x >= squareX && x < squareX + side && y >= squareY && y < squareY + side)
        return {255, 255, 255};
    // The index is 2 for the bottom half plus 1 for the right half. The middle row and column
    // belong to the bottom and right quarters.
    return Quarters[(y >= height / 2 ? 2 : 0) + (x >= width / 2 ? 1 : 0)];
}

namespace detail {

inline void fillPicture(AVFrame* f, int n) {
    for (int y = 0; y < f->height; ++y) {
        for (int x = 0; x < f->width; ++x) {
            const Rgb c = patternAt(x, y, n, f->width, f->height);
            // Integer RGB to limited-range YUV; adding 128 before the division by 256 rounds.
            // White gives (220 * 255 + 128) / 256 = 219, plus 16 is 235. Rows are addressed
            // through linesize, which can be larger than the width because of padding.
            f->data[0][y * f->linesize[0] + x] =
                static_cast<uint8_t>(16 + (66 * c.r + 129 * c.g + 25 * c.b + 128) / 256);
            // Chroma has half the resolution both ways, so the top left pixel of each 2 x 2 block
            // supplies its value.
            if ((x & 1) == 0 && (y & 1) == 0) {
                f->data[1][(y / 2) * f->linesize[1] + x / 2] =
                    static_cast<uint8_t>(128 + (-38 * c.r - 74 * c.g + 112 * c.b + 128) / 256);
                f->data[2][(y / 2) * f->linesize[2] + x / 2] =
                    static_cast<uint8_t>(128 + (112 * c.r - 94 * c.g - 18 * c.b + 128) / 256);
            }
        }
    }
}

// Moves every packet the encoder has ready into the file. Call it after each frame sent, and again
// after the flush.
inline bool drain(AVFormatContext* out, AVCodecContext* codec, AVStream* stream, AVPacket* packet) {
    for (;;) {
        int r = avcodec_receive_packet(codec, packet);
        // EAGAIN means the encoder wants another frame, EOF that it is flushed and empty; both end
        // the loop normally.
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            return true;
        if (r < 0)
            return false;
        // The muxer may change the stream's time base when the header is written, so timestamps
        // are converted here. From 1/25 to 1/90000, one picture lasts 3600 ticks.
        av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        // This call takes over the packet's data and leaves the packet blank, ready for the next
        // round.
        if (av_interleaved_write_frame(out, packet) < 0)
            return false;
    }
}

} // namespace detail

// False with the reason in `error`.
inline bool write(const std::string& path, const Options& o, std::string& error) {
    av_log_set_level(AV_LOG_ERROR); // the muxer's advice on buffer sizes is not for us
    AVFormatContext* out = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVFrame* picture = av_frame_alloc();
    AVFrame* sound = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    AVStream* vs = nullptr;
    AVStream* as = nullptr;
    bool ok = false;
    auto fail = [&](const std::string& why) {
        error = why;
        return false;
    };
    // Any early return from here lands in the shared cleanup below, so no step has to free
    // anything itself.
    auto body = [&]() -> bool {
        if (avformat_alloc_output_context2(&out, nullptr, o.container.c_str(), path.c_str()) < 0 || !out)
            return fail("no muxer " + o.container);
        const AVCodec* vc = avcodec_find_encoder_by_name(o.videoCodec.c_str());
        if (!vc)
            return fail("no encoder " + o.videoCodec);
        vs = avformat_new_stream(out, nullptr);
        video = avcodec_alloc_context3(vc);
        video->width = o.width;
        video->height = o.height;
        video->time_base = AVRational{1, o.fps};
        video->framerate = AVRational{o.fps, 1};
        video->pix_fmt = AV_PIX_FMT_YUV420P;
        video->bit_rate = o.videoBitRate;
        video->gop_size = 12;
        // With B-frames the encoder holds pictures back and emits packets in decoding order, so
        // some arrive only at the flush.
        video->max_b_frames = o.videoCodec == "libx264" ? 0 : 2;
        // Such containers keep the codec headers in the file header instead of the stream. The
        // flag has to be set before the encoder opens.
        if (out->oformat->flags & AVFMT_GLOBALHEADER)
            video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (o.videoCodec == "libx264")
            av_opt_set(video->priv_data, "preset", "ultrafast", 0);
        if (avcodec_open2(video, vc, nullptr) < 0)
            return fail("the video encoder does not open");
        // Copied after opening, because the encoder fills in its extradata at that point.
        avcodec_parameters_from_context(vs->codecpar, video);
        vs->time_base = video->time_base;
        if (o.audio) {
            const AVCodec* ac = avcodec_find_encoder_by_name(o.audioCodec.c_str());
            if (!ac)
                return fail("no encoder " + o.audioCodec);
            as = avformat_new_stream(out, nullptr);
            audio = avcodec_alloc_context3(ac);
            audio->sample_rate = 44100;
            audio->sample_fmt = o.audioCodec == "mp2" ? AV_SAMPLE_FMT_S16 : ac->sample_fmts[0];
            av_channel_layout_default(&audio->ch_layout, 2);
            audio->bit_rate = o.audioBitRate;
            audio->time_base = AVRational{1, 44100};
            if (out->oformat->flags & AVFMT_GLOBALHEADER)
                audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
            if (avcodec_open2(audio, ac, nullptr) < 0)
                return fail("the audio encoder does not open");
            avcodec_parameters_from_context(as->codecpar, audio);
            as->time_base = audio->time_base;
        }
        if (!(out->oformat->flags & AVFMT_NOFILE) && avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) < 0)
            return fail("cannot write " + path);
        if (avformat_write_header(out, nullptr) < 0)
            return fail("the header cannot be written");
        const int frames = static_cast<int>(o.seconds * o.fps);
        picture->format = AV_PIX_FMT_YUV420P;
        picture->width = o.width;
        picture->height = o.height;
        if (av_frame_get_buffer(picture, 0) < 0)
            return fail("out of memory");
        int64_t samplesDone = 0;
        const int64_t samplesTotal = static_cast<int64_t>(o.seconds * 44100);
        for (int n = 0; n < frames; ++n) {
            // The encoder may still hold a reference to the last picture; this gives the frame a
            // buffer of its own before it is drawn over.
            if (av_frame_make_writable(picture) < 0)
                return fail("out of memory");
            detail::fillPicture(picture, n);
            picture->pts = n;
            if (avcodec_send_frame(video, picture) < 0 || !detail::drain(out, video, vs, packet))
                return fail("video encoding failed");
            // The sound up to the end of this picture, in the encoder's frame size.
            const int64_t soundUntil = std::min(samplesTotal, int64_t(n + 1) * 44100 / o.fps);
            // At 25 fps, picture 0 ends at sample 1764, so one 1152-sample MP2 block fits; picture
            // 1 ends at 3528 and allows two more, up to 3456. A remainder shorter than a block is
            // not written.
            while (audio && samplesDone + audio->frame_size <= soundUntil) {
                // Unref also clears the format fields, so they are set again for each block.
                av_frame_unref(sound);
                sound->format = audio->sample_fmt;
                sound->nb_samples = audio->frame_size;
                sound->sample_rate = 44100;
                av_channel_layout_copy(&sound->ch_layout, &audio->ch_layout);
                if (av_frame_get_buffer(sound, 0) < 0)
                    return fail("out of memory");
                for (int i = 0; i < audio->frame_size; ++i) {
                    // Time counts from the start of the movie, which keeps the sine's phase
                    // unbroken between blocks.
                    const double t = double(samplesDone + i) / 44100;
                    const double v = 0.25 * std::sin(2 * 3.14159265358979 * 440 * t);
                    if (audio->sample_fmt == AV_SAMPLE_FMT_S16) {
                        auto* s = reinterpret_cast<int16_t*>(sound->data[0]);
                        // S16 interleaves left and right in one plane, while FLTP below has a
                        // plane per channel.
                        s[2 * i] = s[2 * i + 1] = static_cast<int16_t>(v * 32767);
                    } else if (audio->sample_fmt == AV_SAMPLE_FMT_FLTP) {
                        reinterpret_cast<float*>(sound->data[0])[i] = static_cast<float>(v);
                        reinterpret_cast<float*>(sound->data[1])[i] = static_cast<float>(v);
                    }
                }
                sound->pts = samplesDone;
                samplesDone += audio->frame_size;
                if (avcodec_send_frame(audio, sound) < 0 || !detail::drain(out, audio, as, packet))
                    return fail("audio encoding failed");
            }
        }
        // A null frame starts the flush, which releases the packets still held in the encoder.
        avcodec_send_frame(video, nullptr);
        detail::drain(out, video, vs, packet);
        if (audio) {
            avcodec_send_frame(audio, nullptr);
            detail::drain(out, audio, as, packet);
        }
        if (av_write_trailer(out) < 0)
            return fail("the trailer cannot be written");
        return true;
    };
    ok = body();
    // The file must be closed first, since its handle lives in the context freed next. That
    // context also owns both streams.
    if (out && !(out->oformat->flags & AVFMT_NOFILE))
        avio_closep(&out->pb);
    avformat_free_context(out);
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    av_frame_free(&picture);
    av_frame_free(&sound);
    av_packet_free(&packet);
    return ok;
}

} // namespace movie
