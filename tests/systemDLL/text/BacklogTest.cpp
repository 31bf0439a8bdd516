// The backlog: how a piece of message text becomes entries, the bound on their number,
// the piece skipped after a load, and where the page-start walk finds a page's beginning.
#include "text/Backlog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Entries = std::vector<std::string>;

Entries entriesOf(const text::Backlog& backlog) {
    Entries out;
    for (const ScanString& e : backlog.entries())
        out.push_back(e.str());
    return out;
}

// Fills a backlog through restore, which takes entries as they are. The page walk can so be tested
// on entries that recordText would have cut, such as "x\r\ry".
text::Backlog backlogOf(const Entries& entries) {
    text::Backlog b;
    std::vector<ScanString> list;
    for (const std::string& e : entries)
        list.emplace_back(e);
    b.restore(std::move(list));
    return b;
}

} // namespace

TEST(Backlog, RecordTextCutsAPieceAtPageEndsAndKeyWaits) {
    struct Case {
        const char* what;
        std::vector<std::string> pieces;
        Entries entries;
    };
    const Case cases[] = {
        {"plain text is one entry", {"abc"}, {"abc"}},
        {"CR CR: the text before, a separator, the rest", {"abc\r\rdef"}, {"abc", "\r\r", "def"}},
        {"a page end alone is only a separator", {"\r\r"}, {"\r\r"}},
        {"a single CR stays in the text", {"a\rb\r"}, {"a\rb\r"}},
        {"a third CR begins the next entry", {"x\r\r\ry"}, {"x", "\r\r", "\ry"}},
        {"the K tag ends an entry", {"a<K>b"}, {"a<K>", "b"}},
        {"k in either case", {"a<k>"}, {"a<k>"}},
        {"the K tag alone", {"<K>"}, {"<K>"}},
        {"a key wait before a page end", {"a<K>\r\rb"}, {"a<K>", "\r\r", "b"}},
        {"other tags stay in the text", {"a<B>b</B><KEY>c<K x>"}, {"a<B>b</B><KEY>c<K x>"}},
        {"unmatched and cut-off tags stay in the text",
         {"<", "a<", "<K", "<K\r"},
         {"<", "a<", "<K", "<K\r"}},
        {"an empty piece adds nothing", {"", "a"}, {"a"}},
        {"each piece is recorded on its own", {"A\r\r", "B", "\r\r"}, {"A", "\r\r", "B", "\r\r"}},
        {"double-byte text is cut only at its own CRs",
         {"\x82\xa0\x82\xa2\r\r\x82\xa4"},
         {"\x82\xa0\x82\xa2", "\r\r", "\x82\xa4"}},
    };
    // Each case has its own backlog, and its pieces go in one call at a time, so a cut can come
    // only from within a piece.
    for (const Case& c : cases) {
        text::Backlog b;
        for (const std::string& piece : c.pieces)
            b.recordText(piece);
        EXPECT_EQ(entriesOf(b), c.entries) << c.what;
    }
}

TEST(Backlog, KeepsTheNewest300Entries) {
    struct Case {
        const char* what;
        const char* suffix; // what each of the 400 pieces ends with
        std::string first;  // the oldest entry kept
        std::string last;
    };
    // One entry a piece makes 400, of which the first 100 go and p100 is the oldest left. Two a
    // piece make 800: 500 go, which is 250 whole pieces, so p250 is the oldest and a separator the
    // newest.
    const Case cases[] = {
        {"400 short pieces", "", "p100", "p399"},
        // Two entries a piece: still no more than 300, the newest ones.
        {"400 pieces that end a page", "\r\r", "p250", "\r\r"},
    };
    for (const Case& c : cases) {
        text::Backlog b;
        for (int i = 0; i < 400; ++i)
            b.recordText("p" + std::to_string(i) + c.suffix);
        ASSERT_EQ(b.size(), text::Backlog::MaxEntries) << c.what;
        EXPECT_EQ(b.entries().front(), c.first) << c.what;
        EXPECT_EQ(b.entries().back(), c.last) << c.what;
    }
    // The bound holds for restored entries too, not only for recorded ones.
    text::Backlog restored = backlogOf(Entries(350, "x"));
    EXPECT_EQ(restored.size(), text::Backlog::MaxEntries);
}

TEST(Backlog, TheSkipNextFlagSkipsOnePieceAndClearBacklogEmptiesIt) {
    text::Backlog b;
    b.recordText("before the save\r\r");
    // A game is loaded: the line that was on screen runs again and is recorded already.
    b.setSkipNext(true);
    b.recordText("the line on screen");
    // The flag lasts for one piece: skipping it resets the flag, so the next line is recorded
    // again.
    EXPECT_FALSE(b.skipNext());
    b.recordText("the next line");
    EXPECT_EQ(entriesOf(b), (Entries{"before the save", "\r\r", "the next line"}));
    b.clearBacklog();
    EXPECT_EQ(b.size(), 0u);
    EXPECT_EQ(b.pageStart(b.size()), 0u);
    EXPECT_TRUE(b.pageText(0, 0).empty());
}

TEST(Backlog, ThePageStartWalk) {
    struct Case {
        const char* what;
        Entries entries;
        size_t end;
        size_t start;
    };
    const std::string sep = "\r\r";
    // The end is exclusive, and the walk goes backwards from the entry before it. The first
    // separator or key wait met is passed, the next separator stops the walk. For A sep B sep from
    // 4, entry 3 is passed and entry 1 stops it, giving 2; without the last separator, entry 1 is
    // the one passed and the walk reaches 0. A lone CR stops the walk too, unless it is the first
    // entry examined.
    const Case cases[] = {
        {"A sep B sep, from the end: page B", {"A", sep, "B", sep}, 4, 2},
        {"A sep B sep, above page B: page A", {"A", sep, "B", sep}, 2, 0},
        {"A sep B (B in progress): A and B", {"A", sep, "B"}, 3, 0},
        {"an empty backlog", {}, 0, 0},
        {"nothing stops the walk", {"A", "B", "C"}, 3, 0},
        {"an end past the backlog is its end", {"A", sep, "B", sep}, 9, 2},
        {"three pages, the middle one", {"A", sep, "B", sep, "C", sep}, 4, 2},
        {"key waits alone never start a page", {"A", "<K>", "B", "<k>"}, 4, 0},
        {"a key wait counts as a passed break", {"A", sep, "B<K>", "C"}, 4, 2},
        {"a key wait before the newest separator", {"A<K>", sep, "B<K>"}, 3, 2},
        {"a lone CR with text after it starts the page after it", {"A", "\r", "B"}, 3, 2},
        {"a lone CR examined first does not", {"A", "\r"}, 2, 0},
        {"a CR that is not alone does not", {"A", "\rB", "C"}, 3, 0},
        {"only the first CR or < of an entry counts", {"A", sep, "x<B>y\r\rz", "C"}, 4, 0},
        {"an entry whose first CR is a pair is a separator", {"A", "x\r\ry", "B", sep}, 4, 2},
    };
    for (const Case& c : cases) {
        const text::Backlog b = backlogOf(c.entries);
        EXPECT_EQ(b.pageStart(c.end), c.start) << c.what;
    }
    const text::Backlog b = backlogOf({"A", sep, "B", sep});
    // The range is half open: entries 2 and 3 are joined, separator included.
    EXPECT_EQ(b.pageText(2, 4), "B\r\r");
    EXPECT_EQ(b.pageText(0, 2), "A\r\r");
}

TEST(Backlog, TextFullOfUnmatchedTagsAndCRsIsKeptWhole) {
    std::string piece;
    // The literal has 12 characters, so index 12 is its terminating null: the piece also carries
    // zero bytes, which must survive the cutting.
    for (int i = 0; i < 500; ++i)
        piece += "<\r<K\r\r<<k>\r>"[i % 13];
    text::Backlog b;
    b.recordText(piece);
    // Each round of 13 characters gives about three entries, well over 100 for 500 characters but
    // far from 300. The pattern must stay below the bound, or the oldest text would be dropped and
    // the comparison below would fail.
    ASSERT_LE(b.size(), text::Backlog::MaxEntries);
    // Cutting loses nothing: the entries joined give the piece back.
    EXPECT_EQ(b.pageText(0, b.size()), piece);
    // Every end is tried, 0 included: the walk may not return a start behind the end it was given.
    for (size_t end = 0; end <= b.size(); ++end)
        EXPECT_LE(b.pageStart(end), end);
}
