/*
 * Opens a sound or movie by name, chooses its kind from the extension of the resolved name, and
 * serves its bytes under one lock. Ogg files are decoded by vorbisfile to 16-bit PCM, while the
 * other kinds deliver the file's own bytes, with zero bytes inserted where a wav left out padding.
 * Opening also gathers loop points from wav cues and from a companion file. A successful open must
 * come before reading or seeking, and reader() wraps both as callbacks for a platform decoder.
 */
#include "sound/MediaSource.h"

#include "sound/WavCue.h"

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace sound {

namespace {

constexpr size_t DecodeBufferSize = 4096;

// Folds ASCII letters only, which is enough for the extensions compared here and does not depend
// on the locale.
bool equalsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
               return lower(x) == lower(y);
           });
}

struct ExtensionKind {
    const char* extension;
    MediaKind kind;
};

// Extensions outside this table give the kind None.
constexpr ExtensionKind ExtensionTable[] = {
    {"wav", MediaKind::DirectShow}, {"avi", MediaKind::DirectShow}, {"mpg", MediaKind::DirectShow},
    {"mp3", MediaKind::DirectShow}, {"mpa", MediaKind::DirectShow}, {"mpv", MediaKind::DirectShow},
    {"dat", MediaKind::DirectShow}, {"mov", MediaKind::DirectShow}, {"sfd", MediaKind::Streaming},
    {"acx", MediaKind::Streaming},  {"adx", MediaKind::Streaming},
};

} // namespace

const char* kindName(MediaKind kind) {
    switch (kind) {
    case MediaKind::Ogg:
        return "ogg";
    case MediaKind::DirectShow:
        return "directshow";
    case MediaKind::Streaming:
        return "streaming";
    default:
        return "none";
    }
}

// The decoder's state for one open Ogg file. The vorbisfile handle reads through the owner's
// m_stream, so this object must be destroyed before that stream is closed or reused.
struct MediaSource::OggState {
    OggVorbis_File file{};
    bool open = false;
    int64_t totalSamples = 0;
    double totalSeconds = 0;
    platform::PcmFormat format;
    uint8_t decoded[DecodeBufferSize];
    size_t carried = 0; // decoded bytes at the start of `decoded` not yet handed out

    ~OggState() {
        if (open)
            ov_clear(&file);
    }
};

MediaSource::MediaSource() = default;

MediaSource::~MediaSource() {
    std::lock_guard lock(m_lock);
    closeLocked();
}

// The caller holds m_lock. The Ogg state goes first because its handle still refers to m_stream;
// the rest returns to the values of a source with nothing open, where a total of -1 means unknown.
void MediaSource::closeLocked() {
    m_ogg.reset();
    m_stream.close();
    m_kind = MediaKind::None;
    m_total = -1;
    m_position = 0;
    m_loopPoints.clear();
    m_padAt.clear();
    m_resolvedName = ScanString();
}

MediaKind MediaSource::kind() const {
    std::lock_guard lock(m_lock);
    return m_kind;
}

// Takes no lock itself, as open() calls it with m_lock held. The result points into m_resolvedName
// and is valid only until that changes; "voice.ogg" gives "ogg".
std::string_view MediaSource::extension() const {
    std::string_view name = m_resolvedName.view();
    size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
}

// Drops whatever was open before, so a failed open leaves the source at kind None and not on the
// previous file.
MediaKind MediaSource::open(std::string_view name) {
    std::lock_guard lock(m_lock);
    closeLocked();
    if (!m_stream.open(name, resource::OpenRead))
        return MediaKind::None;
    m_resolvedName = m_stream.resolvedName();
    std::string_view ext = extension();
    if (m_resolvedName.view().rfind('.') == std::string_view::npos) {
        m_stream.close();
        return MediaKind::None;
    }
    MediaKind kind = MediaKind::None;
    if (equalsNoCase(ext, "ogg")) {
        if (!openOgg()) {
            // A file vorbisfile cannot read has no format to play with.
            m_stream.close();
            return MediaKind::None;
        }
        kind = MediaKind::Ogg;
    } else {
        for (const ExtensionKind& entry : ExtensionTable) {
            if (equalsNoCase(ext, entry.extension))
                kind = entry.kind;
        }
        if (kind == MediaKind::None) {
            m_stream.close();
            return MediaKind::None;
        }
        if (equalsNoCase(ext, "wav")) {
            std::vector<uint32_t> cues;
            if (readCuePoints(m_stream, cues)) {
                // Zero is added so that the start of the sound counts as a loop point too: cues
                // 500 and 200 give 0, 200, 500.
                m_loopPoints.push_back(0);
                m_loopPoints.insert(m_loopPoints.end(), cues.begin(), cues.end());
                std::sort(m_loopPoints.begin(), m_loopPoints.end());
            }
            m_padAt = missingPadOffsets(m_stream);
            m_stream.seek(0, resource::SeekOrigin::Start);
        }
    }
    // Pad bytes count towards the size, so a 1000-byte file with two of them reports 1002. openOgg
    // has already set the total for Ogg. Streaming kinds keep -1, which makes read and setPosition
    // skip their upper bound.
    if (kind != MediaKind::Streaming && m_total < 0)
        m_total = m_stream.size() + static_cast<int64_t>(m_padAt.size());
    m_kind = kind;
    readCompanion();
    return m_kind;
}

void MediaSource::readCompanion() {
    // The suffix follows the complete name, so "a.ogg" looks for "a.ogg.sfl". A missing companion,
    // or one without readable cues, does not make the open fail.
    ScanString companionName = m_resolvedName;
    companionName.append(".sfl");
    resource::ResourceStream companion;
    if (!companion.open(companionName.view(), resource::OpenRead))
        return;
    std::vector<uint32_t> cues;
    if (!readCuePoints(companion, cues))
        return;
    m_loopPoints.push_back(0);
    m_loopPoints.insert(m_loopPoints.end(), cues.begin(), cues.end());
    std::sort(m_loopPoints.begin(), m_loopPoints.end());
}

// vorbisfile reads the stream through these; reads stop at the stream's size, and every
// seek is made absolute so that the stream's modes behave alike.
namespace {

// Follows fread's contract and returns the number of items, not bytes, hence the division by size.
size_t oggRead(void* destination, size_t size, size_t count, void* source) {
    auto* stream = static_cast<resource::ResourceStream*>(source);
    if (size == 0)
        return 0;
    int64_t left = int64_t(stream->size()) - stream->position();
    if (left <= 0)
        return 0;
    size_t want = std::min<size_t>(size * count, static_cast<size_t>(left));
    return stream->read(destination, want) / size;
}

int oggSeek(void* source, ogg_int64_t offset, int whence) {
    auto* stream = static_cast<resource::ResourceStream*>(source);
    int64_t base = whence == SEEK_CUR ? stream->position() : whence == SEEK_END ? int64_t(stream->size()) : 0;
    int64_t target = base + offset;
    if (target < 0)
        return -1;
    stream->seek(target, resource::SeekOrigin::Start);
    return 0;
}

int oggClose(void*) { return 0; } // the source owns the stream

long oggTell(void* source) { return static_cast<long>(static_cast<resource::ResourceStream*>(source)->position()); }

} // namespace

// The state moves into m_ogg only once every check has passed. On an early return the local
// pointer destroys it, and its destructor clears the handle if it had been opened.
bool MediaSource::openOgg() {
    auto state = std::make_unique<OggState>();
    ov_callbacks callbacks{oggRead, oggSeek, oggClose, oggTell};
    if (ov_open_callbacks(&m_stream, &state->file, nullptr, 0, callbacks) < 0)
        return false;
    state->open = true;
    vorbis_info* info = ov_info(&state->file, -1);
    if (!info || info->channels <= 0 || info->rate <= 0)
        return false;
    state->format = platform::PcmFormat{static_cast<uint32_t>(info->rate), static_cast<uint16_t>(info->channels), 16};
    state->totalSamples = ov_pcm_total(&state->file, -1);
    state->totalSeconds = ov_time_total(&state->file, -1);
    // This is the size of the compressed file, not of the decoded sound, whose length is in
    // totalSamples and totalSeconds.
    m_total = m_stream.size();
    m_ogg = std::move(state);
    return true;
}

// The unit depends on the kind: 100-ns time for Ogg, a byte offset including pad bytes for the
// others. A refused position leaves m_position unchanged.
bool MediaSource::setPosition(int64_t position) {
    std::lock_guard lock(m_lock);
    if (m_kind == MediaKind::None)
        return false;
    if (m_kind == MediaKind::Ogg) {
        if (position < 0)
            return false;
        // At 44100 Hz, position 15000000 (1.5 seconds) becomes sample 66150.
        int64_t sample = position * m_ogg->format.rate / 10000000;
        if (ov_pcm_seek(&m_ogg->file, sample) != 0)
            return false;
        m_ogg->carried = 0; // decoded before the seek
        m_position = position;
        return true;
    }
    // A position equal to the total is allowed; the next read then returns 0.
    if (position < 0 || (m_total >= 0 && position > m_total))
        return false;
    m_position = position;
    return true;
}

size_t MediaSource::read(void* destination, size_t count) {
    std::lock_guard lock(m_lock);
    auto* out = static_cast<uint8_t*>(destination);
    if (m_kind == MediaKind::Ogg) {
        OggState& ogg = *m_ogg;
        // Bytes left from the previous call go out first. The loop below runs only if they did not
        // fill the request, so the buffer is then empty and may be overwritten.
        size_t delivered = std::min(ogg.carried, count);
        std::memcpy(out, ogg.decoded, delivered);
        std::memmove(ogg.decoded, ogg.decoded + delivered, ogg.carried - delivered);
        ogg.carried -= delivered;
        while (delivered < count) {
            int bitstream = 0;
            // Asks for little-endian, 16-bit, signed samples, matching the format stored by
            // openOgg.
            long got = ov_read(&ogg.file, reinterpret_cast<char*>(ogg.decoded), DecodeBufferSize, 0, 2, 1, &bitstream);
            if (got <= 0)
                break; // the end, or data vorbisfile cannot go on with
            size_t n = std::min(static_cast<size_t>(got), count - delivered);
            std::memcpy(out + delivered, ogg.decoded, n);
            delivered += n;
            // For a request of 6000 bytes and two full blocks of 4096, the second block supplies
            // 1904 bytes and 2192 are carried to the next call.
            ogg.carried = static_cast<size_t>(got) - n;
            std::memmove(ogg.decoded, ogg.decoded + n, ogg.carried);
        }
        return delivered;
    }
    if (m_kind == MediaKind::None)
        return 0;
    if (m_total >= 0) {
        if (m_position >= m_total)
            return 0;
        count = std::min<size_t>(count, static_cast<size_t>(m_total - m_position));
    }
    if (m_padAt.empty()) {
        // setPosition only records the offset, so the stream is moved here before every read.
        m_stream.seek(m_position, resource::SeekOrigin::Start);
        size_t n = m_stream.read(out, count);
        m_position += static_cast<int64_t>(n);
        return n;
    }
    return readPadded(out, count);
}

// The bytes of a file that left out pad bytes, as if it had them: pad byte i stands at
// m_padAt[i] + i, and every file byte after it comes one place later.
size_t MediaSource::readPadded(uint8_t* out, size_t count) {
    // With m_padAt {10, 20} the pads stand at 10 and 21. Position 15 has one pad before it, so up
    // to 6 bytes are read from file offset 14, and position 21 then yields a zero. The counting
    // loop relies on ascending offsets.
    size_t done = 0;
    while (done < count) {
        size_t pads = 0; // pad bytes before the position
        while (pads < m_padAt.size() && m_padAt[pads] + int64_t(pads) < m_position)
            ++pads;
        const bool onPad = pads < m_padAt.size() && m_padAt[pads] + int64_t(pads) == m_position;
        if (onPad) {
            out[done++] = 0;
            ++m_position;
            continue;
        }
        size_t run = count - done;
        if (pads < m_padAt.size())
            run = std::min<size_t>(run,
                                   static_cast<size_t>(m_padAt[pads] + int64_t(pads) - m_position));
        m_stream.seek(m_position - int64_t(pads), resource::SeekOrigin::Start);
        const size_t n = m_stream.read(out + done, run);
        done += n;
        m_position += static_cast<int64_t>(n);
        // A short read means the file gave out; without this exit the loop could repeat empty
        // reads forever.
        if (n < run)
            break;
    }
    return done;
}

MediaSource::Size MediaSource::size() const {
    std::lock_guard lock(m_lock);
    return Size{m_total, 0};
}

platform::PcmFormat MediaSource::oggFormat() const {
    std::lock_guard lock(m_lock);
    return m_ogg ? m_ogg->format : platform::PcmFormat{};
}

int64_t MediaSource::oggTotalSamples() const {
    std::lock_guard lock(m_lock);
    return m_ogg ? m_ogg->totalSamples : 0;
}

namespace {

// vorbisfile's times of a damaged stream can be infinite, not a number or far out of range.
int64_t secondsToHns(double seconds) {
    // Written as a negated comparison so that not-a-number also gives 0, along with zero and
    // negative times.
    if (!(seconds > 0))
        return 0;
    constexpr double MaxSeconds = 9.2e11; // below INT64_MAX in 100-ns units
    return static_cast<int64_t>(std::min(seconds, MaxSeconds) * 1e7);
}

} // namespace

int64_t MediaSource::oggTotalHns() const {
    std::lock_guard lock(m_lock);
    return m_ogg ? secondsToHns(m_ogg->totalSeconds) : 0;
}

int64_t MediaSource::oggPositionHns() const {
    std::lock_guard lock(m_lock);
    if (!m_ogg)
        return 0;
    // This is the decoder's own position, so bytes still waiting in the carried buffer already
    // count as passed.
    return secondsToHns(ov_time_tell(&m_ogg->file));
}

// The callbacks capture this object, so the reader must not be used after the MediaSource is
// destroyed. They take m_lock through the methods they call or directly.
platform::MediaReader MediaSource::reader() {
    platform::MediaReader r;
    r.read = [this](uint8_t* destination, int size) {
        return static_cast<int>(read(destination, static_cast<size_t>(std::max(size, 0))));
    };
    r.seek = [this](int64_t offset, int whence) -> int64_t {
        int64_t base = 0;
        {
            // The lock covers only the choice of the base and is released before setPosition,
            // which takes it again.
            std::lock_guard lock(m_lock);
            if (whence == SEEK_CUR)
                base = m_position;
            else if (whence == SEEK_END)
                base = m_total >= 0 ? m_total : int64_t(m_stream.size());
        }
        int64_t target = base + offset;
        return setPosition(target) ? target : -1;
    };
    r.size = [this] { return size().total; };
    return r;
}

} // namespace sound
