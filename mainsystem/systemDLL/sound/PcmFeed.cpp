/*
 * Gives the segment reader one way to pull PCM, whatever the source. openFeed picks the adapter by
 * media kind: one passes reads straight to the source, the other buffers what a decoder produces.
 * Both cut a request down to whole frames first, and both return less than that when the data runs
 * out.
 */
#include "sound/PcmFeed.h"

#include "platform/MediaAudioDecoder.h"
#include "sound/MediaSource.h"

#include <cstring>
#include <string>
#include <vector>

namespace sound {

namespace {

class OggFeed final : public PcmFeed {
public:
    explicit OggFeed(MediaSource& source) : m_source(source), m_format(source.oggFormat()) {}

    const platform::PcmFormat& format() const override { return m_format; }

    size_t read(uint8_t* destination, size_t bytes) override {
        // With a block of 4 bytes, a request for 1003 becomes 1000, so a frame is not split
        // between two reads.
        bytes -= bytes % m_format.blockAlign();
        return m_source.read(destination, bytes);
    }

    bool seek(int64_t hns) override { return m_source.setPosition(hns); }

    ChannelPosition position() override { return {m_source.oggPositionHns(), m_source.oggTotalHns()}; }

    int64_t lengthFrames() const override { return m_source.oggTotalSamples(); }

private:
    MediaSource& m_source;
    platform::PcmFormat m_format;
};

// Decodes one second of sound at a time into its block and hands it out from there.
class DecoderFeed final : public PcmFeed {
public:
    // The block size is asked of m_decoder, not of the moved-from parameter. This relies on
    // m_decoder being declared before m_block.
    explicit DecoderFeed(std::unique_ptr<platform::MediaAudioDecoder> decoder)
        : m_decoder(std::move(decoder)), m_block(m_decoder->format().bytesPerSecond()) {}

    const platform::PcmFormat& format() const override { return m_decoder->format(); }

    size_t read(uint8_t* destination, size_t bytes) override {
        bytes -= bytes % format().blockAlign();
        size_t done = 0;
        while (done < bytes) {
            if (m_left == 0) {
                m_filled = m_decoder->read(m_block.data(), m_block.size());
                m_left = m_filled;
                // A decode that yields nothing is taken as the end; what was copied so far is
                // still returned.
                if (m_filled == 0)
                    break;
            }
            size_t n = std::min(bytes - done, m_left);
            // The unread bytes sit at the end of the filled part: with 1000 filled and 300 left,
            // copying resumes at offset 700.
            std::memcpy(destination + done, m_block.data() + (m_filled - m_left), n);
            m_left -= n;
            done += n;
        }
        return done;
    }

    bool seek(int64_t hns) override {
        // Bytes decoded before the seek belong to the old position and must not be handed out
        // after it.
        m_left = 0;
        m_filled = 0;
        return m_decoder->seek(hns);
    }

    ChannelPosition position() override { return {m_decoder->positionHns(), m_decoder->durationHns()}; }

    int64_t lengthFrames() const override { return m_decoder->lengthFrames(); }

private:
    std::unique_ptr<platform::MediaAudioDecoder> m_decoder;
    std::vector<uint8_t> m_block;
    size_t m_filled = 0; // bytes the last decode put in the block
    size_t m_left = 0;   // of which not yet copied
};

} // namespace

std::unique_ptr<PcmFeed> openFeed(MediaSource& source) {
    switch (source.kind()) {
    case MediaKind::Ogg:
        return std::make_unique<OggFeed>(source);
    case MediaKind::DirectShow:
    case MediaKind::Streaming: {
        std::string error;
        auto decoder = platform::MediaAudioDecoder::open(source.reader(), source.extension(), error);
        // The error text goes no further; the caller sees just the null.
        if (!decoder)
            return nullptr;
        return std::make_unique<DecoderFeed>(std::move(decoder));
    }
    default:
        return nullptr;
    }
}

} // namespace sound
