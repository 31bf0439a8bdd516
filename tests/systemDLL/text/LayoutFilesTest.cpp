// The layout files the message window and the choices read: where they are looked for,
// and what missing keys and files give.
#include "TextTestSupport.h"

#include "text/LayoutFiles.h"

#include <fstream>

using namespace texttest;

namespace {

// The tests write small INI files into the test's folder, read them back through the layout
// readers and compare the resulting structures. Each file's place, its sections and the keys left
// out decide what is expected.
class LayoutFiles : public TextFixture {
protected:
    void write(const std::string& name, std::string_view text) {
        // Names such as data/TEXTBOX.INI need their folder first; for a bare name the call finds
        // the folder already there.
        std::filesystem::create_directories((folder() / name).parent_path());
        // Binary mode keeps the \r\n line ends exactly as the tests give them.
        std::ofstream(folder() / name, std::ios::binary) << text;
    }
};

TEST_F(LayoutFiles, TheGameFolderFirstThenTheDataFolder) {
    write("data/TEXTBOX.INI", "[BOX1]\r\nBoxLeft=5\r\nBoxWidth=100\r\n");
    write("data/terminology.ini", "[BOX]\r\nBoxLeft=7\r\nBoxWidth=70\r\nBoxHeight=30\r\n");
    text::MessageLayouts layouts = text::readMessageLayoutFiles("data\\", 800, 600);
    EXPECT_EQ(layouts.boxes[1].left, 5);
    EXPECT_EQ(layouts.boxes[1].width, 100);
    EXPECT_EQ(layouts.boxes[1].transparency, 50); // empty: 50
    EXPECT_EQ(layouts.termBox.left, 7);

    write("textbox.ini", "[BOX1]\r\nBoxLeft=9\r\n"); // any letter case
    layouts = text::readMessageLayoutFiles("data\\", 800, 600);
    // The file in the game folder now replaces the one in data as a whole. Keys are not merged:
    // BoxWidth is missing here, so the width is 0 and not the 100 still standing in data.
    EXPECT_EQ(layouts.boxes[1].left, 9);
    EXPECT_EQ(layouts.boxes[1].width, 0);
}

TEST_F(LayoutFiles, WithoutFilesBoxesHaveNoSizeAndTermsTakeTheScreen) {
    const text::MessageLayouts layouts = text::readMessageLayoutFiles("data\\", 640, 480);
    for (const text::BoxLayout& b : layouts.boxes)
        EXPECT_EQ(b, text::BoxLayout{});
    // Without a file the term box covers the screen size passed in, with margins of 4 at the left
    // and top and 8 at the right and bottom.
    text::BoxLayout term;
    term.width = 640;
    term.height = 480;
    term.marginLeft = term.marginTop = 4;
    term.marginRight = term.marginBottom = 8;
    EXPECT_EQ(layouts.termBox, term);
    EXPECT_EQ(text::readChoiceLayoutFile("data\\"), text::ChoiceLayout{});
}

TEST_F(LayoutFiles, ChoiceIniGivesTheBackgroundAndFiveButtons) {
    write("CHOICE.INI", "[BASE]\r\nframeleft=10\r\nframetop=20\r\nframename=data\\back\r\n"
                        "cursor=data\\mark\r\n"
                        "[BOX0]\r\nBoxLeft=100\r\nBoxtop=150\r\nBoxWidth=600\r\nBoxHeight=40\r\n"
                        "framename=data\\c0\r\nonFramename=data\\c0on\r\npushFramename=data\\c0push\r\n"
                        "disableFramename=data\\c0off\r\ntransparency=70\r\nonSE=se01\r\npushSE=se02\r\n"
                        "[BOX4]\r\nMarginLeft=12\r\n");
    // The section number picks the button: BOX4 fills buttons[4] although BOX1 to BOX3 are absent.
    const text::ChoiceLayout c = text::readChoiceLayoutFile("data\\");
    EXPECT_EQ(c.frameLeft, 10);
    EXPECT_EQ(c.frameTop, 20);
    EXPECT_EQ(c.frameName, "data\\back");
    // The default depends on the section: [BASE] falls back to 100, a button to 50.
    EXPECT_EQ(c.transparency, 100); // empty: 100 for the background
    EXPECT_EQ(c.cursor, "data\\mark");
    const text::ChoiceButtonLayout& b0 = c.buttons[0];
    EXPECT_EQ((std::array{b0.box.left, b0.box.top, b0.box.width, b0.box.height}),
              (std::array{100, 150, 600, 40}));
    EXPECT_EQ(b0.box.frameName, "data\\c0");
    EXPECT_EQ(b0.onFrameName, "data\\c0on");
    EXPECT_EQ(b0.pushFrameName, "data\\c0push");
    EXPECT_EQ(b0.disableFrameName, "data\\c0off");
    EXPECT_EQ(b0.box.transparency, 70);
    EXPECT_EQ(b0.onSE, "se01");
    EXPECT_EQ(b0.pushSE, "se02");
    EXPECT_EQ(c.buttons[4].box.marginLeft, 12);
    EXPECT_EQ(c.buttons[4].box.transparency, 50); // empty: 50 for a button
}

} // namespace
