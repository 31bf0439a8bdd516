/*
 * Turns a sample function into a complete single-stream Ogg file in memory. The three header
 * packets are written first, then the frames go to the encoder in blocks, and after each block the
 * packets that are ready move through the Ogg stream into pages appended to the result. An empty
 * block at the end makes the encoder give up what it still holds.
 */
#pragma once
// Ogg Vorbis files made at run time from samples the caller computes. The encoder's set-up
// function is passed in: the tests link libvorbisenc, the benchmarks look it up.
#include <vorbis/vorbisenc.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <vector>

namespace oggencoder {

using EncodeInit = int (*)(vorbis_info*, long channels, long rate, float quality);
// The sample of a channel at a frame, -1..1.
using SampleFn = std::function<float(uint32_t frame, int channel)>;

inline std::vector<uint8_t> encode(EncodeInit init, uint32_t rate, int channels, uint32_t frames, float quality,
                                   const SampleFn& sample) {
    std::vector<uint8_t> out;
    vorbis_info info;
    vorbis_info_init(&info);
    // Only info exists at this point, so it is all that has to be cleared before the throw.
    if (init(&info, channels, static_cast<long>(rate), quality) != 0) {
        vorbis_info_clear(&info);
        throw std::runtime_error("the Vorbis encoder refuses the format");
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1);
    ogg_page page;
    ogg_packet packet, header, headerComment, headerCode;
    auto appendPage = [&] {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    };
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    // Flushing writes pages that are not full yet, so the first audio packet starts on a fresh
    // page, as Vorbis in Ogg requires.
    while (ogg_stream_flush(&stream, &page))
        appendPage();
    // Pageout holds packets back until a page is worth writing, so a call may append nothing; the
    // rest waits in the stream for later calls or the final flush.
    auto drain = [&] {
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page))
                    appendPage();
            }
        }
    };
    for (uint32_t done = 0; done < frames;) {
        // 10000 frames go in as 4096, 4096 and 1808.
        const uint32_t n = std::min<uint32_t>(4096, frames - done);
        float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
        for (uint32_t i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c)
                buffer[c][i] = sample(done + i, c);
        vorbis_analysis_wrote(&dsp, static_cast<int>(n));
        drain();
        done += n;
    }
    // A count of zero tells the encoder that the input is over. The drain after it fetches the
    // last packets, and the flush writes the page that is still partly filled.
    vorbis_analysis_wrote(&dsp, 0);
    drain();
    while (ogg_stream_flush(&stream, &page))
        appendPage();
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

} // namespace oggencoder
