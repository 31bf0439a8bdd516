// The platform's media decoder, reading through caller-supplied functions.
#include "platform/MediaAudioDecoder.h"
#include "systemDLL/sound/WavFixture.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace platform;
using namespace wavfixture;

namespace {

// A reader over bytes in memory; `knownSize` false hides the size as a pipe would.
MediaReader memoryReader(std::shared_ptr<std::vector<uint8_t>> bytes, bool knownSize = true) {
    // The read and seek functions hold this one position and the bytes through shared pointers, so
    // copies of the reader move a common cursor and the data lives as long as any copy does.
    auto at = std::make_shared<int64_t>(0);
    MediaReader r;
    r.read = [bytes, at](uint8_t* destination, int size) {
        int64_t left = static_cast<int64_t>(bytes->size()) - *at;
        // The count is clamped to what is left. With 10 bytes left, a request for 4096 returns 10,
        // and the next one returns 0, which is how the end of the data is told.
        int n = static_cast<int>(std::max<int64_t>(0, std::min<int64_t>(size, left)));
        if (n > 0)
            std::memcpy(destination, bytes->data() + *at, static_cast<size_t>(n));
        *at += n;
        return n;
    };
    r.seek = [bytes, at](int64_t offset, int whence) -> int64_t {
        int64_t base = whence == SEEK_CUR ? *at : whence == SEEK_END ? static_cast<int64_t>(bytes->size()) : 0;
        // Landing exactly on the end is allowed, so a seek of 0 from SEEK_END gives the size. A
        // target outside the bytes returns -1 and leaves the position as it was.
        if (base + offset < 0 || base + offset > static_cast<int64_t>(bytes->size()))
            return -1;
        return *at = base + offset;
    };
    // Only this answer depends on knownSize; a seek from SEEK_END still counts from the real end.
    r.size = [bytes, knownSize] { return knownSize ? static_cast<int64_t>(bytes->size()) : -1; };
    return r;
}

// Drains the decoder in blocks of up to one second of its output format, until read returns 0.
std::vector<int16_t> decodeAll(MediaAudioDecoder& decoder) {
    std::vector<int16_t> all;
    std::vector<uint8_t> block(decoder.format().bytesPerSecond());
    while (size_t n = decoder.read(block.data(), block.size())) {
        size_t at = all.size();
        // This relies on read returning whole 16-bit samples, so n is even: 4096 bytes make room
        // for 2048 values.
        all.resize(at + n / 2);
        std::memcpy(all.data() + at, block.data(), n);
    }
    return all;
}

} // namespace

TEST(MediaAudioDecoder, DecodesPcmWavToSixteenBits) {
    struct Case {
        const char* what;
        WavLayout layout;
        bool knownSize;
        uint16_t channels;
    };
    std::vector<uint8_t> eightBit;
    for (int i = 0; i < 1000; ++i)
        eightBit.push_back(static_cast<uint8_t>(i % 256));
    // The last field is the expected channel count of the output, which differs from the layout's
    // only where four channels become two.
    const std::vector<Case> cases = {
        {"16-bit stereo", WavLayout{22050, 2, 16, rampPcm(1000, 2), {}, {}}, true, 2},
        {"8-bit mono", WavLayout{11025, 1, 8, eightBit, {}, {}}, true, 1},
        {"size unknown", WavLayout{22050, 1, 16, rampPcm(1000, 1), {}, {}}, false, 1},
        {"four channels mixed to two", WavLayout{22050, 4, 16, rampPcm(1000, 4), {}, {}}, true, 2},
    };
    for (const Case& c : cases) {
        auto bytes = std::make_shared<std::vector<uint8_t>>(buildWav(c.layout));
        std::string error;
        auto decoder = MediaAudioDecoder::open(memoryReader(bytes, c.knownSize), "wav", error);
        ASSERT_TRUE(decoder) << c.what << ": " << error;
        EXPECT_EQ(decoder->format(), (PcmFormat{c.layout.rate, c.channels, 16})) << c.what;
        std::vector<int16_t> samples = decodeAll(*decoder);
        ASSERT_EQ(samples.size(), 1000u * c.channels) << c.what;
        if (c.layout.bits == 8) {
            // 8-bit WAV samples are unsigned with silence at 128, so byte 0 becomes -32768, 128
            // becomes 0 and 255 becomes 32512.
            for (int i = 0; i < 1000; ++i)
                ASSERT_EQ(samples[i], ((i % 256) - 128) * 256) << i;
        } else if (c.channels == c.layout.channels) {
            // Compares the first channel of each frame. The mixed-down case has no branch here, so
            // only its format and sample count are checked.
            for (int i = 0; i < 1000; ++i)
                ASSERT_EQ(samples[static_cast<size_t>(i) * c.channels], i) << c.what << " " << i;
        }
    }
}

TEST(MediaAudioDecoder, SeeksToTheSample) {
    auto bytes = std::make_shared<std::vector<uint8_t>>(buildWav(WavLayout{8000, 1, 16, rampPcm(20000, 1), {}, {}}));
    std::string error;
    auto decoder = MediaAudioDecoder::open(memoryReader(bytes), "wav", error);
    ASSERT_TRUE(decoder) << error;
    EXPECT_EQ(decoder->lengthFrames(), 20000);
    // Seek times are in units of 100 ns. At 8000 Hz a frame lasts exactly 1250 of them, so frame
    // 12345 is 15431250 with no rounding. The order jumps both backwards and forwards.
    for (int64_t frame : {12345, 0, 19999, 7}) {
        ASSERT_TRUE(decoder->seek(frame * 10000000 / 8000));
        int16_t v = -1;
        ASSERT_EQ(decoder->read(reinterpret_cast<uint8_t*>(&v), 2), 2u);
        EXPECT_EQ(v, frame);
    }
    EXPECT_FALSE(decoder->seek(-1));
}

TEST(MediaAudioDecoder, RefusesWhatItCannotDecode) {
    // No data, two constant fills without a WAV header, and two well-formed layouts whose sample
    // rates, 0 and 1000000, must be refused.
    std::vector<std::vector<uint8_t>> bad = {
        {},
        std::vector<uint8_t>(4096, 0x00),
        std::vector<uint8_t>(4096, 0xA7),
        buildWav(WavLayout{0, 2, 16, rampPcm(10, 2), {}, {}}),
        buildWav(WavLayout{1000000, 2, 16, rampPcm(10, 2), {}, {}}),
    };
    for (size_t i = 0; i < bad.size(); ++i) {
        auto bytes = std::make_shared<std::vector<uint8_t>>(bad[i]);
        std::string error;
        EXPECT_FALSE(MediaAudioDecoder::open(memoryReader(bytes), "wav", error)) << i;
        EXPECT_FALSE(error.empty()) << i;
    }
    // A reader that fails every read.
    MediaReader broken;
    // Only read and seek are set, both failing; size keeps its default.
    broken.read = [](uint8_t*, int) { return -1; };
    broken.seek = [](int64_t, int) -> int64_t { return -1; };
    std::string error;
    EXPECT_FALSE(MediaAudioDecoder::open(broken, "mp3", error));
}
