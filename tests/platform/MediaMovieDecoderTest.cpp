// The platform's movie decoder over movies our own encoder makes, read through a
// MediaReader over memory.
#include "platform/MediaMovieDecoder.h"

#include "MovieEncoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

using namespace platform;

namespace {

std::shared_ptr<std::string> encode(const movie::Options& o) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("vn-moviedecoder-" + std::to_string(getpid()))).string();
    std::string error;
    if (!movie::write(path, o, error)) {
        ADD_FAILURE() << error;
        return std::make_shared<std::string>();
    }
    std::ifstream in(path, std::ios::binary);
    auto bytes = std::make_shared<std::string>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    return bytes;
}

// knownSize false hides the size as a pipe would.
MediaReader memoryReader(std::shared_ptr<std::string> bytes, bool knownSize = true) {
    auto at = std::make_shared<int64_t>(0);
    MediaReader r;
    r.read = [bytes, at](uint8_t* destination, int size) {
        const int64_t left = static_cast<int64_t>(bytes->size()) - *at;
        const int n = static_cast<int>(std::max<int64_t>(0, std::min<int64_t>(size, left)));
        if (n > 0)
            std::memcpy(destination, bytes->data() + *at, static_cast<size_t>(n));
        *at += n;
        return n;
    };
    r.seek = [bytes, at](int64_t offset, int whence) -> int64_t {
        const int64_t base = whence == SEEK_CUR ? *at : whence == SEEK_END ? static_cast<int64_t>(bytes->size()) : 0;
        if (base + offset < 0 || base + offset > static_cast<int64_t>(bytes->size()))
            return -1;
        return *at = base + offset;
    };
    r.size = [bytes, knownSize] { return knownSize ? static_cast<int64_t>(bytes->size()) : -1; };
    return r;
}

} // namespace

// Every container and codec of the table: the picture size, one picture per frame at its
// time, the pattern where the encoder drew it, and the sound's length.
TEST(MediaMovieDecoder, DecodesPicturesAndSoundOfEveryKind) {
    struct Case {
        const char* what;
        const char* container;
        const char* video;
        const char* audio; // null: no sound
        const char* hint;
        bool knownSize;
    };
    const Case cases[] = {
        {"MPEG-1 with MP2 in MPEG-PS", "mpeg", "mpeg1video", "mp2", "mpg", true},
        {"the same without a known size", "mpeg", "mpeg1video", "mp2", "mpg", false},
        {"MPEG-4 video with MP2 in AVI", "avi", "mpeg4", "mp2", "avi", true},
        {"MPEG-4 video in QuickTime", "mov", "mpeg4", nullptr, "mov", true},
        {"raw MPEG-1 video", "mpeg1video", "mpeg1video", nullptr, "mpv", true},
        {"H.264 with AAC in MP4", "mp4", "libx264", "aac", "mov", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        movie::Options o;
        o.width = 320;
        o.height = 240;
        o.seconds = 1.2; // 30 frames
        o.container = c.container;
        o.videoCodec = c.video;
        o.audio = c.audio != nullptr;
        if (c.audio)
            o.audioCodec = c.audio;
        const auto bytes = encode(o);
        ASSERT_FALSE(bytes->empty());
        std::string error;
        auto decoder = MediaMovieDecoder::open(memoryReader(bytes, c.knownSize), c.hint, error);
        ASSERT_TRUE(decoder) << error;
        EXPECT_EQ(decoder->width(), 320);
        EXPECT_EQ(decoder->height(), 240);
        EXPECT_EQ(decoder->hasAudio(), c.audio != nullptr);
        std::vector<uint8_t> rows(size_t(320) * 240 * 3);
        int frames = 0;
        int64_t pts = 0, first = -1;
        while (decoder->nextFrame(pts)) {
            // From the first picture on, one every 40 ms (the sound may start a little earlier).
            if (first < 0)
                first = pts;
            EXPECT_LT(first, 100);
            // The last picture comes out of the decoder's flush with a guessed time.
            EXPECT_NEAR(pts - first, frames * 40, frames >= 29 ? 40 : 1) << "frame " << frames;
            ASSERT_TRUE(decoder->convert(rows.data(), 320 * 3, 320, 240));
            if (frames == 20) {
                // BGR rows top-down: the square of frame 20 at x 80..109, y 105..134; the
                // green quarter.
                const uint8_t* square = &rows[(size_t(120) * 320 + 95) * 3];
                EXPECT_GT(square[0], 200);
                EXPECT_GT(square[1], 200);
                EXPECT_GT(square[2], 200);
                const uint8_t* green = &rows[(size_t(60) * 320 + 240) * 3];
                EXPECT_LT(green[0], 90);
                EXPECT_GT(green[1], 160);
                EXPECT_LT(green[2], 90);
            }
            ++frames;
        }
        // An edit list may hide the first picture (QuickTime with delayed pictures).
        EXPECT_GE(frames, 29);
        EXPECT_LE(frames, 30);
        std::vector<uint8_t> sound(44100 * 4);
        size_t total = 0;
        while (size_t n = decoder->readAudio(sound.data(), sound.size())) {
            EXPECT_EQ(n % 4, 0u);
            total += n;
        }
        if (c.audio) {
            // 1.2 s of 44100 Hz stereo, give or take the encoder's last frame and its delay.
            EXPECT_NEAR(double(total) / (44100 * 4), 1.2, 0.1);
        } else {
            EXPECT_EQ(total, 0u);
        }
    }
}

TEST(MediaMovieDecoder, RefusesWhatIsNoMovieNamingWhy) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"empty", "", "the stream information cannot be read"},
        {"text", std::string(3000, 'x'), "the stream information cannot be read"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(MediaMovieDecoder::open(memoryReader(std::make_shared<std::string>(c.bytes)), "mpg", error))
            << c.what;
        EXPECT_EQ(error, c.reason) << c.what;
    }
}
