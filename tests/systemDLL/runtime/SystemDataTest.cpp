// The three system data files as bytes: round trips, the older save.dat layouts built here
// by hand, the store's order, the 16-bit global count, and damaged files.
#include "runtime/SystemData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using runtime::ReadResult;
using runtime::SaveDat;

// Builds a file field by field, as the layouts are written down.
struct Bytes {
    // The builder methods return the object itself, so a whole file can be written as one chain,
    // and the finished vector is taken from the end of that chain.
    std::vector<uint8_t> b;
    // Low byte first: 2 becomes 02 00.
    Bytes& u16(uint16_t v) {
        b.push_back(uint8_t(v));
        b.push_back(uint8_t(v >> 8));
        return *this;
    }
    // Four bytes, low byte first whatever the machine's own order: 99 becomes 63 00 00 00. A slot
    // of -1 is passed as its bit pattern, 0xFFFFFFFF.
    Bytes& u32(uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back(uint8_t(v >> (8 * i)));
        return *this;
    }
    // A string is its length as a 32-bit word and then its bytes, with no terminator. "ev01" takes
    // 8 bytes and an empty string takes 4; the offsets in the damaged cases are counted this way.
    Bytes& str(std::string_view s) {
        u32(uint32_t(s.size()));
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    Bytes& raw(std::initializer_list<uint8_t> bytes) {
        b.insert(b.end(), bytes);
        return *this;
    }
    // Seven words, 28 bytes. The order changes half way: the off switches go music, effects,
    // voices, but the volumes go music, voice, effect. Swapping the last two arguments would still
    // compile and build a wrong file.
    Bytes& sound(uint32_t musicOff, uint32_t effectsOff, uint32_t voicesOff, uint32_t music,
                 uint32_t voice, uint32_t effect) {
        return u32(1).u32(musicOff).u32(effectsOff).u32(voicesOff).u32(music).u32(voice).u32(effect);
    }
    size_t size() const { return b.size(); }
};

// The names come out in the order the store iterates, which ignores case, so this shows the sort
// order and not the order of insertion.
std::vector<std::string> storeNames(const script::ReadFlagStore& store) {
    std::vector<std::string> names;
    for (const auto& [name, flags] : store)
        names.push_back(name);
    return names;
}

std::vector<std::string> strings(const std::vector<ScanString>& list) {
    std::vector<std::string> out;
    for (const ScanString& s : list)
        out.push_back(s.str());
    return out;
}

// An empty value still leaves its equals sign, so "b=" shows a global that was read with an empty
// value.
std::vector<std::string> globalPairs(const SaveDat& d) {
    std::vector<std::string> out;
    for (const runtime::GlobalValue& g : d.globals)
        out.push_back(g.name.str() + "=" + g.value.str());
    return out;
}

// Neighbouring fields hold different values, such as slots 99 and 7 or volumes 12, 34 and 56, so
// two fields read in the wrong order make a comparison fail. The colour bytes run 0, 3, 6 up to 63
// * 3 = 189, which still fits a byte.
SaveDat sampleSaveDat() {
    SaveDat d;
    d.globals = {{"clear", "1"}, {"name", "\x83\x41\x83\x8a\x83\x58"}, {"empty", ""}};
    d.lastSavedSlot = 99;
    d.lastSavedSlotNot99 = 7;
    for (size_t i = 0; i < d.customColours.size(); ++i)
        d.customColours[i] = uint8_t(i * 3);
    d.sound = {true, false, true, 12, 34, 56};
    d.voiceSwitches = {1, 0, 1};
    return d;
}

TEST(SaveDat, Version4RoundTripsEveryField) {
    const SaveDat in = sampleSaveDat();
    // The sample comes to 167 bytes: the globals end at 59, the colours at 123 and the sound
    // record at 151. The truncation and voice switch tests use the same sample and depend on these
    // positions, so a change to it must be carried over there.
    const std::vector<uint8_t> bytes = runtime::writeSaveDat(in);
    // 4 + 4 + 4, u16 count, three names and values, 64 colours, the sound record, V and V words.
    EXPECT_EQ(bytes.size(), 12 + 2 + (4 + 5 + 4 + 1) + (4 + 4 + 4 + 6) + (4 + 5 + 4 + 0) + 64 + 28 + 4 + 12);
    SaveDat out;
    const ReadResult r = runtime::readSaveDat(bytes, out);
    ASSERT_TRUE(r.complete);
    EXPECT_EQ(r.offset, bytes.size());
    EXPECT_EQ(out.version, 4u);
    EXPECT_EQ(globalPairs(out), globalPairs(in));
    EXPECT_EQ(out.lastSavedSlot, 99);
    EXPECT_EQ(out.lastSavedSlotNot99, 7);
    EXPECT_EQ(out.customColours, in.customColours);
    EXPECT_EQ(out.sound, in.sound);
    EXPECT_EQ(out.voiceSwitches, in.voiceSwitches);
    // Version 4 holds neither the read flags nor the seen pictures, so reading it must leave both
    // marks unset. The older layouts below carry them inside save.dat.
    EXPECT_FALSE(out.hasReadFlags);
    EXPECT_FALSE(out.hasSeenPictures);
}

TEST(SaveDat, NothingSavedYetWritesMinusOneSlotsAndWhiteColours) {
    // Only the colours are set here; the -1 expected in both slots has to come from SaveDat's own
    // defaults.
    SaveDat fresh;
    fresh.customColours.fill(0xFF);
    const std::vector<uint8_t> bytes = runtime::writeSaveDat(fresh);
    const std::vector<uint8_t> expected =
        Bytes{}.u32(4).u32(0xFFFFFFFF).u32(0xFFFFFFFF).u16(0).b;
    // This must stop the test on failure, since the two checks below read up to byte 78 without
    // looking at the size. The colours start at 14, after three words and the 16-bit count, and
    // end at 14 + 64 = 78.
    ASSERT_GE(bytes.size(), expected.size() + 64);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bytes.begin()));
    EXPECT_TRUE(std::all_of(bytes.begin() + 14, bytes.begin() + 78, [](uint8_t b) { return b == 0xFF; }));
}

TEST(ReadFlagFile, EntriesGoInNameOrderWithoutCaseAndRoundTrip) {
    // Plain byte order would put C.TXT before a_2.txt, because capitals come first. Without case
    // the order is A, a_2, b, C, and each name keeps the spelling it was stored with. The entry
    // with no flags is still written, with a count of 0.
    script::ReadFlagStore store;
    store["script\\b.txt"] = {1, 0, 1};
    store["SCRIPT\\A.txt"] = {0, 1};
    store["script\\C.TXT"] = {};
    store["script\\a_2.txt"] = {1};
    const std::vector<uint8_t> bytes = runtime::writeReadFlagFile(store);
    const std::vector<uint8_t> expected = Bytes{}
                                              .u32(1)
                                              .u32(4)
                                              .str("SCRIPT\\A.txt").u32(2).raw({0, 1})
                                              .str("script\\a_2.txt").u32(1).raw({1})
                                              .str("script\\b.txt").u32(3).raw({1, 0, 1})
                                              .str("script\\C.TXT").u32(0)
                                              .b;
    EXPECT_EQ(bytes, expected);

    script::ReadFlagStore back;
    uint32_t version = 0;
    ASSERT_TRUE(runtime::readReadFlagFile(bytes, back, version).complete);
    EXPECT_EQ(version, 1u);
    EXPECT_EQ(back, store);
    // Keys still match without case after a read.
    EXPECT_EQ(back.count("script\\B.TXT"), 1u);
}

// Each flag is one byte in the file and a 32-bit word in the store, brought down to 0 or 1: the 7
// comes back as 1.
TEST(ReadFlagFile, AnyNonZeroByteReadsAsRead) {
    const std::vector<uint8_t> bytes = Bytes{}.u32(1).u32(1).str("s.txt").u32(3).raw({0, 7, 1}).b;
    script::ReadFlagStore store;
    uint32_t version = 0;
    ASSERT_TRUE(runtime::readReadFlagFile(bytes, store, version).complete);
    EXPECT_EQ(store["s.txt"], (std::vector<uint32_t>{0, 1, 1}));
}

TEST(SeenPictureFile, RoundTripsInListOrder) {
    const std::vector<ScanString> names = {"bg\\room", "hero\\smile", "ev01"};
    const std::vector<uint8_t> bytes = runtime::writeSeenPictureFile(names);
    EXPECT_EQ(bytes, Bytes{}.u32(1).u32(3).str("bg\\room").str("hero\\smile").str("ev01").b);
    // The list starts with an entry of its own, so a reader that appended instead of replacing
    // would return four names.
    std::vector<ScanString> back = {"stale"};
    uint32_t version = 0;
    ASSERT_TRUE(runtime::readSeenPictureFile(bytes, back, version).complete);
    EXPECT_EQ(strings(back), strings(names));
}

// The older layouts, each with what its reader must find.
struct OldCase {
    const char* what;
    std::vector<uint8_t> bytes;
    uint32_t version;
    std::vector<std::string> globals;
    // Given in the store's order, not the file's: the version 3 file holds b.txt before A.txt, and
    // they must come out as A.txt, b.txt.
    std::vector<std::string> storeNames;
    // Versions 0 to 2 store one slot, and it is expected in both fields, even when it is 99 as in
    // the version 2 case. Only version 3 here has a second word to tell them apart.
    int32_t last, lastNot99;
    bool hasSeen;
    std::vector<std::string> seen;
    bool hasSound;
    sound::PlayerSound sound;
    std::vector<uint32_t> switches;
};

TEST(SaveDat, OlderVersionsReadAsTheirLayouts) {
    // The version 0 file is ten bytes long. Its first four are the global count and half of the
    // store's count, which read together as a word give 0.
    const OldCase cases[] = {
        {"version 0: no version word, globals, store, last slot",
         Bytes{}.u16(0).u32(0).u32(12).b, 0, {}, {}, 12, 12, false, {}, false, {}, {}},
        {"version 1: version, globals, store, last slot, seen pictures",
         Bytes{}.u32(1).u16(1).str("g").str("v").u32(1).str("main.txt").u32(2).raw({1, 0})
             .u32(3).u32(2).str("bg01").str("ev02").b,
         1, {"g=v"}, {"main.txt"}, 3, 3, true, {"bg01", "ev02"}, false, {}, {}},
        {"version 2: and the sound record and voice switches",
         Bytes{}.u32(2).u16(2).str("a").str("1").str("b").str("").u32(0).u32(99)
             .u32(1).str("ev").sound(1, 1, 0, 10, 20, 30).u32(2).u32(0).u32(1).b,
         2, {"a=1", "b="}, {}, 99, 99, true, {"ev"}, true, {true, true, false, 10, 20, 30}, {0, 1}},
        {"version 3: and the last slot other than 99",
         Bytes{}.u32(3).u16(0).u32(2).str("b.txt").u32(1).raw({1}).str("A.txt").u32(0)
             .u32(99).u32(4).u32(0).sound(0, 0, 1, 100, 0, 50).u32(0).b,
         3, {}, {"A.txt", "b.txt"}, 99, 4, true, {}, true, {false, false, true, 100, 0, 50}, {}},
    };
    for (const OldCase& c : cases) {
        SCOPED_TRACE(c.what);
        SaveDat d;
        const ReadResult r = runtime::readSaveDat(c.bytes, d);
        ASSERT_TRUE(r.complete);
        EXPECT_EQ(r.offset, c.bytes.size());
        EXPECT_EQ(d.version, c.version);
        EXPECT_EQ(globalPairs(d), c.globals);
        // Set for every old layout, also where the store is empty: it tells that the file has a
        // store, not that the store has entries.
        EXPECT_TRUE(d.hasReadFlags);
        EXPECT_EQ(storeNames(d.readFlags), c.storeNames);
        EXPECT_EQ(d.lastSavedSlot, c.last);
        EXPECT_EQ(d.lastSavedSlotNot99, c.lastNot99);
        EXPECT_EQ(d.hasSeenPictures, c.hasSeen);
        EXPECT_EQ(strings(d.seenPictures), c.seen);
        EXPECT_EQ(d.hasSound, c.hasSound);
        if (c.hasSound) {
            EXPECT_EQ(d.sound, c.sound);
        }
        EXPECT_EQ(d.voiceSwitches, c.switches);
        EXPECT_FALSE(d.hasColours);
    }
    // A lookup in other case must find main.txt. If it did not, the index operator would add an
    // empty entry and the comparison would fail.
    SaveDat v1;
    ASSERT_TRUE(runtime::readSaveDat(cases[1].bytes, v1).complete);
    EXPECT_EQ(v1.readFlags["MAIN.TXT"], (std::vector<uint32_t>{1, 0}));
}

TEST(SaveDat, MoreThan65535GlobalsWriteTheFirst65535WithAMatchingCount) {
    // The count is a 16-bit field, so 65535 is the most it can state. Of 65537 globals the last
    // two are dropped and reported through cut, and since names start at v0 the last one kept is
    // v65534.
    SaveDat d;
    for (int i = 0; i < 65537; ++i)
        d.globals.push_back({ScanString("v" + std::to_string(i)), ScanString("x")});
    size_t cut = 0;
    const std::vector<uint8_t> bytes = runtime::writeSaveDat(d, &cut);
    EXPECT_EQ(cut, 2u);
    // The count follows three 32-bit words, so it sits in bytes 12 and 13, low byte first.
    EXPECT_EQ(bytes[12] | bytes[13] << 8, 65535);
    SaveDat back;
    ASSERT_TRUE(runtime::readSaveDat(bytes, back).complete); // the rest of the file still lines up
    ASSERT_EQ(back.globals.size(), 65535u);
    EXPECT_EQ(back.globals.back().name.str(), "v65534");
    EXPECT_EQ(back.voiceSwitches.size(), 0u);
}

TEST(SaveDat, EveryTruncationEndsTheReadingAtTheCutWithWhatCameBefore) {
    const std::vector<uint8_t> full = runtime::writeSaveDat(sampleSaveDat());
    for (size_t n = 0; n < full.size(); ++n) {
        SCOPED_TRACE(n);
        const std::vector<uint8_t> cut(full.begin(), full.begin() + n);
        SaveDat d;
        const ReadResult r = runtime::readSaveDat(cut, d);
        // Even a file short of one byte must be reported as incomplete, and the offset may not lie
        // past the bytes that were there.
        ASSERT_FALSE(r.complete);
        EXPECT_LE(r.offset, n);
        // Fields before the cut are there: the slots after 12 bytes, all globals after 59.
        EXPECT_EQ(d.hasLastSlots, n >= 12);
        // The globals end at 59: 14 bytes of header and count, then 14, 18 and 13 bytes for the
        // three pairs. From there on, a cut in a later field must not lose them.
        if (n >= 59) {
            EXPECT_EQ(d.globals.size(), 3u);
        }
    }
}

// Damaged files: each must end the reading at the given offset and must not allocate
// for the absurd count or length (the sanitizer builds would catch an allocation of
// gigabytes as an out-of-memory error).
struct DamagedCase {
    const char* what;
    int file; // 0 save.dat, 1 sys01.dat, 2 sys02.dat
    std::vector<uint8_t> bytes;
    // The start of the length or count that could not be honoured, not the end of the file. For
    // the 2 GB name that is 14 bytes of header and count plus 5 each for "a" and "b", so 24.
    size_t offset;
    // Only finished items count. A global whose name was read but whose value fails is not kept,
    // so the 4 GB value case expects 0.
    size_t itemsKept; // globals (save.dat), entries (sys01), names (sys02)
};

TEST(SystemData, DamagedFilesEndTheReadingQuietlyWhereTheyBreak) {
    const DamagedCase cases[] = {
        {"empty save.dat", 0, {}, 0, 0},
        {"three bytes", 0, {4, 0, 0}, 0, 0},
        {"global name of 2 GB", 0, Bytes{}.u32(4).u32(1).u32(1).u16(2).str("a").str("b").u32(0x7FFFFFFF).u32(0).u32(0).b, 24, 1},
        {"global value of 4 GB", 0, Bytes{}.u32(4).u32(1).u32(1).u16(1).str("a").u32(0xFFFFFFFF).b, 19, 0},
        {"65535 globals in a short file", 0, Bytes{}.u32(4).u32(1).u32(1).u16(65535).str("a").str("b").b, 12, 0},
        {"old store of 4 billion entries", 0, Bytes{}.u32(2).u16(0).u32(0xFFFFFFFF).u32(0).b, 6, 0},
        {"old store entry of 4 billion flags", 0, Bytes{}.u32(3).u16(0).u32(1).str("s").u32(0xFFFFFFFF).raw({1}).b, 15, 0},
        {"old seen list of 4 billion names", 0, Bytes{}.u32(1).u16(0).u32(0).u32(5).u32(0xFFFFFFFF).b, 14, 0},
        {"sys01 of 4 billion entries", 1, Bytes{}.u32(1).u32(0xFFFFFFFF).str("a").b, 4, 0},
        {"sys01 second entry's flags past the end", 1,
         Bytes{}.u32(1).u32(2).str("a").u32(1).raw({1}).str("b").u32(100).raw({1, 1}).b, 23, 1},
        {"sys01 name of 2 GB", 1, Bytes{}.u32(1).u32(1).u32(0x80000000).u32(0).u32(0).b, 8, 0},
        {"sys01 without its count", 1, Bytes{}.u32(1).b, 4, 0},
        {"sys02 of 4 billion names", 2, Bytes{}.u32(1).u32(0xFFFFFFFF).str("bg").b, 4, 0},
        {"sys02 third name cut", 2, Bytes{}.u32(1).u32(3).str("bg").str("ev").u32(9).raw({'x'}).b, 20, 2},
    };
    for (const DamagedCase& c : cases) {
        SCOPED_TRACE(c.what);
        ReadResult r;
        size_t kept = 0;
        uint32_t version = 0;
        if (c.file == 0) {
            SaveDat d;
            r = runtime::readSaveDat(c.bytes, d);
            kept = d.globals.size();
        } else if (c.file == 1) {
            script::ReadFlagStore store;
            r = runtime::readReadFlagFile(c.bytes, store, version);
            kept = store.size();
        } else {
            std::vector<ScanString> names;
            r = runtime::readSeenPictureFile(c.bytes, names, version);
            kept = names.size();
        }
        EXPECT_FALSE(r.complete);
        EXPECT_EQ(r.offset, c.offset);
        EXPECT_EQ(kept, c.itemsKept);
    }
}

TEST(SaveDat, AbsurdVoiceSwitchCountKeepsTheSoundSettingsReadBeforeIt) {
    std::vector<uint8_t> bytes = runtime::writeSaveDat(sampleSaveDat());
    // The count word and three switch words take 4 + 12 = 16 bytes, so the count lies at 167 - 16
    // = 151, right behind the sound record. Another number of switches in the sample would move
    // it.
    const size_t countAt = bytes.size() - 16; // V, then three words
    std::memset(bytes.data() + countAt, 0xFF, 4);
    SaveDat d;
    const ReadResult r = runtime::readSaveDat(bytes, d);
    EXPECT_FALSE(r.complete);
    EXPECT_EQ(r.offset, countAt);
    EXPECT_TRUE(d.hasSound);
    EXPECT_EQ(d.sound, sampleSaveDat().sound);
    EXPECT_FALSE(d.hasVoiceSwitches);
}

// Volumes end up between 0 and 100. 250 becomes 100, while 0xFFFFFFFF becomes 0, as a negative
// number would, and 100 stays as it is. The reading still counts as complete.
TEST(SaveDat, VolumesOutOfRangeAreBroughtIntoRange) {
    const std::vector<uint8_t> bytes = Bytes{}.u32(2).u16(0).u32(0).u32(1).u32(0)
                                           .sound(0, 0, 0, 250, 0xFFFFFFFF, 100).u32(0).b;
    SaveDat d;
    ASSERT_TRUE(runtime::readSaveDat(bytes, d).complete);
    EXPECT_EQ(d.sound.musicVolume, 100);
    EXPECT_EQ(d.sound.voiceVolume, 0);
    EXPECT_EQ(d.sound.effectVolume, 100);
}

} // namespace
