#include "sound/SegmentReader.h"

#include <gtest/gtest.h>

#include <cstring>

using sound::SegmentReader;

namespace {

// Mono 16-bit frames whose value is their index, read like a decoder: seeks in 100 ns,
// rounded down to the frame.
class RampFeed : public sound::PcmFeed {
public:
    explicit RampFeed(int64_t frames, uint32_t rate = 44100) : m_frames(frames), m_format{rate, 1, 16} {}
    const platform::PcmFormat& format() const override { return m_format; }
    size_t read(uint8_t* destination, size_t bytes) override {
        size_t n = 0;
        for (; n + 2 <= bytes && m_at < m_frames; n += 2, ++m_at) {
            int16_t v = static_cast<int16_t>(m_at);
            std::memcpy(destination + n, &v, 2);
        }
        return n;
    }
    bool seek(int64_t hns) override {
        int64_t frame = hns * m_format.rate / 10000000;
        if (frame < 0 || frame > m_frames)
            return false;
        m_at = frame;
        return true;
    }
    sound::ChannelPosition position() override { return {}; }
    int64_t lengthFrames() const override { return m_frames; }

private:
    int64_t m_frames;
    int64_t m_at = 0;
    platform::PcmFormat m_format;
};

std::vector<int> readFrames(SegmentReader& reader, size_t frames, bool loop = false, SegmentReader::Fill* fill = nullptr) {
    std::vector<uint8_t> bytes(frames * 2);
    SegmentReader::Fill got = reader.fill(bytes.data(), bytes.size(), loop);
    if (fill)
        *fill = got;
    std::vector<int> values;
    for (size_t i = 0; i + 1 < got.bytes; i += 2) {
        int16_t v;
        std::memcpy(&v, bytes.data() + i, 2);
        values.push_back(v);
    }
    return values;
}

std::vector<int> range(int from, int to) {
    std::vector<int> r;
    for (int i = from; i < to; ++i)
        r.push_back(i);
    return r;
}

std::vector<int> join(std::initializer_list<std::vector<int>> parts) {
    std::vector<int> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

} // namespace

TEST(SegmentReader, RepeatCountsPlaySegmentsSeamlessly) {
    struct Case {
        const char* what;
        std::vector<int> counts;
        std::vector<int> expected;
    };
    const std::vector<Case> cases = {
        {"no counts: straight through", {}, range(0, 300)},
        {"0, 3, 0: the middle three times", {0, 3, 0},
         join({range(0, 200), range(100, 200), range(100, 200), range(200, 300)})},
        {"1 is once, like 0", {1, 1, 1}, range(0, 300)},
        {"2 on the first segment", {2}, join({range(0, 100), range(0, 100), range(100, 300)})},
        {"the last segment never repeats", {0, 0, 5}, range(0, 300)},
        {"counts beyond the segments are ignored", {0, 0, 0, 9, 9}, range(0, 300)},
    };
    for (const Case& c : cases) {
        RampFeed feed(300);
        SegmentReader reader;
        reader.attach(&feed, {0, 100, 200});
        reader.setRepeatCounts(c.counts);
        SegmentReader::Fill fill;
        EXPECT_EQ(readFrames(reader, 10000, false, &fill), c.expected) << c.what;
        EXPECT_TRUE(fill.ended) << c.what;
    }
}

TEST(SegmentReader, EndlessSegmentLeftOnlyBySkip) {
    RampFeed feed(300);
    SegmentReader reader;
    reader.attach(&feed, {0, 100, 200});
    const int counts[] = {0, -1, 0};
    reader.setRepeatCounts(counts);
    // Far more than the data: the middle segment repeats for ever.
    std::vector<int> first = readFrames(reader, 1050);
    ASSERT_EQ(first.size(), 1050u);
    EXPECT_EQ(std::vector<int>(first.begin(), first.begin() + 200), range(0, 200));
    for (size_t i = 200; i < first.size(); ++i)
        ASSERT_EQ(first[i], 100 + static_cast<int>((i - 200) % 100)) << i;
    // The reading stopped in the middle of a repetition, at 150: the skip lets it finish
    // that repetition and go on.
    reader.skipSegment();
    std::vector<int> rest = readFrames(reader, 1000);
    EXPECT_EQ(rest, range(150, 300));

    // A skip waits for a repetition to cut: a segment that would go on anyway keeps it.
    RampFeed feed2(300);
    SegmentReader once;
    once.attach(&feed2, {0, 100, 200});
    const int twice[] = {0, 0, 0};
    once.setRepeatCounts(twice);
    once.skipSegment();
    std::vector<int> withSkip = readFrames(once, 300);
    EXPECT_EQ(withSkip, range(0, 300));
}

TEST(SegmentReader, LoopWrapsResetTheLoopStateAndStartSegmentsJump) {
    RampFeed feed(300);
    SegmentReader reader;
    reader.attach(&feed, {0, 100, 200});
    const int counts[] = {0, 2, 0};
    reader.setRepeatCounts(counts);
    SegmentReader::Fill fill;
    std::vector<int> looped = readFrames(reader, 400 + 300, true, &fill);
    // The wrap resets the loop state: the second pass plays the middle once.
    EXPECT_EQ(looped, join({range(0, 200), range(100, 300), range(0, 300)}));
    EXPECT_EQ(fill.wraps, 1);
    EXPECT_FALSE(fill.ended);

    reader.startSegment(2);
    EXPECT_EQ(reader.segment(), 2);
    EXPECT_EQ(readFrames(reader, 50), range(200, 250));
    reader.startSegment(7); // out of range: nothing changes
    EXPECT_EQ(readFrames(reader, 10), range(250, 260));

    reader.seekMs(5); // 5 ms at 44.1 kHz is frame 220, in segment 2
    EXPECT_EQ(reader.segment(), 2);
    EXPECT_EQ(readFrames(reader, 3), range(220, 223));
}

TEST(SegmentReader, DegenerateInputsEnd) {
    // Duplicate points make an empty segment; an endless count on it must not spin.
    RampFeed feed(300);
    SegmentReader reader;
    reader.attach(&feed, {0, 0, 100});
    const int counts[] = {-1, -1, 0};
    reader.setRepeatCounts(counts);
    std::vector<int> got = readFrames(reader, 500);
    ASSERT_EQ(got.size(), 500u);
    EXPECT_EQ(std::vector<int>(got.begin(), got.begin() + 100), range(0, 100));

    // Loop points past the end of the data: the data simply ends.
    RampFeed shortFeed(50);
    SegmentReader beyond;
    beyond.attach(&shortFeed, {0, 1000, 2000});
    const int endless[] = {0, -1};
    beyond.setRepeatCounts(endless);
    SegmentReader::Fill fill;
    EXPECT_EQ(readFrames(beyond, 500, false, &fill), range(0, 50));
    EXPECT_TRUE(fill.ended);

    // An empty source with the loop flag ends instead of wrapping for ever.
    RampFeed empty(0);
    SegmentReader nothing;
    nothing.attach(&empty, {});
    EXPECT_TRUE(readFrames(nothing, 100, true, &fill).empty());
    EXPECT_TRUE(fill.ended);
}
