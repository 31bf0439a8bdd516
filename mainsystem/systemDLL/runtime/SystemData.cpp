/*
 * Encodes and decodes the system data, the read-flag file and the list of seen pictures, as
 * little-endian fields with a count or length before variable-sized data. Writing appends to a
 * growing buffer; reading moves a cursor that stays failed after the first field that does not
 * fit. The public readers empty their output first and fill it as they go, so after damage it
 * still holds what came before, and the result gives the offset of the failure. For the system
 * data, the version word chooses between the old layout and the current one.
 */
#include "runtime/SystemData.h"

#include <algorithm>
#include <cstring>

namespace runtime {

namespace {

// Appends fields to one buffer, low byte first, whatever the machine's byte order: 0x01020304
// becomes 04 03 02 01.
class Writer {
public:
    void u16(uint16_t v) {
        m_bytes.push_back(static_cast<uint8_t>(v));
        m_bytes.push_back(static_cast<uint8_t>(v >> 8));
    }
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i)
            m_bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void bytes(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        m_bytes.insert(m_bytes.end(), b, b + n);
    }
    // The length goes first and no terminator follows: "ab" takes six bytes, 02 00 00 00 61 62.
    void string(std::string_view s) {
        u32(static_cast<uint32_t>(s.size()));
        bytes(s.data(), s.size());
    }
    // One byte per flag: 1 for a set flag, else 0.
    void flagBytes(const std::vector<uint32_t>& flags) {
        const size_t at = m_bytes.size();
        m_bytes.resize(at + flags.size());
        for (size_t i = 0; i < flags.size(); ++i)
            m_bytes[at + i] = flags[i] ? 1 : 0;
    }
    // Moves the buffer out, so it comes last, after all fields are written.
    std::vector<uint8_t> take() { return std::move(m_bytes); }

private:
    std::vector<uint8_t> m_bytes;
};

// Reads little-endian fields; the first one that does not fit sets the reader failed, and
// every later read fails too, so a caller checks once per record.
class Reader {
public:
    explicit Reader(std::span<const uint8_t> bytes) : m_bytes(bytes) {}

    bool ok() const { return !m_failed; }
    size_t offset() const { return m_offset; }
    // Cannot wrap below zero: the offset advances only past bytes known to be there, and a failure
    // sets it to a place already reached.
    size_t remaining() const { return m_bytes.size() - m_offset; }
    void rewind() { m_offset = 0; }

    bool u16(uint16_t& v) {
        if (!take(2))
            return false;
        // take() has already moved the offset past the field, so its bytes lie just behind it.
        v = static_cast<uint16_t>(m_bytes[m_offset - 2] | (m_bytes[m_offset - 1] << 8));
        return true;
    }
    bool u32(uint32_t& v) {
        if (!take(4))
            return false;
        const uint8_t* p = m_bytes.data() + m_offset - 4;
        v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        return true;
    }
    bool i32(int32_t& v) {
        uint32_t u = 0;
        if (!u32(u))
            return false;
        v = static_cast<int32_t>(u);
        return true;
    }
    bool bytes(void* out, size_t n) {
        if (!take(n))
            return false;
        if (n > 0) // an empty list's buffer may be null
            std::memcpy(out, m_bytes.data() + m_offset - n, n);
        return true;
    }
    bool string(ScanString& s) {
        const size_t at = m_offset;
        uint32_t length = 0;
        if (!u32(length))
            return false;
        // A length that is too large is reported at the length word, not after it, which is why
        // the offset was kept before reading.
        if (length > remaining())
            return failAt(at);
        s.assign(std::string_view(reinterpret_cast<const char*>(m_bytes.data() + m_offset), length));
        m_offset += length;
        return true;
    }
    // A count of items of at least minSize bytes each: one the rest of the file cannot hold
    // fails here, before anything is allocated for it.
    bool count(uint32_t& n, size_t minSize) {
        const size_t at = m_offset;
        if (!u32(n))
            return false;
        // The product is formed in 64 bits: 0x40000000 items of 4 bytes would come to 0 in 32 bits
        // and pass. minSize must not exceed the smallest real item, or good files would be
        // refused.
        if (uint64_t(n) * minSize > remaining())
            return failAt(at);
        return true;
    }
    bool failAt(size_t at) {
        // The first failure keeps its offset; later ones, which follow from it, do not move it.
        if (!m_failed) {
            m_failed = true;
            m_offset = at;
        }
        return false;
    }

private:
    bool take(size_t n) {
        // Compared with what remains, not by adding to the offset, so that a very large n cannot
        // overflow.
        if (m_failed || n > remaining())
            return failAt(m_offset);
        m_offset += n;
        return true;
    }

    std::span<const uint8_t> m_bytes;
    size_t m_offset = 0;
    bool m_failed = false;
};

// For a complete read the offset is the number of bytes used; bytes left over after the last field
// are not an error.
ReadResult result(const Reader& r) { return ReadResult{r.ok(), r.offset()}; }

// The word is taken as signed before it is limited: 0xFFFFFFFF becomes -1 and then 0, while 150
// becomes 100.
int32_t volumeInRange(uint32_t v) { return std::clamp(static_cast<int32_t>(v), 0, 100); }

bool readGlobals(Reader& r, std::vector<GlobalValue>& globals) {
    uint16_t n = 0;
    if (!r.u16(n))
        return false;
    // This count has 16 bits, so count() does not fit and its check is repeated here. A global
    // takes at least its two length words, 8 bytes; the failure is put at the count, 2 bytes back.
    if (uint64_t(n) * 8 > r.remaining())
        return r.failAt(r.offset() - 2);
    for (uint16_t i = 0; i < n; ++i) {
        GlobalValue g;
        if (!r.string(g.name) || !r.string(g.value))
            return false;
        globals.push_back(std::move(g));
    }
    return true;
}

bool readStoreEntries(Reader& r, script::ReadFlagStore& store) {
    uint32_t n = 0;
    // The smallest entry is an empty name and no flags: two words, 8 bytes.
    if (!r.count(n, 8))
        return false;
    for (uint32_t i = 0; i < n; ++i) {
        ScanString name;
        uint32_t flags = 0;
        // With one byte per flag in the file, this check also bounds the two lists allocated
        // below.
        if (!r.string(name) || !r.count(flags, 1))
            return false;
        std::vector<uint8_t> raw(flags);
        if (!r.bytes(raw.data(), raw.size()))
            return false;
        std::vector<uint32_t> list(flags);
        std::transform(raw.begin(), raw.end(), list.begin(), [](uint8_t b) { return b ? 1u : 0u; });
        // Stored once its flags are read whole; a name that comes again replaces the earlier list.
        store[name.str()] = std::move(list);
    }
    return true;
}

bool readNames(Reader& r, std::vector<ScanString>& names) {
    uint32_t n = 0;
    if (!r.count(n, 4))
        return false;
    for (uint32_t i = 0; i < n; ++i) {
        ScanString name;
        if (!r.string(name))
            return false;
        names.push_back(std::move(name));
    }
    return true;
}

bool readSound(Reader& r, SaveDat& d) {
    // The seven words are read before any is stored, so a record cut short leaves the default
    // settings and hasSound unset.
    uint32_t v[7] = {};
    for (uint32_t& x : v)
        if (!r.u32(x))
            return false;
    d.soundRecordVersion = v[0];
    d.sound.musicOff = v[1] != 0;
    d.sound.effectsOff = v[2] != 0;
    d.sound.voicesOff = v[3] != 0;
    // The volumes come as music, voice, effects, while the switches above come as music, effects,
    // voice. writeSaveDat uses the same order.
    d.sound.musicVolume = volumeInRange(v[4]);
    d.sound.voiceVolume = volumeInRange(v[5]);
    d.sound.effectVolume = volumeInRange(v[6]);
    d.hasSound = true;
    return true;
}

bool readVoiceSwitches(Reader& r, SaveDat& d) {
    uint32_t n = 0;
    if (!r.count(n, 4))
        return false;
    // Set before the loop, so an empty list counts as present too. The count check has already
    // made sure that the words fit.
    d.hasVoiceSwitches = true;
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t on = 0;
        if (!r.u32(on))
            return false;
        d.voiceSwitches.push_back(on);
    }
    return true;
}

bool readLastSlots(Reader& r, SaveDat& d, bool withNot99) {
    if (!r.i32(d.lastSavedSlot))
        return false;
    // A file with one slot word uses it for both fields; where a second word follows, it replaces
    // this value.
    d.lastSavedSlotNot99 = d.lastSavedSlot;
    if (withNot99 && !r.i32(d.lastSavedSlotNot99))
        return false;
    d.hasLastSlots = true;
    return true;
}

// Versions 0 to 3: the globals, the read-flag store, the last saved slot(s); from version 1
// the seen pictures, from version 2 the sound settings and voice switches.
void readOldLayout(Reader& r, SaveDat& d) {
    // Marks that this layout carries the read flags itself, even if reading them then fails.
    d.hasReadFlags = true;
    if (!readGlobals(r, d.globals) || !readStoreEntries(r, d.readFlags) ||
        !readLastSlots(r, d, d.version >= 3))
        return;
    if (d.version == 0)
        return;
    d.hasSeenPictures = true;
    if (!readNames(r, d.seenPictures) || d.version < 2)
        return;
    if (readSound(r, d))
        readVoiceSwitches(r, d);
}

} // namespace

std::vector<uint8_t> writeSaveDat(const SaveDat& d, size_t* globalsCut) {
    Writer w;
    w.u32(SaveDatVersion);
    w.u32(static_cast<uint32_t>(d.lastSavedSlot));
    w.u32(static_cast<uint32_t>(d.lastSavedSlotNot99));
    // The count is written as 16 bits, so the limit must stay within 65535. Globals past it are
    // left out from the end of the list, and the caller can learn how many.
    const size_t globals = std::min(d.globals.size(), MaxStoredGlobals);
    if (globalsCut)
        *globalsCut = d.globals.size() - globals;
    w.u16(static_cast<uint16_t>(globals));
    for (size_t i = 0; i < globals; ++i) {
        w.string(d.globals[i].name.view());
        w.string(d.globals[i].value.view());
    }
    // Written without a count: the size of the colour table is part of the format, and readSaveDat
    // takes the same number of bytes.
    w.bytes(d.customColours.data(), d.customColours.size());
    w.u32(1); // the sound record's version
    w.u32(d.sound.musicOff ? 1 : 0);
    w.u32(d.sound.effectsOff ? 1 : 0);
    w.u32(d.sound.voicesOff ? 1 : 0);
    w.u32(static_cast<uint32_t>(d.sound.musicVolume));
    w.u32(static_cast<uint32_t>(d.sound.voiceVolume));
    w.u32(static_cast<uint32_t>(d.sound.effectVolume));
    w.u32(static_cast<uint32_t>(d.voiceSwitches.size()));
    for (uint32_t on : d.voiceSwitches)
        w.u32(on);
    return w.take();
}

std::vector<uint8_t> writeReadFlagFile(const script::ReadFlagStore& store) {
    Writer w;
    w.u32(ReadFlagFileVersion);
    w.u32(static_cast<uint32_t>(store.size()));
    for (const auto& [name, flags] : store) { // the map's order: names without case
        w.string(name);
        w.u32(static_cast<uint32_t>(flags.size()));
        w.flagBytes(flags);
    }
    return w.take();
}

std::vector<uint8_t> writeSeenPictureFile(const std::vector<ScanString>& names) {
    Writer w;
    w.u32(SeenPictureFileVersion);
    w.u32(static_cast<uint32_t>(names.size()));
    for (const ScanString& n : names)
        w.string(n.view());
    return w.take();
}

ReadResult readSaveDat(std::span<const uint8_t> bytes, SaveDat& d) {
    // Starts from defaults, so that the has... fields tell what this file held and not an earlier
    // one.
    d = SaveDat{};
    Reader r(bytes);
    if (!r.u32(d.version))
        return result(r);
    if (d.version == 0)
        r.rewind(); // the first layout had no version word
    if (d.version < 4) {
        readOldLayout(r, d);
        return result(r);
    }
    if (!readLastSlots(r, d, true) || !readGlobals(r, d.globals))
        return result(r);
    if (!r.bytes(d.customColours.data(), d.customColours.size()))
        return result(r);
    d.hasColours = true;
    if (readSound(r, d))
        readVoiceSwitches(r, d);
    return result(r);
}

ReadResult readReadFlagFile(std::span<const uint8_t> bytes, script::ReadFlagStore& store,
                            uint32_t& version) {
    store.clear();
    Reader r(bytes);
    // The version is handed to the caller unchecked; if even that word is missing, the store stays
    // empty and version is not touched.
    if (r.u32(version))
        readStoreEntries(r, store);
    return result(r);
}

ReadResult readSeenPictureFile(std::span<const uint8_t> bytes, std::vector<ScanString>& names,
                               uint32_t& version) {
    names.clear();
    Reader r(bytes);
    // As with the read flags, names read before the damage stay in the list, so the result must be
    // checked to know whether it is whole.
    if (r.u32(version))
        readNames(r, names);
    return result(r);
}

} // namespace runtime
