#pragma once
// Reads a feed through its loop segments. The loop points P0 = 0 < P1 < ... split the sound
// into segments (a sound without points is one segment); segment k runs from Pk to Pk+1 and
// the last one to the end of the data. Each segment has a configured repeat count (0 and 1:
// once, n: n times in all, -1: until skipped) and a remaining count; at the end of a segment
// the reader either goes on into the next one or jumps back to its start, inside the same
// read, so that a loop is seamless.
#include "sound/PcmFeed.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace sound {

class SegmentReader {
public:
    void attach(PcmFeed* feed, std::vector<uint32_t> loopPoints);
    void detach();

    // The loop state: segment 0, position 0, every configured and remaining count 0.
    void resetLoopState();
    // Seeks the feed to the start and resets the loop state.
    void rewind();
    // Replaces the configured counts of the first segments (entries beyond the segments
    // are ignored) and copies them to the remaining counts.
    void setRepeatCounts(std::span<const int> counts);
    // Positions the feed at Pn and makes n the current segment; out of range is ignored.
    void startSegment(int segment);
    // The current segment is left at its next end, even when it has repeats left.
    void skipSegment() { ++m_skip; }
    // Positions the feed at a time; the current segment becomes the one holding it.
    void seekMs(int64_t ms);

    struct Fill {
        size_t bytes = 0;   // data copied
        bool ended = false; // the data ended before the request was filled
        int wraps = 0;      // times the data wrapped to its start (loop)
    };
    // Copies up to `bytes` bytes (whole frames). With `loop` the end of the data seeks back
    // to the start and the reading goes on.
    Fill fill(uint8_t* destination, size_t bytes, bool loop);

    int64_t samplePosition() const { return m_sample; }
    int segment() const { return m_segment; }
    int segmentCount() const { return static_cast<int>(m_counts.size()); }
    const std::vector<uint32_t>& loopPoints() const { return m_points; }

private:
    void leaveSegmentEnd();
    int64_t hnsOf(int64_t sample) const;

    PcmFeed* m_feed = nullptr;
    std::vector<uint32_t> m_points;
    std::vector<int> m_counts;    // configured, one per segment
    std::vector<int> m_remaining; // remaining, one per segment
    int m_segment = 0;
    int m_skip = 0;
    int64_t m_sample = 0; // the feed's position in frames
};

} // namespace sound
