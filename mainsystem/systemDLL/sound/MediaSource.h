#pragma once
// The per-file object behind every sound and movie. It reads through a ResourceStream (a
// plain file or a package-archive member alike), decides from the resolved name's
// extension how the data is decoded — Ogg Vorbis here with vorbisfile, the other formats
// by the platform's media decoder reading through reader() — and collects the loop points
// of a WAV "cue " chunk and of the ".sfl" companion file.
#include "base/ScanString.h"
#include "platform/AudioFormat.h"
#include "platform/MediaReader.h"
#include "resource/ResourceStream.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

namespace sound {

enum class MediaKind {
    None,       // not opened, or a format the source does not know
    Ogg,        // decoded here
    DirectShow, // decoded by the media decoder; length known
    Streaming,  // "sfd", "acx", "adx": decoded by the media decoder when it can; length unknown
};

const char* kindName(MediaKind kind); // "none", "ogg", "directshow", "streaming"

class MediaSource {
public:
    MediaSource();
    ~MediaSource();
    MediaSource(const MediaSource&) = delete;
    MediaSource& operator=(const MediaSource&) = delete;

    // Opens the stream on a composed name and prepares the decoder.
    MediaKind open(std::string_view name);
    MediaKind kind() const;
    const ScanString& resolvedName() const { return m_resolvedName; }
    // The text after the last dot of the resolved name.
    std::string_view extension() const;

    // Ogg: a time in 100-ns units; the other kinds: a byte offset, refused outside the data
    // (the position then stays).
    bool setPosition(int64_t position);
    // Ogg: decoded 16-bit PCM; the other kinds: the file's bytes (a WAV with the pad bytes
    // it left out put back).
    size_t read(void* destination, size_t count);

    // The total length in bytes (-1 when unknown) and the bytes available (always 0: the
    // source has no data rate).
    struct Size {
        int64_t total;
        int64_t available;
    };
    Size size() const;

    // Sample positions, ascending; empty, or beginning with 0.
    const std::vector<uint32_t>& loopPoints() const { return m_loopPoints; }

    // Ogg only: the stream's format (16-bit), its length in samples, and times in 100 ns.
    platform::PcmFormat oggFormat() const;
    int64_t oggTotalSamples() const;
    int64_t oggTotalHns() const;
    int64_t oggPositionHns() const;

    // How the media decoder reads this source: every read after a set-position.
    platform::MediaReader reader();

    struct OggState;

private:
    void closeLocked();
    bool openOgg();
    void readCompanion();
    size_t readPadded(uint8_t* out, size_t count);

    mutable std::mutex m_lock; // taken around every read and position change
    resource::ResourceStream m_stream;
    ScanString m_resolvedName;
    MediaKind m_kind = MediaKind::None;
    int64_t m_total = -1;
    int64_t m_position = 0;
    std::vector<uint32_t> m_loopPoints;
    // A WAV whose odd-sized chunks before its data have no pad byte is read as if they had
    // one (the file offsets where each belongs), so that the decoder finds its data.
    std::vector<int64_t> m_padAt;
    std::unique_ptr<OggState> m_ogg;
};

} // namespace sound
