// A saved game's state file as bytes: the layout of every version from 9 written here field
// by field from a record and compared with the writer, read back with the fields each
// version has, the choice record's own version, slotDateLine, and damaged files.
#include "runtime/SlotFile.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

using runtime::ReadResult;
using runtime::SlotFile;

// Builds the expected bytes without calling the writer under test, so a mistake in the writer's
// layout cannot hide in the expectation. The calls return the object itself and can be chained in
// file order.
struct Bytes {
    std::vector<uint8_t> b;
    // Low byte first, whatever the machine's own order: 0x300 becomes 00 03 00 00.
    Bytes& u32(uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back(uint8_t(v >> (8 * i)));
        return *this;
    }
    // The conversion to unsigned wraps modulo 2^32, so -1 is stored as FF FF FF FF.
    Bytes& i32(int32_t v) { return u32(uint32_t(v)); }
    // A text is its length in bytes and then the bytes, with no terminator: "bg00" takes 8 bytes
    // and an empty text takes 4. Shift-JIS characters count as the bytes they take, not as one.
    Bytes& str(std::string_view s) {
        u32(uint32_t(s.size()));
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
};

// The file of version v for the record, each field where its layout puts it.
std::vector<uint8_t> byHand(const SlotFile& s, uint32_t v) {
    Bytes o;
    o.u32(v).str(s.scriptName).u32(s.position).u32(uint32_t(s.choices.size()));
    // The leading 1 is the choice record's own version, separate from the file version. The
    // record's condition has no place in the file and is not written.
    for (const text::ChoiceRecord& c : s.choices)
        o.u32(1).str(c.href).str(c.text).i32(c.disabled).i32(c.kind).str(c.pushse).str(c.onse);
    o.u32(uint32_t(s.workVariables.size()));
    for (const runtime::GlobalValue& w : s.workVariables)
        o.str(w.name).str(w.value);
    // The block that closes the background, layer, bustup and face records. Opacity is there from
    // version 2 and the mirror flag from version 13, so leaving one out shifts whatever follows.
    auto tail = [&](int32_t x, int32_t y, int32_t zoom, int32_t zoomType, int32_t shade, int32_t opacity,
                    bool reverse) {
        o.i32(x).i32(y).i32(zoom).i32(zoomType).i32(shade);
        if (v > 1)
            o.i32(opacity);
        if (v > 12)
            o.u32(reverse ? 1 : 0);
    };
    auto picture = [&](const graphics::PictureRecord& r) {
        o.str(r.name);
        // Pictures store their position negated: x = 10 is written as -10. The subtraction is done
        // unsigned because negating INT32_MIN as a signed value would overflow; here it wraps back
        // to INT32_MIN.
        tail(int32_t(0u - uint32_t(r.x)), int32_t(0u - uint32_t(r.y)), r.zoom, r.zoomType, r.shade, r.opacity,
             r.reverse);
    };
    picture(s.scene.background);
    for (const graphics::BustupSlot& b : s.scene.bustups) {
        // The fifth of the seven texts is written empty, without a field of the record behind it.
        o.str(b.name).str(b.body).str(b.face).str(b.front).str("").str(b.mode).str(b.positionName);
        // Three zero words sit between the composed and the present flag. Bustup positions are
        // written as they are, not negated like those of pictures, and the opacity word is a fixed
        // 100.
        o.u32(b.composed ? 1 : 0).u32(0).u32(0).u32(0).u32(b.present ? 1 : 0);
        tail(b.x, b.y, b.zoom, b.zoomType, b.shade, 100, b.reverse);
    }
    for (const graphics::FaceSlot& f : s.scene.faces) {
        o.str(f.name).str(f.face).str(f.mode).str(f.positionName).u32(f.present ? 1 : 0);
        if (v > 11)
            o.i32(f.box);
        // A face record has no zoom, zoom type or opacity of its own, so the shared block gets the
        // constants 100, 0 and 100.
        tail(f.x, f.y, 100, 0, f.shade, 100, f.reverse);
    }
    // The layers come after the bustups and faces, although the background, which has the same
    // record layout, comes before them.
    for (const graphics::PictureRecord& r : s.scene.layers)
        picture(r);
    o.str(s.messageFont);
    const text::MessageWindowRecord& w = s.messageWindow;
    o.u32(w.current);
    for (const text::MessageBoxRecord& b : w.boxes) {
        o.str(b.pageText).i32(b.areaLeft).i32(b.areaTop).i32(b.areaRight).i32(b.areaBottom);
        // Versions from 10 have three link words at the very place where version 9 has a counted
        // list of old texts. A reader that picks the wrong branch loses its place for the rest of
        // the file.
        if (v >= 10) {
            o.u32(b.linksShown).u32(b.linksEnabled).u32(b.newPagePending);
        } else {
            o.u32(uint32_t(b.oldTexts.size()));
            for (const ScanString& t : b.oldTexts)
                o.str(t);
        }
        o.str(b.frameName).i32(b.left).i32(b.top).i32(b.right).i32(b.bottom);
        o.i32(b.marginLeft).i32(b.marginTop).i32(b.marginRight).i32(b.marginBottom);
        // The frame's top is stored before its left, the reverse of the left, top order used for
        // the rectangles above.
        o.i32(b.frameTop).i32(b.frameLeft).i32(b.textLayer).i32(b.frameLayer);
    }
    o.u32(uint32_t(w.history.size()));
    for (const ScanString& t : w.history)
        o.str(t);
    const sound::MusicRecord& m = s.sound.music;
    o.str(m.name).u32(m.loop ? 1 : 0).u32(m.effects);
    if (v >= 14)
        o.str(m.counts).i32(m.startSegment);
    for (const sound::EffectSlotRecord& e : s.sound.effects) {
        o.str(e.name).u32(e.flags);
        // The order in the file is not the order in which the versions added the fields. In
        // version 15 the level follows the flags directly; from 16 the counts and the start
        // segment stand between them.
        if (v >= 16)
            o.str(e.counts).i32(e.startSegment);
        if (v >= 15)
            o.i32(e.level);
        if (v >= 17)
            o.i32(e.voiceClass);
    }
    if (v >= 11)
        o.u32(s.menuMask);
    // The two reserved values and the tail words are written from the record as they are, so a
    // record read from a file can be compared with them too.
    o.str(s.discName).u32(s.reserved).u32(s.autoAdvance);
    for (uint32_t word : s.reservedTail)
        o.u32(word);
    return o.b;
}

// Every field of the record, one line each, so that a difference names the field.
std::vector<std::string> fields(const SlotFile& s) {
    std::vector<std::string> out;
    // Whatever converts to a string_view is added as text and the rest goes through to_string,
    // where a bool becomes 0 or 1.
    auto add = [&](const std::string& name, const auto& value) {
        if constexpr (std::is_convertible_v<decltype(value), std::string_view>)
            out.push_back(name + "=" + std::string(std::string_view(value)));
        else
            out.push_back(name + "=" + std::to_string(value));
    };
    add("version", s.version);
    add("script", s.scriptName);
    add("position", s.position);
    for (size_t i = 0; i < s.choices.size(); ++i) {
        const text::ChoiceRecord& c = s.choices[i];
        const std::string p = "choice" + std::to_string(i) + ".";
        add(p + "href", c.href);
        add(p + "text", c.text);
        add(p + "condition", c.condition);
        add(p + "disabled", c.disabled);
        add(p + "kind", c.kind);
        add(p + "pushse", c.pushse);
        add(p + "onse", c.onse);
    }
    for (const runtime::GlobalValue& w : s.workVariables)
        add("work." + w.name.str(), w.value);
    auto picture = [&](const std::string& p, const graphics::PictureRecord& r) {
        add(p + "name", r.name);
        add(p + "x", r.x);
        add(p + "y", r.y);
        add(p + "zoom", r.zoom);
        add(p + "zoomtype", r.zoomType);
        add(p + "shade", r.shade);
        add(p + "opacity", r.opacity);
        add(p + "reverse", r.reverse);
        // dirty and screenId are not stored in the file. They are listed all the same, so that the
        // tests can check what reading sets them to; markRead prepares the expected side for that.
        add(p + "dirty", r.dirty);
        add(p + "screenId", r.screenId);
    };
    picture("background.", s.scene.background);
    for (size_t i = 0; i < s.scene.layers.size(); ++i)
        picture("layer" + std::to_string(i) + ".", s.scene.layers[i]);
    for (size_t i = 0; i < s.scene.bustups.size(); ++i) {
        const graphics::BustupSlot& b = s.scene.bustups[i];
        const std::string p = "bustup" + std::to_string(i) + ".";
        // The first pair settles the element type of the list and the following braces are
        // converted to it. The texts are held by address, so nothing is copied before add.
        for (auto [n, t] : {std::pair{"name", &b.name}, {"body", &b.body}, {"face", &b.face}, {"front", &b.front},
                            {"mode", &b.mode}, {"position name", &b.positionName}})
            add(p + n, *t);
        // The flags are cast to int because the values in one list must share the type of the
        // first pair.
        for (auto [n, value] : {std::pair{"x", b.x}, {"y", b.y}, {"zoom", b.zoom}, {"zoomtype", b.zoomType},
                                {"shade", b.shade}, {"reverse", int(b.reverse)}, {"composed", int(b.composed)},
                                {"present", int(b.present)}, {"dirty", int(b.dirty)}, {"screenId", b.screenId}})
            add(p + n, value);
    }
    for (size_t i = 0; i < s.scene.faces.size(); ++i) {
        const graphics::FaceSlot& f = s.scene.faces[i];
        const std::string p = "face" + std::to_string(i) + ".";
        for (auto [n, t] :
             {std::pair{"name", &f.name}, {"face", &f.face}, {"mode", &f.mode}, {"position name", &f.positionName}})
            add(p + n, *t);
        for (auto [n, value] : {std::pair{"x", f.x}, {"y", f.y}, {"shade", f.shade}, {"reverse", int(f.reverse)},
                                {"box", f.box}, {"present", int(f.present)}, {"dirty", int(f.dirty)},
                                {"screenId", f.screenId}})
            add(p + n, value);
    }
    add("message font", s.messageFont);
    add("current box", s.messageWindow.current);
    for (size_t i = 0; i < s.messageWindow.boxes.size(); ++i) {
        const text::MessageBoxRecord& b = s.messageWindow.boxes[i];
        const std::string p = "box" + std::to_string(i) + ".";
        // Repeated names such as "old text" carry no index. Their order in the vector tells them
        // apart, and a missing one shows as a shorter vector.
        add(p + "page", b.pageText);
        for (const ScanString& t : b.oldTexts)
            add(p + "old text", t);
        add(p + "frame", b.frameName);
        for (auto [n, value] :
             {std::pair{"area left", b.areaLeft}, {"area top", b.areaTop}, {"area right", b.areaRight},
              {"area bottom", b.areaBottom}, {"links shown", int32_t(b.linksShown)},
              {"links enabled", int32_t(b.linksEnabled)}, {"new page", int32_t(b.newPagePending)}, {"left", b.left},
              {"top", b.top}, {"right", b.right}, {"bottom", b.bottom}, {"margin left", b.marginLeft},
              {"margin top", b.marginTop}, {"margin right", b.marginRight}, {"margin bottom", b.marginBottom},
              {"frametop", b.frameTop}, {"frameleft", b.frameLeft}, {"text layer", b.textLayer},
              {"frame layer", b.frameLayer}})
            add(p + n, value);
    }
    for (const ScanString& t : s.messageWindow.history)
        add("history", t);
    const sound::MusicRecord& m = s.sound.music;
    add("music.name", m.name);
    add("music.loop", m.loop);
    add("music.effects", m.effects);
    add("music.counts", m.counts);
    add("music.start", m.startSegment);
    for (size_t i = 0; i < s.sound.effects.size(); ++i) {
        const sound::EffectSlotRecord& e = s.sound.effects[i];
        const std::string p = "effect" + std::to_string(i) + ".";
        add(p + "name", e.name);
        add(p + "flags", e.flags);
        add(p + "counts", e.counts);
        add(p + "start", e.startSegment);
        add(p + "level", e.level);
        add(p + "class", e.voiceClass);
    }
    add("menu mask", s.menuMask);
    add("disc", s.discName);
    add("reserved", s.reserved);
    add("auto advance", s.autoAdvance);
    for (uint32_t word : s.reservedTail)
        add("reserved tail", word);
    return out;
}

// A game saved with every field away from its default (the record cannot be copied: the
// scene records own their pictures).
void fillSample(SlotFile& s, uint32_t version = 17) {
    // The version given here also decides the layout in which writeSlotFile writes the record.
    // Most values below are made from the slot index, so that two slots or two neighbouring fields
    // taken for each other give a difference.
    s.version = version;
    s.scriptName = "script\\ch02.txt";
    s.position = 1234;
    for (int i = 0; i < 3; ++i) {
        text::ChoiceRecord c;
        c.href = ScanString::format("ch0%d.txt*label%d", i, i);
        c.text = ScanString::format("\x82\xa0 choice %d", i); // Shift-JIS あ
        // Only the middle choice is disabled, so a flag that lands on the wrong choice is noticed.
        c.disabled = i == 1;
        c.kind = text::TextChoiceRecordKind;
        c.pushse = ScanString::format("push%d", i);
        c.onse = ScanString::format("on%d", i);
        s.choices.push_back(c);
    }
    // The literal is split after \x8e because a hex escape takes in as many hex digits as follow,
    // and the "1" would become part of it. The variable "empty" puts a text of length 0 at the
    // very end of the header.
    s.workVariables = {{"date", "4\x8c\x8e" "1\x93\xfa"}, {"count", "17"}, {"empty", ""}};

    graphics::StagedScene& sc = s.scene;
    auto picture = [](graphics::PictureRecord& r, int n) {
        r.name = ScanString::format("bg%02d", n);
        // Positive x and negative y, so a sign lost on either axis while the position is negated
        // and turned back would show.
        r.x = 10 + n;
        r.y = -20 - n;
        r.zoom = 150 + n;
        r.zoomType = 1 + n % 3;
        r.shade = 2 + n;
        r.opacity = 40 + n;
        r.reverse = true;
        r.dirty = false;
        r.screenId = 7;
    };
    picture(sc.background, 0);
    for (int i = 0; i < graphics::PictureLayers; ++i)
        picture(sc.layers[size_t(i)], i + 1);
    sc.layers[3].x = INT32_MIN; // the stored position is negated; this one negates to itself
    sc.layers[3].reverse = false;
    for (int i = 0; i < graphics::BustupSlots; ++i) {
        graphics::BustupSlot& b = sc.bustups[size_t(i)];
        b.name = ScanString::format("chara%d", i);
        b.body = ScanString::format("body%d", i);
        b.face = ScanString::format("smile%d", i);
        b.front = ScanString::format("front%d", i);
        b.mode = i % 2 ? "OFF" : "ON";
        b.positionName = i % 2 ? "left" : "right";
        b.x = 100 * i + 1;
        b.y = -5 * i - 3;
        b.zoom = 80 + i;
        b.zoomType = 2;
        b.shade = i + 1;
        // reverse and composed take opposite values in each slot, so an exchange of the two cannot
        // pass.
        b.reverse = i % 2 == 0;
        b.composed = i % 2 == 1;
        b.present = true;
        b.dirty = false;
        // A screen layer number and a cleared dirty flag that must not survive reading, since
        // neither is in the file.
        b.screenId = 2 + i;
    }
    for (int i = 0; i < graphics::FaceSlots; ++i) {
        graphics::FaceSlot& f = sc.faces[size_t(i)];
        f.name = ScanString::format("facechara%d", i);
        f.face = ScanString::format("angry%d", i);
        f.mode = "ON";
        f.positionName = "default";
        f.x = 7 * i + 2;
        f.y = 9 * i + 4;
        f.shade = i + 3;
        f.reverse = true;
        // Counts down from 9, unlike the slot index, and differs from the 0 expected of versions
        // without this field.
        f.box = 9 - i;
        // Slot 2 is marked absent but has all its other fields filled: they must come back as
        // well, whatever the flag says.
        f.present = i != 2;
        f.dirty = false;
        f.screenId = 60 + 10 * i;
    }
    s.messageFont = "\x82\x6c\x82\x72 \x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e"; // ＭＳ Ｐゴシック

    text::MessageWindowRecord& w = s.messageWindow;
    w.current = 3;
    for (int i = 0; i < text::MessageBoxCount; ++i) {
        text::MessageBoxRecord& b = w.boxes[size_t(i)];
        // Gives each box its own hundred. Box 0 runs from areaLeft 101 to marginBottom 112 and box
        // 1 from 201 to 212, so a wrong number in a failure names both the box and the field it
        // came from.
        const int k = 100 * (i + 1);
        b.pageText = ScanString::format("<font color=\"#FF0000\">page %d</font>\r\nnext", i);
        b.areaLeft = k + 1;
        b.areaTop = k + 2;
        b.areaRight = k + 3;
        b.areaBottom = k + 4;
        b.linksShown = 1;
        // linksEnabled and newPagePending are opposite in each box: 0 and 1 in box 0, 1 and 0 in
        // box 1.
        b.linksEnabled = i % 2;
        b.newPagePending = 1 - i % 2;
        // Old texts and link words are both filled in, though a file holds one or the other. The
        // tests clear or reset the half that the version under test does not store.
        b.oldTexts = {ScanString::format("old%d", i), "older"};
        b.frameName = ScanString::format("frame%d", i);
        b.left = k + 5;
        b.top = k + 6;
        b.right = k + 7;
        b.bottom = k + 8;
        b.marginLeft = k + 9;
        b.marginTop = k + 10;
        b.marginRight = k + 11;
        b.marginBottom = k + 12;
        b.frameTop = -k;
        b.frameLeft = -k - 1;
        b.textLayer = 61 + 10 * i;
        b.frameLayer = 59 + 10 * i;
    }
    w.history = {"first text", "\x82\xa2 second", "third"};

    s.sound.music = {"bgm\\theme", false, 0x300, "2,3", 4};
    for (int i = 0; i < sound::EffectSlotCount; ++i) {
        sound::EffectSlotRecord& e = s.sound.effects[size_t(i)];
        e.name = ScanString::format("se%d", i);
        // The two named flags are joined with a number in the higher bits that grows with the
        // slot: 0x100 for slot 0, 0x200 for slot 1.
        e.flags = sound::play::Loop | sound::play::SignalEffect | 0x100u * uint32_t(i + 1);
        e.counts = ScanString::format("%d,1", i + 1);
        e.startSegment = i + 1;
        e.level = 20 + 10 * i;
        // Starts at -1, so a negative number is written and read back too.
        e.voiceClass = i - 1;
    }
    s.menuMask = 0x2A5;
    s.discName = "DISC2";
    s.autoAdvance = 1;
}

// What reading gives back of a record: no screen layers, everything dirty.
void markRead(SlotFile& s) {
    // Generic, because pictures, bustups and faces are separate types that merely share these two
    // members.
    auto reset = [](auto& r) {
        r.screenId = -1;
        r.dirty = true;
    };
    reset(s.scene.background);
    for (auto& r : s.scene.layers)
        reset(r);
    for (auto& r : s.scene.bustups)
        reset(r);
    for (auto& r : s.scene.faces)
        reset(r);
}

// Version 17 has no old text lists.
void dropOldTexts(SlotFile& s) {
    for (text::MessageBoxRecord& b : s.messageWindow.boxes)
        b.oldTexts.clear();
}

TEST(SlotFile, Version17RoundTripsEveryFieldInItsLayout) {
    SlotFile in;
    // No version is passed, so the sample takes the default of 17.
    fillSample(in);
    dropOldTexts(in);
    const std::vector<uint8_t> bytes = runtime::writeSlotFile(in);
    // Layout is checked here and reading below. A round trip alone would pass if writer and reader
    // made the same mistake.
    EXPECT_EQ(bytes, byHand(in, 17));

    SlotFile out;
    out.choices.resize(1); // a reused record is cleared first
    out.workVariables = {{"stale", "x"}};
    const ReadResult r = runtime::readSlotFile(bytes, out);
    ASSERT_TRUE(r.complete);
    // The offset must be the end of the file: a reader that left bytes over would have missed a
    // field.
    EXPECT_EQ(r.offset, bytes.size());
    // Taken before markRead changes the record, so the check below can prove that the sample did
    // not already look like a record just read. Without it, a reader that sets neither member
    // could go unnoticed.
    const std::vector<std::string> written = fields(in);
    markRead(in);
    EXPECT_EQ(fields(out), fields(in));
    EXPECT_NE(fields(in), written); // the screen ids and dirty flags did change
    EXPECT_EQ(out.scene.layers[3].x, INT32_MIN);

    SlotFile header;
    const ReadResult h = runtime::readSlotHeader(bytes, header);
    ASSERT_TRUE(h.complete);
    EXPECT_EQ(header.choices, in.choices);
    ASSERT_EQ(header.workVariables.size(), 3u);
    EXPECT_EQ(header.workVariables[1].value.str(), "17");
    // The header ends with the work variables: the background's name comes next.
    EXPECT_EQ(h.offset + 4, std::string(bytes.begin(), bytes.end()).find("bg00"));
}

// Each older version: what it stores, and the defaults of what it does not.
struct VersionCase {
    uint32_t version;
    bool oldTexts;      // the boxes' old text lists (up to 9), else their three link words
    bool faceBox;       // a face's message box number
    bool reverse;       // the mirror flag of every scene record
    bool menuMask;
    bool musicCounts;   // the music's repeat counts and start segment
    bool effectLevel;
    bool effectCounts;  // an effect slot's repeat counts and start segment
    bool voiceClass;
};

TEST(SlotFile, EachVersionFrom9ReadsTheFieldsItHasAndDefaultsTheRest) {
    // The columns follow the members of VersionCase. From row to row one thing changes: 10 drops
    // the old texts, 11 brings the menu mask, 12 the face's box, 13 the mirror flag, 14 the music
    // counts, 15 the effect level, 16 the effect counts and 17 the voice class.
    const VersionCase cases[] = {
        {9, true, false, false, false, false, false, false, false},
        {10, false, false, false, false, false, false, false, false},
        {11, false, false, false, true, false, false, false, false},
        {12, false, true, false, true, false, false, false, false},
        {13, false, true, true, true, false, false, false, false},
        {14, false, true, true, true, true, false, false, false},
        {15, false, true, true, true, true, true, false, false},
        {16, false, true, true, true, true, true, true, false},
        {17, false, true, true, true, true, true, true, true},
    };
    for (const VersionCase& c : cases) {
        SCOPED_TRACE(c.version);
        SlotFile in;
        fillSample(in, c.version);
        const std::vector<uint8_t> file = byHand(in, c.version);
        // The writer must follow the version held in the record, old layouts included, and not
        // just the newest one.
        EXPECT_EQ(runtime::writeSlotFile(in), file);

        SlotFile expected;
        // The expected record is filled afresh because a SlotFile cannot be copied. It is then cut
        // down to what the version stores.
        fillSample(expected, c.version);
        markRead(expected);
        // A default record supplies the values expected for fields missing from the file, so this
        // part does not repeat the defaults as numbers.
        const text::MessageBoxRecord plain;
        for (text::MessageBoxRecord& b : expected.messageWindow.boxes) {
            if (!c.oldTexts)
                b.oldTexts.clear();
            else {
                // Version 9 keeps the old texts and has no link words, so all three fall back to
                // their defaults.
                b.linksShown = plain.linksShown;
                b.linksEnabled = plain.linksEnabled;
                b.newPagePending = plain.newPagePending;
            }
        }
        for (graphics::FaceSlot& f : expected.scene.faces) {
            if (!c.faceBox)
                f.box = 0;
            if (!c.reverse)
                f.reverse = false;
        }
        if (!c.reverse) {
            expected.scene.background.reverse = false;
            for (auto& r : expected.scene.layers)
                r.reverse = false;
            for (auto& b : expected.scene.bustups)
                b.reverse = false;
        }
        if (!c.menuMask)
            expected.menuMask = 0;
        if (!c.musicCounts) {
            expected.sound.music.counts.clear();
            expected.sound.music.startSegment = 0;
        }
        const sound::EffectSlotRecord plainSlot;
        for (sound::EffectSlotRecord& e : expected.sound.effects) {
            if (!c.effectLevel)
                e.level = plainSlot.level;
            if (!c.effectCounts) {
                e.counts.clear();
                e.startSegment = plainSlot.startSegment;
            }
            if (!c.voiceClass)
                e.voiceClass = plainSlot.voiceClass;
        }

        SlotFile out;
        const ReadResult r = runtime::readSlotFile(file, out);
        ASSERT_TRUE(r.complete);
        EXPECT_EQ(r.offset, file.size());
        EXPECT_EQ(fields(out), fields(expected));
    }
}

TEST(SlotFile, VersionsBelow9AreNotRead) {
    // 8 is the highest version that is refused. The test above starts at 9 and so covers the other
    // side of the border.
    for (uint32_t version : {0u, 1u, 4u, 5u, 8u}) {
        SCOPED_TRACE(version);
        SlotFile in;
        fillSample(in, version);
        const std::vector<uint8_t> file = runtime::writeSlotFile(in);
        SlotFile out;
        const ReadResult r = runtime::readSlotFile(file, out);
        EXPECT_FALSE(r.complete);
        // Reading gives up right after the version word, which is kept in the record so that a
        // caller can tell what it met.
        EXPECT_EQ(r.offset, 4u);
        EXPECT_EQ(out.version, version);
        EXPECT_TRUE(out.scriptName.empty());
        EXPECT_FALSE(runtime::readSlotHeader(file, out).complete);
        EXPECT_TRUE(runtime::slotDateLine(file).empty());
    }
    // An empty file has not even a version word, so the offset stays at 0 instead of 4.
    SlotFile out;
    EXPECT_EQ(runtime::readSlotFile({}, out).offset, 0u);
}

TEST(SlotFile, AChoiceRecordOfAnotherRecordVersionIsNotReadFurther) {
    // Two choices: the first carries record version 2 and nothing else of it is read, the
    // second is an ordinary record that follows its version word.
    for (uint32_t recordVersion : {0u, 2u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(recordVersion);
        SlotFile tail;
        fillSample(tail);
        dropOldTexts(tail);
        tail.choices.clear();
        tail.workVariables = {{"date", "Monday"}};
        // A file without choices serves as the frame: the two records made by hand are pushed in
        // right behind its count.
        const std::vector<uint8_t> rest = byHand(tail, 17);
        // Version, length of the script name, the name, position and choice count. With the 15
        // characters of the sample's name that is 4 + 4 + 15 + 4 + 4 = 31, so the count itself
        // starts at 27.
        const size_t afterChoices = 4 + 4 + tail.scriptName.size() + 4 + 4;
        Bytes file;
        file.b.assign(rest.begin(), rest.begin() + std::ptrdiff_t(afterChoices));
        // Changing the low byte is enough, since the count was 0 and its other three bytes stay 0.
        file.b[afterChoices - 4] = 2; // the choice count
        file.u32(recordVersion);
        // The version word of an ordinary record, then href, text, disabled, kind and the two
        // sound texts. It follows the foreign version word at once, so a reader that skipped more
        // than this word would misread it.
        file.u32(1).str("b.txt").str("second").u32(1).u32(0xFFFF).str("p").str("o");
        file.b.insert(file.b.end(), rest.begin() + std::ptrdiff_t(afterChoices), rest.end());

        SlotFile out;
        const ReadResult r = runtime::readSlotFile(file.b, out);
        ASSERT_TRUE(r.complete);
        ASSERT_EQ(out.choices.size(), 2u);
        // The refused record still takes its place in the list, as a default one, so the second
        // choice keeps index 1.
        EXPECT_EQ(out.choices[0], text::ChoiceRecord{});
        // The empty third value is the condition, which the file does not hold.
        const text::ChoiceRecord second{"b.txt", "second", "", 1, 0xFFFF, "p", "o"};
        EXPECT_EQ(out.choices[1], second);
        ASSERT_EQ(out.workVariables.size(), 1u);
        EXPECT_EQ(out.discName.str(), "DISC2");
        EXPECT_EQ(runtime::slotDateLine(file.b).str(), "Monday");
    }
}

TEST(SlotFile, DateLineIsTheWorkVariableDateInAnyCase) {
    // The name must match as a whole, so "dates" and "update" do not count. Case does not matter,
    // and of two matches the first in the file wins.
    struct Case {
        std::vector<runtime::GlobalValue> work;
        const char* line;
    } cases[] = {
        {{{"day", "1"}, {"date", "\x82\xa0 spring"}}, "\x82\xa0 spring"},
        {{{"DATE", "upper"}}, "upper"},
        {{{"Date", "first"}, {"date", "second"}}, "first"},
        {{{"dates", "no"}, {"update", "no"}}, ""},
        {{}, ""},
    };
    for (const Case& c : cases) {
        SlotFile s;
        fillSample(s);
        s.workVariables = c.work;
        EXPECT_EQ(runtime::slotDateLine(runtime::writeSlotFile(s)).str(), c.line);
    }
    // The date line needs only the header: a file cut after the work variables still has it.
    SlotFile s;
    fillSample(s);
    std::vector<uint8_t> bytes = runtime::writeSlotFile(s);
    SlotFile header;
    const size_t end = runtime::readSlotHeader(bytes, header).offset;
    bytes.resize(end);
    EXPECT_EQ(runtime::slotDateLine(bytes).str(), "4\x8c\x8e" "1\x93\xfa");
    // One byte less cuts into the length word of the empty last variable. The date itself is still
    // complete in the file, but a header that is not complete gives no line.
    bytes.resize(end - 1);
    EXPECT_EQ(runtime::slotDateLine(bytes).str(), "");
}

TEST(SlotFile, EveryTruncationIsDamagedAndStopsInsideTheFile) {
    // The two ends of the supported range: 9 is the layout with the old text lists, 17 the one
    // with all later fields.
    for (uint32_t version : {9u, 17u}) {
        SlotFile in;
        fillSample(in, version);
        const std::vector<uint8_t> full = runtime::writeSlotFile(in);
        SlotFile header;
        const size_t headerEnd = runtime::readSlotHeader(full, header).offset;
        // n is the number of bytes kept, from none up to all but one. ASSERT is used inside so
        // that the first bad length ends the test instead of thousands of them being reported.
        for (size_t n = 0; n < full.size(); ++n) {
            SCOPED_TRACE(testing::Message() << "version " << version << " cut at " << n);
            const std::vector<uint8_t> cut(full.begin(), full.begin() + std::ptrdiff_t(n));
            SlotFile out;
            const ReadResult r = runtime::readSlotFile(cut, out);
            ASSERT_FALSE(r.complete);
            // The offset may reach the cut but must not pass it, which would mean that bytes
            // beyond the end were counted as read.
            ASSERT_LE(r.offset, n);
            // The header alone can be read from the very length at which it ends, even though the
            // whole file is still damaged there.
            ASSERT_EQ(runtime::readSlotHeader(cut, out).complete, n >= headerEnd);
        }
    }
}

// Damaged files: where reading must stop, and that nothing is allocated for the absurd
// count or length (the strings read hold no more than the file, give or take the 64-byte
// step their capacity grows in).
struct DamagedCase {
    const char* what;
    std::vector<uint8_t> bytes;
    size_t offset; // where reading fails
    bool exact;    // else somewhere after offset: texts read as what the count claims
    int work;      // work variables and history texts kept (-1: not checked); a text
    int history;   // that did not fit is not kept
};

// Takes the bytes by value, so the good file stays as it is for the next case. The value is
// written low byte first over four bytes that are already there, and the length of the file does
// not change.
std::vector<uint8_t> patched(std::vector<uint8_t> bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = uint8_t(value >> (8 * i));
    return bytes;
}

// Answers the first match, so the text looked for must not occur earlier in the sample.
size_t find(const std::vector<uint8_t>& bytes, std::string_view text) {
    const std::string all(bytes.begin(), bytes.end());
    const size_t at = all.find(text);
    EXPECT_NE(at, std::string::npos) << text;
    return at;
}

TEST(SlotFile, DamagedFilesAreNotCompleteAndSayWhereTheyBreak) {
    SlotFile in;
    fillSample(in);
    const std::vector<uint8_t> good = runtime::writeSlotFile(in);
    SlotFile v9;
    fillSample(v9, 9);
    const std::vector<uint8_t> good9 = runtime::writeSlotFile(v9);
    const size_t script = 4;
    // The choice count lies behind the version, the length of the script name, the name and the
    // position: 4 + 4 + 15 + 4 = 27.
    const size_t choices = 8 + in.scriptName.size() + 4;
    // Going back 8 bytes from the first text of a list passes its length word and reaches the
    // list's count. For a single text, as with the page and the music name, 4 bytes lead to its
    // length.
    const size_t work = find(good, "date") - 8;
    const size_t page = find(good, "<font") - 4;
    const size_t history = find(good, "first text") - 8;
    const size_t music = find(good, "bgm\\theme") - 4;
    const size_t oldTexts = find(good9, "old0") - 8;
    // A length or count that cannot be right is reported at its own position, before what it
    // announces. In the value case, work + 8 + 4 passes the count, the name's length and the name
    // "date". In the history case the music name and the zero loop word, read as an empty text,
    // are added to the three real ones, which gives 5.
    const DamagedCase cases[] = {
        {"script name of 2 GB", patched(good, script, 0x7FFFFFFF), script, true, 0, 0},
        {"script name of 4 GB", patched(good, script, 0xFFFFFFFF), script, true, 0, 0},
        {"six choices", patched(good, choices, 6), choices, true, 0, 0},
        {"4 billion choices", patched(good, choices, 0xFFFFFFFF), choices, true, 0, 0},
        {"4 billion work variables", patched(good, work, 0xFFFFFFFF), work, true, 0, 0},
        {"work variable value of 2 GB", patched(good, work + 8 + 4, 0x80000000), work + 8 + 4, true, 0, 0},
        {"page text of 2 GB", patched(good, page, 0x7FFFFFFF), page, true, 3, 0},
        // The three texts, then the music name and the loop word read as texts, the effect
        // flags 0x300 as a length.
        {"4 billion history texts", patched(good, history, 0xFFFFFFFF), music + 4 + 9 + 4, true, 3, 5},
        {"music name of 2 GB", patched(good, music, 0x7FFFFFFF), music, true, 3, 3},
        {"4 billion old texts", patched(good9, oldTexts, 0xFFFFFFFF), oldTexts, false, 3, -1},
        {"one byte of the last word missing", std::vector<uint8_t>(good.begin(), good.end() - 1), good.size() - 4,
         true, 3, 3},
    };
    for (const DamagedCase& c : cases) {
        SCOPED_TRACE(c.what);
        SlotFile out;
        const ReadResult r = runtime::readSlotFile(c.bytes, out);
        EXPECT_FALSE(r.complete);
        // Version 9 with its inflated list runs on through later fields read as texts, so no exact
        // place is given, just that it lies behind the count and within the file.
        if (c.exact) {
            EXPECT_EQ(r.offset, c.offset);
        } else {
            EXPECT_GT(r.offset, c.offset);
            EXPECT_LE(r.offset, c.bytes.size());
        }
        EXPECT_LE(out.scriptName.str().capacity(), c.bytes.size() + 64);
        // A count of six is refused at the count word, so no more than five records may be
        // created, not even for the count of 4 billion.
        EXPECT_LE(out.choices.size(), 5u);
        for (const runtime::GlobalValue& w : out.workVariables)
            EXPECT_LE(w.value.str().capacity(), c.bytes.size() + 64);
        EXPECT_LE(out.messageWindow.boxes[0].pageText.str().capacity(), c.bytes.size() + 64);
        // A text needs at least the 4 bytes of its length, so a file of n bytes cannot yield more
        // than n / 4 of them, whatever its count says.
        EXPECT_LE(out.messageWindow.history.size(), c.bytes.size() / 4);
        EXPECT_LE(out.sound.music.name.str().capacity(), c.bytes.size() + 64);
        // What was read before the damage is kept: 3 work variables when the break comes after the
        // header, 0 when it comes at or before the first one.
        EXPECT_EQ(int(out.workVariables.size()), c.work);
        if (c.history >= 0) {
            EXPECT_EQ(int(out.messageWindow.history.size()), c.history);
        }
    }
}

} // namespace
