/*
 * Turns a saved game's state into bytes and back. Writer and reader go through the same fields in
 * the same order, with the same version conditions, so a change on one side needs its match on the
 * other. The part up to the work variables has its own reader, which both the full read and the
 * date line use. A read past the end is noted by the stream and checked at a few points, not after
 * each field.
 */
#include "runtime/SlotFile.h"

#include "platform/CodePage.h"
#include "resource/ResourceStream.h"
#include "base/ScanString.h"

namespace runtime {

using resource::ResourceStream;

// The number is padded to two digits, not cut: slot 5 gives "save05", slot 100 gives "save100".
ScanString thumbnailFileName(int32_t slot) { return ScanString::format("save%02d", slot); }
ScanString commentFileName(int32_t slot) { return ScanString::format("comm%02d.txt", slot); }
ScanString stateFileName(int32_t slot) { return ScanString::format("save%02d.dat", slot); }

namespace {

void writeChoice(ResourceStream& s, const text::ChoiceRecord& c) {
    // The record carries its own version word, apart from the file's; readChoice expects it there
    // for file versions above 4.
    s.writeU32(ChoiceRecordVersion);
    s.writeCountedString(c.href.view());
    s.writeCountedString(c.text.view());
    s.writeU32(static_cast<uint32_t>(c.disabled));
    s.writeU32(static_cast<uint32_t>(c.kind));
    s.writeCountedString(c.pushse.view());
    s.writeCountedString(c.onse.view());
}

// A record of another record version ends the reading of it (the fields are unknown);
// the stream goes on after its version word.
text::ChoiceRecord readChoice(ResourceStream& s, uint32_t version) {
    text::ChoiceRecord c;
    if (version <= 4) {
        c.href = s.readCountedString();
        c.text = s.readCountedString();
        c.condition = s.readCountedString();
        return c;
    }
    if (s.readU32() != ChoiceRecordVersion)
        return c;
    c.href = s.readCountedString();
    c.text = s.readCountedString();
    c.disabled = static_cast<int32_t>(s.readU32());
    c.kind = static_cast<int32_t>(s.readU32());
    c.pushse = s.readCountedString();
    c.onse = s.readCountedString();
    return c;
}

// Reading stopped at the field that did not fit, or (a count that cannot be right) at the
// given offset.
ReadResult failed(ResourceStream& s) {
    return ReadResult{false, static_cast<size_t>(s.shortReadAt())};
}

ReadResult failedAt(int64_t offset) { return ReadResult{false, static_cast<size_t>(offset)}; }

// Reads through the work variables; not complete when the file cannot hold what it claims.
ReadResult readHeader(ResourceStream& s, SlotFile& slot) {
    // Emptied first because the loops below append: a SlotFile used twice would otherwise keep the
    // earlier file's entries.
    slot.choices.clear();
    slot.workVariables.clear();
    slot.version = s.readU32();
    if (s.shortRead() || slot.version < OldestSlotFileVersion)
        return failed(s);
    slot.scriptName = s.readCountedString();
    slot.position = s.readU32();
    const uint32_t choices = s.readU32();
    if (s.shortRead())
        return failed(s);
    // The count has just been read, so four bytes back is the offset of the count word itself.
    // With a script name of 6 bytes it starts at 4 + 10 + 4 = 18.
    if (choices > static_cast<uint32_t>(text::MaxChoices))
        return failedAt(s.position() - 4);
    // No check is needed inside the loop: the count is small by now, and a short read in a record
    // is caught after the next count.
    for (uint32_t i = 0; i < choices; ++i)
        slot.choices.push_back(readChoice(s, slot.version));
    const uint32_t work = s.readU32();
    if (s.shortRead())
        return failed(s);
    // Each work variable takes at least its two count words.
    if (work > (s.size() - static_cast<uint64_t>(s.position())) / 8)
        return failedAt(s.position() - 4);
    for (uint32_t i = 0; i < work && !s.shortRead(); ++i) {
        GlobalValue v;
        v.name = s.readCountedString();
        v.value = s.readCountedString();
        // A variable cut off in the middle is not added, so the list holds complete pairs even
        // when the read fails.
        if (!s.shortRead())
            slot.workVariables.push_back(std::move(v));
    }
    if (s.shortRead())
        return failed(s);
    return ReadResult{true, static_cast<size_t>(s.position())};
}

ResourceStream& open(ResourceStream& s, std::span<const uint8_t> bytes) {
    s.openMemory(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    return s;
}

} // namespace

std::vector<uint8_t> writeSlotFile(const SlotFile& slot) {
    ResourceStream s;
    s.openMemory({});
    // The version comes from the slot, not from the constant, and decides here and in the
    // subsystems' records which fields are written.
    const uint32_t v = slot.version;
    s.writeU32(v);
    s.writeCountedString(slot.scriptName.view());
    s.writeU32(slot.position);
    s.writeU32(static_cast<uint32_t>(slot.choices.size()));
    for (const text::ChoiceRecord& c : slot.choices)
        writeChoice(s, c);
    s.writeU32(static_cast<uint32_t>(slot.workVariables.size()));
    for (const GlobalValue& w : slot.workVariables) {
        s.writeCountedString(w.name.view());
        s.writeCountedString(w.value.view());
    }
    graphics::writeStagedScene(s, slot.scene, v);
    s.writeCountedString(slot.messageFont.view());
    text::writeMessageWindowRecord(s, slot.messageWindow, v);
    sound::writeSavedSound(s, slot.sound, v);
    if (v >= 11)
        s.writeU32(slot.menuMask);
    s.writeCountedString(slot.discName.view());
    if (v >= 8) {
        s.writeU32(slot.reserved);
        s.writeU32(slot.autoAdvance);
        for (uint32_t word : slot.reservedTail)
            s.writeU32(word);
    }
    // After the last write the position is the length of the file; the stream is then rewound and
    // read back into a buffer of that size.
    std::vector<uint8_t> bytes(static_cast<size_t>(s.position()));
    s.seek(0, resource::SeekOrigin::Start);
    s.read(bytes.data(), bytes.size());
    return bytes;
}

ReadResult readSlotHeader(std::span<const uint8_t> bytes, SlotFile& slot) {
    ResourceStream s;
    return readHeader(open(s, bytes), slot);
}

ReadResult readSlotFile(std::span<const uint8_t> bytes, SlotFile& slot) {
    ResourceStream s;
    // On success the stream stands right after the work variables, where the scene record begins.
    if (const ReadResult header = readHeader(open(s, bytes), slot); !header)
        return header;
    const uint32_t v = slot.version;
    graphics::readStagedScene(s, slot.scene, v);
    slot.messageFont = s.readCountedString();
    slot.messageWindow = text::readMessageWindowRecord(s, v);
    slot.sound = sound::readSavedSound(s, v);
    if (v >= 11)
        slot.menuMask = s.readU32();
    slot.discName = s.readCountedString();
    if (v >= 8) {
        slot.reserved = s.readU32();
        slot.autoAdvance = s.readU32();
        for (uint32_t& word : slot.reservedTail)
            word = s.readU32();
    }
    // One check covers the reads since the header. On failure the slot may already hold some of
    // the file's fields, so a caller must look at the result before using them.
    if (s.shortRead())
        return failed(s);
    return ReadResult{true, static_cast<size_t>(s.position())};
}

ScanString slotDateLine(std::span<const uint8_t> bytes) {
    SlotFile slot;
    // Damage after the work variables does not matter here, as reading stops before it. When
    // several names match, the first one wins.
    if (!readSlotHeader(bytes, slot))
        return {};
    for (const GlobalValue& w : slot.workVariables)
        if (textrules::equalsNoCase(w.name.view(), "date"))
            return w.value;
    return {};
}

} // namespace runtime
