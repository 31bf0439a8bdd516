// The ten boxes of TEXTBOX.INI on their layers, text arriving in the current box, the
// styles, the wait cursors and their ticker, the term box, the skip indicator, and the
// saved form of the whole window.
#include "TextTestSupport.h"

#include "base/IniFile.h"
#include "resource/ResourceStream.h"
#include "text/MessageWindow.h"

#include <fstream>

using namespace texttest;
using text::MessageWindow;
using text::Reveal;

namespace {

// TEXTBOX.INI of two boxes: box 0 with a blank frame of its own size, box 3 with a frame
// picture of 200 x 50 that is not there and a blank frame size.
const char* kTextBoxIni = "[BOX0]\r\nBoxLeft=20\r\nBoxtop=400\r\nBoxWidth=760\r\nBoxHeight=180\r\n"
                          "MarginLeft=30\r\nMarginTop=10\r\nMarginRight=40\r\nMarginBottom=20\r\n"
                          "[BOX3]\r\nBoxLeft=100\r\nBoxtop=50\r\nBoxWidth=300\r\nBoxHeight=100\r\n"
                          "frameleft=200\r\nframetop=50\r\nframename=data\\none.png\r\n"
                          "transparency=80\r\n";

class Window : public TextFixture {
protected:
    void SetUp() override {
        TextFixture::SetUp();
        window = std::make_unique<MessageWindow>(host);
    }
    // The window was built on the host, so it goes first, while everything the base fixture set up
    // still stands.
    void TearDown() override {
        window.reset();
        TextFixture::TearDown();
    }
    void writeFile(const std::string& name, std::string_view bytes) {
        std::filesystem::create_directories((folder() / name).parent_path());
        std::ofstream(folder() / name, std::ios::binary) << bytes;
    }
    // A strip picture of the frames, 16 x 16 each, written as a PNG.
    void writeStrip(const std::string& engineName, int32_t frames) {
        // The width carries the frame count: four frames give a picture of 64 x 16, the width the
        // cursor test reads back. A failed ASSERT in here returns from this helper alone, and the
        // calling test runs on.
        graphics::MaskedPicture p;
        ASSERT_TRUE(p.create(16 * frames, 16, 24));
        p.fill(0x2080FF);
        ASSERT_TRUE(resource::image::writePicture(p, engineName, resource::image::WriteFormat::Png));
    }
    // Settings go in before the layouts. A test passes another INI text or other blink settings
    // here instead of changing the fixture; the term box is always laid out for 800 x 600.
    void layOut(const char* textBoxIni = kTextBoxIni, text::MessageSettings settings = {}) {
        window->configure(settings);
        IniFile ini(textBoxIni);
        window->setLayouts(text::readTextBoxLayouts(ini),
                           text::readTermBoxLayout(ini, false, 800, 600));
    }

    RecordingHost host;
    std::unique_ptr<MessageWindow> window;
};

TEST_F(Window, BoxesComeFromTextBoxIniOnTheirLayers) {
    layOut();
    struct Case {
        int box;
        platform::Rect frame; // position and size of the frame picture
        int32_t opacity;
        platform::Rect text; // position of the text picture and its size
    };
    // Box 0's text starts at 20 + 30 = 50 and 400 + 10 = 410. Its width is 760 - 30 - 40 = 690
    // plus 32 extra pixels in the picture, its height 180 - 10 - 20 = 150. Box 3 names a frame
    // picture, so its blank frame takes the 200 x 50 of that entry while the text keeps the box's
    // own 300 x 100. A box without a size gets no 32 extra pixels either.
    const Case cases[] = {
        {0, {20, 400, 20 + 760, 400 + 180}, 50, {50, 410, 50 + 690 + 32, 410 + 150}},
        {3, {100, 50, 100 + 200, 50 + 50}, 80, {100, 50, 100 + 300 + 32, 50 + 100}},
        {5, {0, 0, 0, 0}, 50, {0, 0, 0, 0}}, // not in the file: no size
    };
    for (const Case& c : cases) {
        // Frames sit on layer 59 + 10 * box and texts on 61 + 10 * box, so box 3 has 89 and 91.
        // at() throws for a layer that was not made, so box 5 must own both layers although it has
        // no size.
        const Layer& frame = host.layers.at(59 + 10 * c.box);
        const Layer& text = host.layers.at(61 + 10 * c.box);
        EXPECT_EQ((platform::Rect{frame.left, frame.top, frame.left + frame.picture->width(),
                                  frame.top + frame.picture->height()}),
                  c.frame)
            << c.box;
        EXPECT_EQ(frame.opacity, c.opacity) << c.box;
        EXPECT_EQ(frame.key, graphics::ColourKey::none());
        EXPECT_EQ((platform::Rect{text.left, text.top, text.left + text.picture->width(),
                                  text.top + text.picture->height()}),
                  c.text)
            << c.box;
        EXPECT_EQ(text.key, graphics::ColourKey::topLeft());
        // Laying out makes the layers but shows none of them; a box appears with its first text or
        // through showBox().
        EXPECT_FALSE(frame.visible || text.visible);
    }
    const Layer& blank = host.layers.at(59);
    EXPECT_EQ(blank.picture->bits(), 8);
    EXPECT_EQ(blank.picture->pixelValue(5, 5), 0u); // black
    // The term box covers the screen; the system text line sits in its place.
    EXPECT_EQ(host.layers.at(390).picture->width(), 800);
    EXPECT_EQ(host.layers.at(391).left, 4);
    EXPECT_EQ(host.layers.at(900).left, 330);
    // The system line's text picture has the same 32 extra pixels as the boxes: 180 in all.
    EXPECT_EQ(host.layers.at(901).picture->width(), 160 - 12 + 32);

    // Box 0 names no transparency and stood at 50 so far. The player setting is changed after the
    // layout, and reset() alone has to bring the frame to 100, without another layOut().
    playerSettings().BackgroundTrans = 0;
    window->reset();
    EXPECT_EQ(host.layers.at(59).opacity, 100);
}

// Three arrivals build one line: a tag comes as a piece of its own, changes the font for what
// follows and takes no place among the laid-out characters, yet stays in the page text.
TEST_F(Window, TextArrivalRecordsShowsTheBoxWithItsFaceAndLaysOut) {
    layOut();
    window->arrive(cp("こんにちは"));
    window->arrive(cp("<B>"));
    window->arrive(cp("世界"));
    // The host receives the pieces as they arrived, tags included and not joined.
    EXPECT_EQ(host.recorded, (std::vector<std::string>{cp("こんにちは"), cp("<B>"), cp("世界")}));
    EXPECT_EQ(host.count("faces 0"), 1);
    EXPECT_EQ(host.count("wipe"), 1); // only when the box appeared
    EXPECT_TRUE(host.layers.at(59).visible && host.layers.at(61).visible);
    EXPECT_EQ(lines(window->currentBox().text()), (std::vector<std::string>{"こんにちは世界"}));
    EXPECT_TRUE(window->currentBox().text().font().bold());
    EXPECT_EQ(window->currentBox().text().pageText(), cp("こんにちは<B>世界"));
}

// While skipping without drawing, the text still has to reach the record, but the box is neither
// shown nor laid out.
TEST_F(Window, SkippingWithoutDrawingOnlyRecords) {
    layOut();
    host.skipWithoutDrawing = true;
    window->arrive(cp("飛ばす"));
    EXPECT_EQ(host.recorded.size(), 1u);
    EXPECT_FALSE(window->currentShown());
    EXPECT_TRUE(window->currentBox().text().placed().empty());
}

TEST_F(Window, AMissingTextBoxIniLeavesBoxesOfNoSize) {
    layOut("");
    window->arrive(cp("一二三"));
    EXPECT_TRUE(host.layers.at(61).picture->empty());
    // A box without room must not be taken for a full page, which would stop the game for a click.
    EXPECT_EQ(host.count("wait"), 0);
}

TEST_F(Window, ANewStyleHidesAndClearsTheBoxes) {
    layOut();
    window->arrive(cp("一"));
    // Drops the wipe of the arrival, so that the counts below start from the style change.
    host.log.clear();
    window->selectBox(0); // the current one: nothing
    EXPECT_TRUE(host.log.empty());
    // Leaving box 0 hides it, empties its text and wipes once, because it was visible. Box 3 is
    // never shown here, so the next change has nothing to hide and the count stays at one.
    window->selectBox(3);
    EXPECT_EQ(window->current(), 3);
    EXPECT_FALSE(window->box(0).visible());
    EXPECT_TRUE(window->box(0).text().placed().empty());
    EXPECT_EQ(host.count("wipe 16"), 1);
    window->selectBox(5); // nothing was visible: no wipe
    EXPECT_EQ(host.count("wipe"), 1);
    // Boxes run from 0 to 9; a number outside that range is ignored and box 5 stays current.
    window->selectBox(12);
    EXPECT_EQ(window->current(), 5);
}

TEST_F(Window, TheSceneHidesAndShowsBoxes) {
    layOut();
    window->showBox(0, Reveal::Later);
    window->showBox(3, Reveal::Later);
    // The number names the box to spare, and the result tells whether something was hidden. The
    // second call finds box 3 alone on screen, returns false and therefore makes no wipe, even
    // with Reveal::Wipe.
    EXPECT_TRUE(window->hideVisibleBoxes(3, Reveal::Later));
    EXPECT_FALSE(window->box(0).visible());
    EXPECT_TRUE(window->box(3).visible());
    EXPECT_FALSE(window->hideVisibleBoxes(3, Reveal::Wipe));
    EXPECT_EQ(host.count("wipe"), 0);
    window->box(3).text().addText(cp("残る"));
    // Unlike hideVisibleBoxes(), this spares no box and also removes the text that was laid out.
    window->clearAll();
    EXPECT_FALSE(window->box(3).visible());
    EXPECT_TRUE(window->box(3).text().placed().empty());
}

TEST_F(Window, WaitCursorsBlinkOnTickerSlotZero) {
    writeStrip("data\\k.png", 4);
    writeStrip("data\\page.png", 2);
    text::MessageSettings settings;
    // The number after # is the count of frames in the strip, and matches what writeStrip() put in
    // the file.
    settings.blink1 = "data\\k.png#4";
    settings.blink2 = "data\\page.png#2";
    settings.blinkTime = 2;
    layOut(kTextBoxIni, settings);

    struct Seen {
        int32_t width;
        int32_t frames;
        int32_t left;
        int32_t top;
    };
    std::vector<Seen> seen;
    std::vector<int32_t> frames;
    // The host calls this once for each wait the text asks for, here at <K> and at the page end.
    // The checks on the cursor have to be made inside it, because the layer is gone again when the
    // wait is over.
    host.onClickWait = [&](int32_t) {
        // What the click wait does with the cursor.
        window->showWaitCursor();
        window->installCursorTicker();
        const Layer& cursor = host.layers.at(62);
        seen.push_back({cursor.picture->width(), cursor.frames, cursor.left, cursor.top});
        // With blinkTime 2, nine ticks change the frame at ticks 3, 6 and 9. The ticker returns
        // true on those ticks, so three frames are noted per wait.
        for (int tick = 0; tick < 9; ++tick)
            if (host.tickers.at(text::CursorTickerSlot)())
                frames.push_back(host.layers.at(62).frame);
        // The ticker goes before the cursor layer it works on.
        window->removeCursorTicker();
        window->hideWaitCursor();
        return 0;
    };
    window->arrive(cp("一二<K>三\r\r"));
    ASSERT_EQ(seen.size(), 2u);
    // At K: blink1 at the pen (two characters in); at the page end: blink2 after 三.
    EXPECT_EQ(seen[0].width, 64);
    EXPECT_EQ(seen[0].frames, 4);
    // The text picture starts at 50, and two characters of 24 pixels put the pen at 48; after the
    // third it is at 72. The 12 added to the top is the pen's height on the first line.
    EXPECT_EQ(seen[0].left, 50 + 48);
    EXPECT_EQ(seen[0].top, 410 + 12);
    EXPECT_EQ(seen[1].width, 32);
    EXPECT_EQ(seen[1].left, 50 + 72);
    // Every third tick (blinkTime 2) shows the next frame.
    EXPECT_EQ(frames, (std::vector<int32_t>{1, 2, 3, 1, 0, 1}));
    EXPECT_EQ(host.layers.count(62), 0u);
    EXPECT_EQ(host.tickers.count(text::CursorTickerSlot), 0u);
}

TEST_F(Window, TheTermBoxTakesTextWithoutWaiting) {
    layOut();
    // In a message box the double return ends the page and waits, as in the cursor test. Here it
    // just starts the next line, with no empty line between the two.
    window->showTermText(cp("用語の説明。\r\r次の段落"));
    EXPECT_EQ(host.count("wait"), 0);
    EXPECT_TRUE(window->termBox().visible());
    EXPECT_EQ(lines(window->termBox().text()), (std::vector<std::string>{"用語の説明。", "次の段落"}));
    window->hideTermBox();
    EXPECT_FALSE(host.layers.at(390).visible);
}

TEST_F(Window, TheSkipIndicator) {
    layOut();
    window->loadSkipIndicator();
    // The picture file does not exist yet, so the indicator falls back to the system line on
    // layers 900 and 901.
    EXPECT_FALSE(window->skipPictureLoaded());
    EXPECT_TRUE(window->showSkipIndicator());
    EXPECT_TRUE(host.layers.at(900).visible && host.layers.at(901).visible);
    // The word does not fit after the space on the last line: it takes a fresh page.
    EXPECT_EQ(lines(window->systemLine().text()), (std::vector<std::string>{"スキップ中"}));
    window->hideSkipIndicator();
    EXPECT_FALSE(host.layers.at(901).visible);

    writeStrip("data\\skip.png", 1);
    // Loading again after the file was written switches from the text to the picture: a shade on
    // 902 with the picture on 903, while the text layers stay hidden.
    window->loadSkipIndicator();
    ASSERT_TRUE(window->skipPictureLoaded());
    window->showSkipIndicator();
    const Layer& shade = host.layers.at(902);
    EXPECT_EQ(shade.opacity, 75);
    EXPECT_EQ(shade.picture->width(), 800);
    EXPECT_EQ(shade.picture->bits(), 8);
    const Layer& skip = host.layers.at(903);
    EXPECT_EQ(skip.left, 47);
    EXPECT_EQ(skip.top, 264);
    EXPECT_TRUE(shade.visible && skip.visible);
    EXPECT_FALSE(host.layers.at(901).visible);
    window->hideSkipIndicator();
    EXPECT_FALSE(host.layers.at(902).visible || host.layers.at(903).visible);
}

// Saved games are files: written, closed, opened again for reading.
void openSave(resource::ResourceStream& s) { ASSERT_TRUE(s.open("save.dat", resource::OpenWrite)); }
void rewind(resource::ResourceStream& s) {
    s.close();
    ASSERT_TRUE(s.open("save.dat"));
}

TEST_F(Window, TheSavedFormRoundTrips) {
    layOut();
    const std::vector<ScanString> history{ScanString(cp("一行目")), ScanString("\r\r"),
                                          ScanString(cp("二行目<K>"))};
    // The three versions cover the forms that differ: 10 and later keep the pending new page, 1 to
    // 9 carry a list of unused strings, and 0 has neither.
    for (uint32_t version : {12u, 5u, 0u}) {
        window->reset();
        window->selectBox(3);
        window->arrive(cp("保存する<FONT color=\"#0000FF\">頁"));
        window->currentBox().text().setNewPagePending(true);
        resource::ResourceStream stream;
        openSave(stream);
        window->write(stream, version, history);

        RecordingHost otherHost;
        MessageWindow restored(otherHost);
        restored.configure({});
        IniFile empty("");
        // The second window is not laid out from kTextBoxIni, so box sizes that agree below must
        // have come out of the save.
        restored.setLayouts(text::readTextBoxLayouts(empty), text::readTermBoxLayout(empty, false, 800, 600));
        rewind(stream);
        EXPECT_EQ(restored.read(stream, version), history) << version;
        // Reading has to use up exactly the bytes that writing made; a field missed or read twice
        // would show here.
        EXPECT_EQ(stream.position(), stream.size()) << version;

        EXPECT_EQ(restored.current(), 3) << version;
        for (int k = 0; k < text::MessageBoxCount; ++k) {
            text::BoxLayout saved = window->box(k).layout();
            text::BoxLayout back = restored.box(k).layout();
            saved.transparency = back.transparency = 0; // the layout file's, not the save's
            EXPECT_EQ(back, saved) << version << " box " << k;
            EXPECT_FALSE(restored.box(k).visible());
        }
        text::TextArea& area = restored.box(3).text();
        EXPECT_EQ(area.pageText(), window->box(3).text().pageText()) << version;
        // The page comes back as text alone: the pen is at the start and the font is white
        // although the page holds a blue FONT tag.
        EXPECT_EQ((std::pair{area.penX(), area.penY()}), (std::pair{0, 12}));
        EXPECT_EQ(area.font().colour(), 0xFFFFFFu);
        EXPECT_EQ(area.newPagePending(), version >= 10) << version;
        EXPECT_TRUE(area.noStart().contains(codes("っ").front()));
        EXPECT_TRUE(area.noEnd().contains(codes("「").front()));
        EXPECT_EQ(otherHost.layers.at(61 + 30).picture->width(), 300 + 32);
        // The restored box shows its page again only when the next text clears it.
        EXPECT_TRUE(area.placed().empty());
    }
}

TEST_F(Window, OldSavesCarryStringsThatAreReadAndDropped) {
    layOut();
    resource::ResourceStream stream;
    // The record is written by hand, word by word, so it pins the old form without help from
    // write().
    openSave(stream);
    stream.writeU32(2); // current box
    for (int k = 0; k < text::MessageBoxCount; ++k) {
        stream.writeCountedString(k == 2 ? cp("古い頁") : "");
        for (int i = 0; i < 4; ++i)
            stream.writeU32(0);
        stream.writeU32(2); // version 1 to 9: a count of strings that are not used
        stream.writeCountedString("one");
        stream.writeCountedString("two");
        stream.writeCountedString(""); // the frame picture's name
        // The first four are edges, not sizes: 110 - 10 gives the width of 100. The next four are
        // margins, of which 1 and 3 are left and right, leaving 96 for the text. The last two are
        // the box's text and frame layers. Had the unused strings not been skipped, all these
        // values would shift.
        for (int32_t v : {10, 20, 110, 70, 1, 2, 3, 4, 0, 0, 61 + 10 * k, 59 + 10 * k})
            stream.writeU32(static_cast<uint32_t>(v));
    }
    stream.writeU32(1);
    stream.writeCountedString("h");
    rewind(stream);
    EXPECT_EQ(window->read(stream, 7), std::vector<ScanString>{"h"});
    EXPECT_EQ(window->current(), 2);
    EXPECT_EQ(window->box(2).text().pageText(), cp("古い頁"));
    EXPECT_EQ(window->box(2).layout().width, 100);
    EXPECT_EQ(window->box(2).text().width(), 100 - 1 - 3);
}

TEST_F(Window, DamagedSavesNeitherCrashNorHang) {
    layOut();
    // A box record of version 12 with empty strings is 21 words.
    constexpr int kBoxWords = 21;
    struct Case {
        const char* name;
        std::function<void(resource::ResourceStream&)> write;
        size_t history;
        int current;
    };
    // The current box is the first word, so it survives a cut: the first case gives 4. With a
    // history count of 0xFFFFFFFF, reading must stop at the end of the stream with the one string
    // there is. A box number of 77 falls back to 0. The last case has edges whose difference,
    // 0x7FFFFFFF less -0x80000000, does not fit in 32 signed bits.
    const Case cases[] = {
        {"cut short", [](resource::ResourceStream& s) { s.writeU32(4); s.writeU32(0); s.writeU32(5); },
         0, 4},
        {"a history count past the end",
         [](resource::ResourceStream& s) {
             s.writeU32(1);
             for (int i = 0; i < 10 * kBoxWords; ++i)
                 s.writeU32(0);
             s.writeU32(0xFFFFFFFF);
             s.writeCountedString("x");
         },
         1, 1},
        {"a current box out of range", [](resource::ResourceStream& s) { s.writeU32(77); }, 0, 0},
        {"a box of absurd size",
         [](resource::ResourceStream& s) {
             s.writeU32(0);
             s.writeCountedString("");
             for (int i = 0; i < 7; ++i)
                 s.writeU32(0);
             s.writeCountedString("");
             for (uint32_t v : {0x80000000u, 0x80000000u, 0x7FFFFFFFu, 0x7FFFFFFFu})
                 s.writeU32(v);
         },
         0, 0},
    };
    // The cases share one window without a new layout between them, so each read also starts from
    // what the damaged save before it left behind.
    for (const Case& c : cases) {
        resource::ResourceStream stream;
        openSave(stream);
        c.write(stream);
        rewind(stream);
        EXPECT_EQ(window->read(stream, 12).size(), c.history) << c.name;
        EXPECT_EQ(window->current(), c.current) << c.name;
        window->arrive(cp("まだ動く")); // the window still works
        EXPECT_EQ(host.recorded.back(), cp("まだ動く"));
    }
}

} // namespace
