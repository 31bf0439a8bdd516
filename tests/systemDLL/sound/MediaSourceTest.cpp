#include "SoundFixtures.h"
#include "sound/MediaSource.h"
#include "sound/PcmFeed.h"
#include "sound/WavCue.h"

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <gtest/gtest.h>

#include <cstdio>

using namespace wavfixture;
using sound::MediaKind;
using sound::MediaSource;

namespace {

std::vector<uint32_t> cuesOf(const std::vector<uint8_t>& bytes) {
    resource::ResourceStream stream;
    stream.openMemory(bytes);
    std::vector<uint32_t> positions;
    sound::readCuePoints(stream, positions);
    return positions;
}

// Decodes an Ogg file with vorbisfile directly: what the source must deliver.
std::vector<uint8_t> referenceDecode(const std::string& path) {
    OggVorbis_File file;
    EXPECT_EQ(ov_fopen(path.c_str(), &file), 0);
    std::vector<uint8_t> all;
    char buffer[4096];
    int bitstream = 0;
    long n;
    while ((n = ov_read(&file, buffer, sizeof buffer, 0, 2, 1, &bitstream)) > 0)
        all.insert(all.end(), buffer, buffer + n);
    ov_clear(&file);
    return all;
}

} // namespace

TEST(WavCue, ChunkWalkAndCueRecords) {
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        std::vector<uint32_t> expected;
    };
    WavLayout plain;
    plain.pcm = rampPcm(100, 2);
    WavLayout cued = plain;
    cued.before.push_back(cueChunk({2000, 1000}));
    // An odd-sized chunk before the cue chunk, with and without its pad byte.
    WavLayout oddBefore = plain;
    oddBefore.before.push_back(Chunk{"LIST", {1, 2, 3}, false});
    oddBefore.before.push_back(cueChunk({7}));
    WavLayout paddedBefore = oddBefore;
    paddedBefore.before[0].pad = true;
    WavLayout cueAfterData = plain;
    cueAfterData.after.push_back(cueChunk({42}));
    // An odd data chunk (8-bit mono) with its pad byte, the cue chunk after it.
    WavLayout oddData{22050, 1, 8, std::vector<uint8_t>(101, 0x80), {}, {cueChunk({9})}};
    std::vector<Case> cases = {
        {"no cue chunk", buildWav(plain), {}},
        {"two cues", buildWav(cued), {2000, 1000}},
        {"unpadded odd chunk before", buildWav(oddBefore), {7}},
        {"padded odd chunk before", buildWav(paddedBefore), {7}},
        {"cue after the data", buildWav(cueAfterData), {42}},
        {"cue after padded odd data", buildWav(oddData), {9}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cuesOf(c.file), c.expected) << c.what;
}

TEST(WavCue, DamagedFilesGiveWhatIsThere) {
    // A count far beyond the records present: only the complete records are taken.
    WavLayout layout;
    layout.after.push_back(cueChunk({10, 20, 30}, 1000000));
    std::vector<uint8_t> file = buildWav(layout);
    EXPECT_EQ(cuesOf(file), (std::vector<uint32_t>{10, 20, 30}));
    file.resize(file.size() - 10); // cuts the last record
    EXPECT_EQ(cuesOf(file), (std::vector<uint32_t>{10, 20}));

    // A chunk size that points past the end, garbage, a file shorter than a header.
    std::vector<uint8_t> huge = buildWav(WavLayout{});
    huge[16] = huge[17] = huge[18] = huge[19] = 0xFF;
    EXPECT_TRUE(cuesOf(huge).empty());
    EXPECT_TRUE(cuesOf(std::vector<uint8_t>(300, 0xAB)).empty());
    EXPECT_TRUE(cuesOf({'R', 'I', 'F', 'F'}).empty());

    resource::ResourceStream stream;
    std::vector<uint8_t> countOnly = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'c', 'u', 'e', ' ', 4, 0, 0, 0};
    stream.openMemory(countOnly);
    std::vector<uint32_t> none;
    EXPECT_TRUE(sound::readCuePoints(stream, none)); // found, with no count: no positions
    EXPECT_TRUE(none.empty());
}

class MediaSourceTest : public ::testing::Test {
protected:
    void SetUp() override { resource::setMissingFilePrompt(false); }
    soundtest::GameFolder game;
};

TEST_F(MediaSourceTest, KindByExtension) {
    std::vector<uint8_t> wav = buildWav(WavLayout{});
    struct Case {
        const char* file;
        MediaKind kind;
    };
    const Case cases[] = {
        {"a.wav", MediaKind::DirectShow}, {"a.WAV", MediaKind::DirectShow}, {"a.mp3", MediaKind::DirectShow},
        {"a.mpg", MediaKind::DirectShow}, {"a.adx", MediaKind::Streaming},  {"a.sfd", MediaKind::Streaming},
        {"a.flac", MediaKind::None},      {"noext", MediaKind::None},
    };
    for (const Case& c : cases) {
        game.write(std::string("sound/") + c.file, wav);
        MediaSource source;
        EXPECT_EQ(source.open(std::string("sound\\") + c.file), c.kind) << c.file;
    }
    MediaSource missing;
    EXPECT_EQ(missing.open("sound\\absent.wav"), MediaKind::None);

    // The kind comes from the resolved name: a wildcard finds the real extension.
    game.write("sound/b.wav", wav);
    MediaSource wild;
    EXPECT_EQ(wild.open("sound\\b.w*"), MediaKind::DirectShow);
    EXPECT_EQ(wild.extension(), "wav");
}

TEST_F(MediaSourceTest, WavLoopPointsSortedFromZeroAndCompanionAdded) {
    WavLayout layout;
    layout.pcm = rampPcm(3000, 2);
    layout.before.push_back(cueChunk({2000, 1000}));
    game.write("sound/cued.wav", buildWav(layout));
    MediaSource source;
    ASSERT_EQ(source.open("sound\\cued.wav"), MediaKind::DirectShow);
    EXPECT_EQ(source.loopPoints(), (std::vector<uint32_t>{0, 1000, 2000}));
    // The data is read from the start again after the cue search.
    std::vector<uint8_t> head(4);
    ASSERT_EQ(source.read(head.data(), 4), 4u);
    EXPECT_EQ(std::vector<uint8_t>(head.begin(), head.end()), (std::vector<uint8_t>{'R', 'I', 'F', 'F'}));

    // bgm.ogg's companion is bgm.ogg.sfl, a RIFF file with a cue chunk.
    game.write("sound/bgm.ogg", soundtest::encodeSineOgg(22050, 1, 22050));
    WavLayout companion;
    companion.before.push_back(cueChunk({5000}));
    game.write("sound/bgm.ogg.sfl", buildWav(companion));
    MediaSource ogg;
    ASSERT_EQ(ogg.open("sound\\bgm.ogg"), MediaKind::Ogg);
    EXPECT_EQ(ogg.loopPoints(), (std::vector<uint32_t>{0, 5000}));

    // A WAV with its own cues and a companion gets both lists, sorted.
    game.write("sound/cued.wav.sfl", buildWav(companion));
    MediaSource both;
    ASSERT_EQ(both.open("sound\\cued.wav"), MediaKind::DirectShow);
    EXPECT_EQ(both.loopPoints(), (std::vector<uint32_t>{0, 0, 1000, 2000, 5000}));

    // A companion that is garbage adds nothing.
    game.write("sound/plain.wav", buildWav(WavLayout{}));
    game.write("sound/plain.wav.sfl", std::vector<uint8_t>(500, 0x5A));
    MediaSource garbage;
    ASSERT_EQ(garbage.open("sound\\plain.wav"), MediaKind::DirectShow);
    EXPECT_TRUE(garbage.loopPoints().empty());
}

TEST_F(MediaSourceTest, OggReadCarriesTheSurplusOver) {
    game.write("sound/long.ogg", soundtest::encodeSineOgg(44100, 2, 44100 * 3));
    const std::vector<uint8_t> reference = referenceDecode(game.path() + "/sound/long.ogg");
    ASSERT_GT(reference.size(), 100000u);

    MediaSource source;
    ASSERT_EQ(source.open("sound\\long.ogg"), MediaKind::Ogg);
    EXPECT_EQ(source.oggFormat(), (platform::PcmFormat{44100, 2, 16}));
    EXPECT_EQ(source.oggTotalSamples(), 44100 * 3);
    // 10 000 bytes is no multiple of the decoder's 4096-byte steps: every read must be
    // exactly full and the surplus must come first in the next one.
    std::vector<uint8_t> all;
    std::vector<uint8_t> chunk(10000);
    size_t n;
    while ((n = source.read(chunk.data(), chunk.size())) == chunk.size())
        all.insert(all.end(), chunk.begin(), chunk.end());
    all.insert(all.end(), chunk.begin(), chunk.begin() + static_cast<long>(n));
    EXPECT_EQ(all.size(), reference.size());
    EXPECT_TRUE(all == reference);

    // A position in 100 ns: 1 s is sample 44100, and the carried bytes do not survive it.
    ASSERT_EQ(source.read(chunk.data(), 10), 0u);
    ASSERT_TRUE(source.setPosition(10000000));
    ASSERT_EQ(source.read(chunk.data(), 4000), 4000u);
    EXPECT_EQ(0, std::memcmp(chunk.data(), reference.data() + 44100 * 4, 4000));
    EXPECT_FALSE(source.setPosition(-1));
}

TEST_F(MediaSourceTest, BytePositionsOutsideTheDataAreRefused) {
    std::vector<uint8_t> wav = buildWav(WavLayout{44100, 2, 16, rampPcm(100, 2), {}, {}});
    game.write("sound/short.wav", wav);
    MediaSource source;
    ASSERT_EQ(source.open("sound\\short.wav"), MediaKind::DirectShow);
    ASSERT_EQ(source.size().total, static_cast<int64_t>(wav.size()));
    EXPECT_EQ(source.size().available, 0);
    ASSERT_TRUE(source.setPosition(40));
    EXPECT_FALSE(source.setPosition(static_cast<int64_t>(wav.size()) + 1));
    EXPECT_FALSE(source.setPosition(-1));
    // The refused positions left the position where it was.
    uint8_t b[4];
    ASSERT_EQ(source.read(b, 4), 4u);
    EXPECT_EQ(0, std::memcmp(b, wav.data() + 40, 4));
    ASSERT_TRUE(source.setPosition(static_cast<int64_t>(wav.size())));
    EXPECT_EQ(source.read(b, 4), 0u);
}

TEST_F(MediaSourceTest, DamagedOggFiles) {
    std::vector<uint8_t> ogg = soundtest::encodeSineOgg(22050, 2, 22050 * 2);
    game.write("sound/head.ogg", std::vector<uint8_t>(ogg.begin(), ogg.begin() + 60));
    game.write("sound/noise.ogg", std::vector<uint8_t>(5000, 0x33));
    game.write("sound/empty.ogg", {});
    for (const char* name : {"sound\\head.ogg", "sound\\noise.ogg", "sound\\empty.ogg"}) {
        MediaSource source;
        EXPECT_EQ(source.open(name), MediaKind::None) << name;
    }
    // Headers intact, audio cut inside a page or damaged: it opens, delivers a part of the
    // sound, then ends.
    std::vector<uint8_t> longer = soundtest::encodeSineOgg(22050, 2, 22050 * 8);
    const std::vector<size_t> pages = soundtest::oggPageStarts(longer);
    ASSERT_GE(pages.size(), 5u);
    game.write(
        "sound/cut.ogg",
        std::vector<uint8_t>(longer.begin(), longer.begin() + static_cast<long>(pages[3] + 50)));
    std::vector<uint8_t> corrupt = longer;
    for (size_t i = pages[3]; i < pages[4]; i += 7)
        corrupt[i] ^= 0x5A;
    game.write("sound/corrupt.ogg", corrupt);
    for (const char* name : {"sound\\cut.ogg", "sound\\corrupt.ogg"}) {
        MediaSource source;
        ASSERT_EQ(source.open(name), MediaKind::Ogg) << name;
        std::vector<uint8_t> chunk(44100);
        size_t total = 0, n;
        while ((n = source.read(chunk.data(), chunk.size())) > 0 && total < 10 * 22050 * 4)
            total += n;
        EXPECT_GT(total, 0u) << name;
        EXPECT_LT(total, size_t(22050 * 4 * 8)) << name;
    }
}

// RIFF pads odd chunks; some files do not. Either way the data decodes from its first
// sample and the loop points of the cue chunk after the odd chunk are kept.
TEST_F(MediaSourceTest, WavWithAnOddChunkBeforeItsDataDecodesPaddedOrNot) {
    for (bool pad : {true, false}) {
        WavLayout layout{
            22050, 1, 16, rampPcm(3000, 1), {Chunk{"LIST", {1, 2, 3, 4, 5}, pad}, cueChunk({1000})},
            {}};
        game.write("sound/odd.wav", buildWav(layout));
        MediaSource source;
        ASSERT_EQ(source.open("sound\\odd.wav"), MediaKind::DirectShow) << pad;
        EXPECT_EQ(source.loopPoints(), (std::vector<uint32_t>{0, 1000})) << pad;
        auto feed = sound::openFeed(source);
        ASSERT_TRUE(feed) << pad;
        EXPECT_EQ(feed->format(), (platform::PcmFormat{22050, 1, 16}));
        std::vector<uint8_t> out(layout.pcm.size() + 100);
        ASSERT_EQ(feed->read(out.data(), out.size()), layout.pcm.size()) << pad;
        EXPECT_EQ(0, std::memcmp(out.data(), layout.pcm.data(), layout.pcm.size())) << pad;
        // A seek lands on the same sample in both forms.
        ASSERT_TRUE(feed->seek((2000LL * 10000000 + 22049) / 22050));
        ASSERT_EQ(feed->read(out.data(), 2), 2u);
        EXPECT_EQ(out[0] | out[1] << 8, 2000) << pad;
    }
}

TEST_F(MediaSourceTest, FeedsDecodeWavThroughTheSource) {
    WavLayout layout{22050, 1, 16, rampPcm(30000, 1), {}, {}};
    game.write("sound/ramp.wav", buildWav(layout));
    MediaSource source;
    ASSERT_EQ(source.open("sound\\ramp.wav"), MediaKind::DirectShow);
    auto feed = sound::openFeed(source);
    ASSERT_TRUE(feed);
    EXPECT_EQ(feed->format(), (platform::PcmFormat{22050, 1, 16}));
    std::vector<uint8_t> out(60000 + 100);
    ASSERT_EQ(feed->read(out.data(), out.size()), 60000u);
    EXPECT_EQ(0, std::memcmp(out.data(), layout.pcm.data(), 60000));
    // Back to sample 10000 exactly.
    ASSERT_TRUE(feed->seek((10000LL * 10000000 + 22049) / 22050));
    ASSERT_EQ(feed->read(out.data(), 2), 2u);
    EXPECT_EQ(out[0] | out[1] << 8, 10000);

    // Rates a buffer cannot play are refused, and so are damaged headers.
    struct Bad {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> zeroRate = buildWav(WavLayout{0, 2, 16, rampPcm(100, 2), {}, {}});
    std::vector<uint8_t> absurdRate = buildWav(WavLayout{0x7FFFFFF0u, 2, 16, rampPcm(100, 2), {}, {}});
    std::vector<uint8_t> headerOnly = buildWav(layout);
    headerOnly.resize(30);
    const Bad bad[] = {{"zero.wav", zeroRate}, {"absurd.wav", absurdRate}, {"cut.wav", headerOnly}};
    for (const Bad& b : bad) {
        game.write(std::string("sound/") + b.name, b.bytes);
        MediaSource s;
        ASSERT_EQ(s.open(std::string("sound\\") + b.name), MediaKind::DirectShow) << b.name;
        EXPECT_FALSE(sound::openFeed(s)) << b.name;
    }
}
