/*
 * Supplies a continuous run of PCM while following the segment repeats. fill caps each read at the
 * next loop point, and leaveSegmentEnd then decides whether to go on or seek back. m_sample must
 * match the feed's position at all times, because segment ends are found by comparing it with the
 * points. The class has no lock of its own, so callers have to serialise access.
 */
#include "sound/SegmentReader.h"

#include <algorithm>

namespace sound {

void SegmentReader::attach(PcmFeed* feed, std::vector<uint32_t> loopPoints) {
    m_feed = feed;
    m_points = std::move(loopPoints);
    // A sound without loop points still gets one entry, so that segment 0 is a valid index.
    m_counts.assign(std::max<size_t>(m_points.size(), 1), 0);
    m_remaining = m_counts;
    m_skip = 0;
    resetLoopState();
}

void SegmentReader::detach() {
    m_feed = nullptr;
    m_points.clear();
    m_counts.assign(1, 0);
    m_remaining = m_counts;
    m_segment = 0;
    m_sample = 0;
}

void SegmentReader::resetLoopState() {
    std::fill(m_counts.begin(), m_counts.end(), 0);
    std::fill(m_remaining.begin(), m_remaining.end(), 0);
    m_segment = 0;
    m_sample = 0;
}

void SegmentReader::rewind() {
    if (m_feed)
        m_feed->seek(0);
    resetLoopState();
}

void SegmentReader::setRepeatCounts(std::span<const int> counts) {
    for (size_t i = 0; i < counts.size() && i < m_counts.size(); ++i)
        m_counts[i] = counts[i];
    m_remaining = m_counts;
}

// Rounded up, so that the feed's conversion back (rounded down) lands on the very sample.
int64_t SegmentReader::hnsOf(int64_t sample) const {
    const int64_t rate = m_feed->format().rate;
    // Sample 1 at 44100 Hz gives 227 units, which converts back to 1; rounded down it would be 226
    // and convert back to 0.
    return (sample * 10000000 + rate - 1) / rate;
}

void SegmentReader::startSegment(int segment) {
    if (!m_feed || segment < 0 || segment >= segmentCount())
        return;
    int64_t start = m_points.empty() ? 0 : m_points[segment];
    // Position and segment change just when the seek succeeds, so they keep matching the feed
    // after a failure.
    if (m_feed->seek(hnsOf(start))) {
        m_sample = start;
        m_segment = segment;
    }
}

void SegmentReader::seekMs(int64_t ms) {
    if (!m_feed || ms < 0)
        return;
    if (!m_feed->seek(ms * 10000))
        return;
    m_sample = ms * m_feed->format().rate / 1000;
    m_segment = 0;
    // Finds the last segment starting at or before the new position. With points 0, 48000 and
    // 96000, 1500 ms at 48000 Hz is sample 72000, in segment 1. Remaining counts stay as they
    // were.
    while (m_segment + 1 < static_cast<int>(m_points.size()) && m_points[m_segment + 1] <= m_sample)
        ++m_segment;
}

// Called when a segment with a successor has been read to its end. A count of 3 goes 3, 2, 1, 0
// and so plays three times; 0 moves on at once, and -1 is not counted down and repeats until
// skipped.
void SegmentReader::leaveSegmentEnd() {
    const int k = m_segment;
    int& remaining = m_remaining[k];
    if (remaining != 0 && remaining != -1)
        --remaining;
    if (remaining == 0) {
        ++m_segment;
        return;
    }
    if (m_skip > 0) {
        // The skip only counts when it cut a repetition short.
        --m_skip;
        ++m_segment;
        return;
    }
    const int64_t start = m_points[k];
    // An empty segment cannot repeat, and one whose start cannot be reached is left.
    if (start >= m_points[k + 1] || !m_feed->seek(hnsOf(start))) {
        ++m_segment;
        return;
    }
    m_sample = start;
}

SegmentReader::Fill SegmentReader::fill(uint8_t* destination, size_t bytes, bool loop) {
    Fill result;
    if (!m_feed) {
        result.ended = true;
        return result;
    }
    const size_t block = m_feed->format().blockAlign();
    bytes -= bytes % block;
    bool readSinceWrap = true;
    while (result.bytes < bytes) {
        size_t want = bytes - result.bytes;
        if (m_segment + 1 < static_cast<int>(m_points.size())) {
            const int64_t end = m_points[m_segment + 1];
            if (m_sample >= end) {
                leaveSegmentEnd();
                continue;
            }
            // Stops the read exactly at the segment's end, so that no frame of the next segment
            // slips in before a jump back.
            want = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(want), (end - m_sample) * int64_t(block)));
        }
        size_t n = m_feed->read(destination + result.bytes, want);
        n -= n % block;
        if (n == 0) {
            // A source that gives nothing even from its start must not spin here.
            if (loop && readSinceWrap) {
                // Rewinding also clears the configured counts, so after a wrap the segments play
                // once each.
                rewind();
                ++result.wraps;
                readSinceWrap = false;
                continue;
            }
            result.ended = true;
            return result;
        }
        readSinceWrap = true;
        result.bytes += n;
        m_sample += static_cast<int64_t>(n / block);
    }
    return result;
}

} // namespace sound
