#include "fontshim/FontIni.h"
#include "fontshim/FontShim.h"
#include "fontshim/FontShimTesting.h"
#include "hookdll/HookDLL.h"
#include "platform/CodePage.h"
#include "platform/Font.h"
#include "platform/qt/CommandEvent.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFontDialog>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

// Sanitizer builds: fontconfig 2.14 leaks a little while it loads its default configuration,
// which Qt's font database does once when the font chooser lists the families. Full stacks
// are needed to see that frame below fontconfig's own, which have no frame pointers.
#define VN_SANITIZER_HOOK extern "C" __attribute__((visibility("default"), used)) const char*
// The sanitizer runtime finds these two functions by name, hence the C linkage, the default
// visibility and `used`: no code here calls them, and renaming one would silently switch it off.
VN_SANITIZER_HOOK __asan_default_options() { return "fast_unwind_on_malloc=0"; }
// The pattern is matched against the frames of a leak's stack, so only leaks below this fontconfig
// function are dropped and others are still reported.
VN_SANITIZER_HOOK __lsan_default_suppressions() { return "leak:FcInitLoadConfigAndFonts\n"; }

namespace {

using platform::CommandEvent;
using platform::CommandSource;

// Built on the first call and shared by the tests, since Qt allows one application object per
// process. QApplication keeps referring to argc and argv, so they are static, and it is left
// undeleted so that its destructor does not run during static teardown.
QApplication& app() {
    static int argc = 1;
    static char name[] = "test_fontshim";
    static char* argv[] = {name, nullptr};
    static QApplication* a = new QApplication(argc, argv);
    return *a;
}

// Engine text for a literal: the ANSI code page is GBK in these tests.
std::string gbk(const char* utf8) { return platform::fromUtf8(utf8, 936); }

// A stand-in for the engine's game window: command 40013 opens a modal dialog titled
// "设定", as the settings dialog is.
class GameWindow : public QWidget {
public:
    int settingsOpened = 0;
    // -1 is neither QDialog::Rejected (0) nor QDialog::Accepted (1), so it means that exec() has
    // not returned yet.
    int settingsResult = -1;
    qint64 settingsOpenMs = -1;
    std::vector<uint16_t> commands;

protected:
    // Command 40013 runs a nested event loop inside this call, so whoever sent it gets control
    // back only after the dialog has closed. Other event types must reach QWidget, or showing and
    // painting would stop working.
    bool event(QEvent* e) override {
        if (e->type() != CommandEvent::type())
            return QWidget::event(e);
        const uint16_t id = static_cast<CommandEvent*>(e)->id();
        commands.push_back(id);
        if (id == 40013) {
            ++settingsOpened;
            QDialog settings(this);
            settings.setWindowTitle(QString::fromUtf8("设定"));
            // Closes itself after 3 s should nothing else close it, so a fault cannot hang
            // the test.
            QTimer::singleShot(3000, &settings, &QDialog::accept);
            QElapsedTimer open;
            open.start();
            // The fallback timer ends this with Accepted after about 3000 ms, a cancel from
            // outside with Rejected. A test that expects Rejected therefore fails, not passes,
            // when only the fallback closed the dialog.
            settingsResult = settings.exec();
            settingsOpenMs = open.elapsed();
        }
        return true;
    }
};

class FontShim : public ::testing::Test {
protected:
    void SetUp() override {
        app();
        // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer
        // to a literal.
        char pattern[] = "/tmp/fontshim-XXXXXX";
        ASSERT_TRUE(mkdtemp(pattern));
        m_folder = pattern;
        platform::setAnsiCodePage(936);
        fontshim::testing::setHookLibrary("");
    }
    void TearDown() override {
        fontshim::testing::reset(m_folder.string());
        // With an error_code a failed removal does not throw out of the teardown.
        std::error_code ec;
        fs::remove_all(m_folder, ec);
    }

    void writeIni(std::string_view text) {
        // Binary mode keeps CR, LF and the code page's bytes exactly as given. The temporary
        // stream closes at the end of the statement, so the text is on disk before a following
        // load() reads it.
        std::ofstream(m_folder / "font.ini", std::ios::binary) << text;
    }
    std::string readIni() const {
        return fontshim::ini::readFile((m_folder / "font.ini").string()).value_or("<none>");
    }
    // Loads font.ini as loading the library does.
    void load() { fontshim::testing::reset(m_folder.string()); }

    // Runs the event loop until the condition holds (or five seconds pass).
    static bool waitFor(const std::function<bool()>& done) {
        QElapsedTimer t;
        t.start();
        // The time limit is tested only between calls: an event that opens a modal dialog keeps
        // processEvents from returning until that dialog closes. This is why the dialogs need a
        // way to close by themselves.
        while (!done() && t.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Asked once more, so a condition met by the last batch of events still counts as success.
        return done();
    }

    fs::path m_folder;
};

// A font from CreateFontIndirect is the caller's to release, and through VnDeleteFont. unique_ptr
// skips the deleter for null, so a failed creation needs no special care.
struct FontDeleter {
    void operator()(VnFont* f) const { VnDeleteFont(f); }
};
using FontPtr = std::unique_ptr<VnFont, FontDeleter>;

// The face is a Japanese one by default, so a test that finds another face knows it was
// substituted. The name is always written in GBK, and snprintf cuts it to the array and terminates
// it.
VnLogFont record(int height, int charset, const char* face = "ＭＳ Ｐゴシック") {
    VnLogFont lf{};
    lf.height = height;
    lf.weight = 400;
    lf.charSet = static_cast<uint8_t>(charset);
    lf.outPrecision = 2;
    lf.clipPrecision = 1;
    lf.quality = 3;
    lf.pitchAndFamily = 0x34;
    const std::string bytes = gbk(face);
    std::snprintf(lf.faceName, sizeof lf.faceName, "%s", bytes.c_str());
    return lf;
}

} // namespace

TEST_F(FontShim, CreateFontIndirectForcesTheCharsetAndTheCurrentFace) {
    load(); // no font.ini: "宋体", 128 becomes 134
    struct Case {
        int height;
        int charsetIn;
        int charsetOut;
    };
    // Only 128 is replaced: 0, 1 and 134 pass through. Heights of both signs must come out
    // unchanged.
    const Case cases[] = {{-24, 128, 134}, {24, 128, 134}, {-24, 0, 0}, {-10, 134, 134},
                          {-24, 1, 1}};
    for (const Case& c : cases) {
        VnLogFont lf = record(c.height, c.charsetIn);
        // Weight and italic differ from what record() fills in (400 and 0), so a library that put
        // in fixed values would be noticed.
        lf.weight = 700;
        lf.italic = 1;
        FontPtr font(CreateFontIndirect(&lf));
        ASSERT_TRUE(font) << c.charsetIn;
        const platform::LogicalFont& made = vnPlatformFont(font.get())->logical();
        EXPECT_EQ(made.charSet, c.charsetOut);
        EXPECT_EQ(made.height, c.height);
        EXPECT_EQ(made.weight, 700);
        EXPECT_EQ(made.italic, 1);
        EXPECT_EQ(made.quality, 3);
        EXPECT_EQ(made.pitchAndFamily, 0x34);
        EXPECT_EQ(made.face, gbk("宋体")) << "the record's face is never used";
    }
    VnLogFont lf = record(-24, 128);
    FontPtr font(CreateFontIndirect(&lf));
    EXPECT_EQ(vnPlatformFont(font.get())->family(), "Noto Serif CJK SC");
    // A negative height asks for the em height, so -24 gives 24.
    EXPECT_EQ(vnPlatformFont(font.get())->metrics().emHeight, 24);
    EXPECT_EQ(CreateFontIndirect(nullptr), nullptr);
}

TEST_F(FontShim, FontIniGivesTheFaceAndTheJapaneseReplacement) {
    struct Case {
        std::string ini;
        std::string face;
        int replacement;
    };
    // Section and key names match in any case, and blanks around the name and value are dropped:
    // "font_NAME\t=IPAGothic" gives IPAGothic, while the same key under [other] is passed over. A
    // line that starts with an apostrophe is a comment, and a key above the first section still
    // counts. A charset that is no number, or is too large for a byte such as 999, leaves 134.
    const Case cases[] = {
        {"[FONT]\r\nFONT_name=" + gbk("黑体") + "\r\n", gbk("黑体"), 134},
        {"[other]\r\nFONT_name=x\r\n[font]\r\nfont_NAME\t=IPAGothic\r\n", "IPAGothic", 134},
        {"[FONT]\r\n'FONT_name=commented\r\nFONT_name=\r\n", gbk("宋体"), 134}, // empty: absent
        {"FONT_name=before any section\r\n[FONT]\r\n", "before any section", 134},
        {"[FONT]\nFONT_name = IPAPGothic\nFONT_charset=128\n", "IPAPGothic", 128},
        {"[FONT]\r\nFONT_charset=abc\r\n", gbk("宋体"), 134},
        {"[FONT]\r\nFONT_charset=999\r\n", gbk("宋体"), 134},
    };
    for (const Case& c : cases) {
        writeIni(c.ini);
        load();
        EXPECT_EQ(fontshim::testing::currentFace(), c.face) << c.ini;
        EXPECT_EQ(fontshim::testing::japaneseReplacement(), c.replacement) << c.ini;
    }
    // A Japanese game keeps its character set (and its code page for glyph codes).
    writeIni("[FONT]\r\nFONT_name=IPAGothic\r\nFONT_charset=128\r\n");
    load();
    VnLogFont lf = record(-24, 128);
    FontPtr font(CreateFontIndirect(&lf));
    ASSERT_TRUE(font);
    EXPECT_EQ(vnPlatformFont(font.get())->logical().charSet, 128);
    // The ANSI code page is still 936 here: the font's code page follows its character set, not
    // the process setting.
    EXPECT_EQ(vnPlatformFont(font.get())->codePage(), 932);
    EXPECT_EQ(vnPlatformFont(font.get())->family(), "IPAGothic");

    // Japanese data: the ANSI code page is CP932 and so is font.ini.
    platform::setAnsiCodePage(932);
    writeIni("[FONT]\r\nFONT_name=" + platform::fromUtf8("ＭＳ Ｐゴシック", 932) +
             "\r\nFONT_charset=128\r\n");
    load();
    // lf still holds its face in GBK bytes although the code page is now 932; that does no harm,
    // because the record's face is not used.
    FontPtr japanese(CreateFontIndirect(&lf));
    ASSERT_TRUE(japanese);
    EXPECT_EQ(vnPlatformFont(japanese.get())->family(), "IPAPGothic");
    EXPECT_EQ(vnPlatformFont(japanese.get())->codePage(), 932);
    EXPECT_TRUE(vnPlatformFont(japanese.get())->glyph(0x82A0, platform::GlyphFormat::Gray17));
    // If an assertion above ends the test early this line is skipped, but SetUp sets 936 again
    // before the next fixture test.
    platform::setAnsiCodePage(936);
}

TEST_F(FontShim, AJapaneseGameWithoutFontIniGetsJapaneseFonts) {
    struct Case {
        const char* what;
        int codePage;
        const char* ini; // null: no font.ini
        std::string face;
        int charset;     // what a request for 128 becomes
        const char* family;
    };
    // The defaults must follow the code page at the time of use. The first row loads at 936 and
    // then switches to 932: the face must be the Japanese default and 128 must stay 128, where 936
    // would give "宋体" and 134. The two keys act separately: FONT_charset=134 changes the character
    // set but leaves the Japanese face.
    const Case cases[] = {
        {"932, no font.ini", 932, nullptr, platform::fromUtf8("ＭＳ Ｐゴシック", 932), 128, "IPAPGothic"},
        {"932, font.ini without keys", 932, "[FONT]\r\n", platform::fromUtf8("ＭＳ Ｐゴシック", 932), 128, "IPAPGothic"},
        {"932, font.ini asks for Chinese", 932, "[FONT]\r\nFONT_charset=134\r\n", platform::fromUtf8("ＭＳ Ｐゴシック", 932),
         134, nullptr},
        {"932, font.ini names a face", 932, "[FONT]\r\nFONT_name=IPAGothic\r\n", "IPAGothic", 128, "IPAGothic"},
        {"936, no font.ini", 936, nullptr, gbk("宋体"), 134, "Noto Serif CJK SC"},
    };
    for (const Case& c : cases) {
        std::error_code ec;
        // The previous row may have left a font.ini, which would spoil a row that wants none. A
        // file that is not there is no error.
        fs::remove(m_folder / "font.ini", ec);
        if (c.ini)
            writeIni(c.ini);
        // The library reads font.ini when it loads, before the engine sets the code page.
        platform::setAnsiCodePage(936);
        load();
        platform::setAnsiCodePage(c.codePage);
        EXPECT_EQ(fontshim::testing::currentFace(), c.face) << c.what;
        VnLogFont lf = record(-24, 128);
        FontPtr font(CreateFontIndirect(&lf));
        ASSERT_TRUE(font) << c.what;
        EXPECT_EQ(vnPlatformFont(font.get())->logical().charSet, c.charset) << c.what;
        if (c.family) {
            EXPECT_EQ(vnPlatformFont(font.get())->family(), c.family) << c.what;
        }
        if (c.charset == 128) {
            EXPECT_EQ(vnPlatformFont(font.get())->codePage(), 932) << c.what;
            // 0x82A0 is a CP932 code, so a glyph is found only if the font reads codes in that
            // page.
            EXPECT_TRUE(vnPlatformFont(font.get())->glyph(0x82A0, platform::GlyphFormat::Gray17)) << c.what << ": あ";
        }
    }
    platform::setAnsiCodePage(936);
}

TEST(FontIni, WritingChangesOnlyTheKeysLine) {
    struct Case {
        const char* before;
        const char* after;
    };
    // An existing key is replaced where it stands and takes the caller's spelling, so
    // "font_name=old" becomes "FONT_name=A" while the header [font] stays. A new key goes after
    // the section's last non-blank line, ahead of the blank lines before the next section. A
    // missing section is added at the end, once the last line has been completed.
    const Case cases[] = {
        {"", "[FONT]\r\nFONT_name=A\r\n"},
        {"[FONT]\r\nFONT_name=old\r\n", "[FONT]\r\nFONT_name=A\r\n"},
        {"'note\r\n[x]\r\nk=1\r\n[font]\r\nFONT_charset=128\r\nfont_name=old\r\n[y]\r\nz=2\r\n",
         "'note\r\n[x]\r\nk=1\r\n[font]\r\nFONT_charset=128\r\nFONT_name=A\r\n[y]\r\nz=2\r\n"},
        {"[FONT]\r\nFONT_charset=128\r\n\r\n[y]\r\nz=2",
         "[FONT]\r\nFONT_charset=128\r\nFONT_name=A\r\n\r\n[y]\r\nz=2"},
        {"[x]\r\nk=1", "[x]\r\nk=1\r\n[FONT]\r\nFONT_name=A\r\n"},
        {"[FONT]", "[FONT]\r\nFONT_name=A\r\n"},
        // A last line that stops at a bare CR is not over: it gets its LF, nothing more.
        {"[FONT]\r\nFONT_charset=128\r", "[FONT]\r\nFONT_charset=128\r\nFONT_name=A\r\n"},
        {"[x]\r\nk=1\r", "[x]\r\nk=1\r\n[FONT]\r\nFONT_name=A\r\n"},
    };
    for (const Case& c : cases) {
        const std::string written = fontshim::ini::write(c.before, "FONT", "FONT_name", "A");
        EXPECT_EQ(written, c.after) << c.before;
        EXPECT_EQ(fontshim::ini::read(written, "FONT", "FONT_name"), "A") << c.before;
    }
    // A tab would end the value and a line break the line.
    const std::string tabbed = fontshim::ini::write("", "FONT", "FONT_name", "a\tb\r\nc");
    // Tab, CR and LF become one space each, hence the two spaces before c.
    EXPECT_EQ(fontshim::ini::read(tabbed, "FONT", "FONT_name"), "a b  c");
}

TEST_F(FontShim, FirstShowPlantsTheCompanionAndHooksTheWindow) {
    load();
    GameWindow window;
    // The result is the window's earlier visibility and not success: 0 if it was hidden, 1 if it
    // was visible. Below, 0 as the second argument hides the window and 5 shows it.
    EXPECT_EQ(TrackPopupMenuA(&window, 1), 0); // ShowWindow: it was hidden
    EXPECT_TRUE(window.isVisible());
    QWidget* companion = fontshim::testing::companion();
    ASSERT_TRUE(companion);
    EXPECT_EQ(companion->parentWidget(), &window);
    EXPECT_FALSE(companion->isVisible());
    EXPECT_EQ(companion->geometry(), QRect(50, 50, 380, 250));
    EXPECT_TRUE(companion->findChild<QLabel*>(QString::fromUtf8("标签1")));
    EXPECT_FALSE(fontshim::testing::companionTimer()->isActive());
    EXPECT_TRUE(fontshim::testing::hookInstalled());
    // This property marks a window as hooked; a window that already carries it is not hooked
    // again, as a later test checks.
    EXPECT_TRUE(window.property("KESTRAVO").isValid());

    // Once the posted messages are in, the window answers the hook handle.
    QCoreApplication::processEvents();
    hookdll::WindowMessageEvent query(hookdll::MessageQueryHook, 0, 0);
    QCoreApplication::sendEvent(&window, &query);
    // sendEvent delivers before it returns, so the answer can be read from the event at once.
    EXPECT_NE(query.result, 0);

    // A second show, of the same window or another one, only shows.
    EXPECT_EQ(TrackPopupMenuA(&window, 0), 1);
    EXPECT_FALSE(window.isVisible());
    GameWindow other;
    EXPECT_EQ(TrackPopupMenuA(&other, 5), 0);
    EXPECT_TRUE(other.isVisible());
    EXPECT_EQ(fontshim::testing::companion(), companion);
    EXPECT_EQ(window.findChildren<QWidget*>(QStringLiteral("companion")).size(), 1);
    EXPECT_FALSE(other.property("KESTRAVO").isValid());
    EXPECT_EQ(TrackPopupMenuA(nullptr, 1), 0);
}

TEST_F(FontShim, ChoosingAFontWritesFontIniAndCancelsTheSettingsDialog) {
    writeIni("[FONT]\r\nFONT_charset=134\r\n");
    load();
    GameWindow window;
    TrackPopupMenuA(&window, 1);
    QCoreApplication::processEvents();

    // The test plays the player: it looks at the chooser's preset and picks IPA Gothic.
    QString presetFamily;
    int presetSize = 0;
    bool answered = false;
    QTimer player;
    QObject::connect(&player, &QTimer::timeout, [&] {
        // The active modal widget may be null or the settings dialog; the cast lets only the
        // chooser through. The preset is read before setCurrentFont replaces it, and `answered` is
        // set before accept() so that a later tick cannot answer twice.
        auto* chooser = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
        if (!chooser || answered)
            return;
        presetFamily = chooser->currentFont().family();
        presetSize = chooser->currentFont().pointSize();
        chooser->setCurrentFont(QFont(QStringLiteral("IPAGothic"), 18));
        answered = true;
        chooser->accept();
    });
    player.start(10);

    CommandEvent command(40023, CommandSource::Menu);
    QCoreApplication::sendEvent(&window, &command);
    // Both conditions are needed: the counter rises before exec() and the result is set after it,
    // so the counter alone would be true with the dialog still open.
    ASSERT_TRUE(waitFor([&] { return window.settingsOpened > 0 && window.settingsResult != -1; }));

    EXPECT_EQ(presetFamily, QStringLiteral("Noto Serif CJK SC")); // what "宋体" stands for
    EXPECT_EQ(presetSize, 18);
    EXPECT_EQ(fontshim::testing::currentFace(), "IPAGothic");
    // The charset line survives and the new key follows it in the same section.
    EXPECT_EQ(readIni(), "[FONT]\r\nFONT_charset=134\r\nFONT_name=IPAGothic\r\n");
    EXPECT_EQ(window.settingsResult, QDialog::Rejected);
    // Well below the 3000 ms of the fallback, so it was the library that closed the dialog.
    EXPECT_LT(window.settingsOpenMs, 1000);
    EXPECT_FALSE(fontshim::testing::companionTimer()->isActive());
    // The engine's next fonts have the new face.
    VnLogFont lf = record(-24, 128);
    FontPtr font(CreateFontIndirect(&lf));
    EXPECT_EQ(vnPlatformFont(font.get())->family(), "IPAGothic");
}

TEST_F(FontShim, CancellingTheChooserOrOtherCommandsChangeNothing) {
    load();
    GameWindow window;
    TrackPopupMenuA(&window, 1);
    QCoreApplication::processEvents();

    // A count and not a flag: two commands are sent and exactly one, 40023, may open the chooser.
    // That one comes from an accelerator here, which must work as the menu does.
    int chooserShown = 0;
    QTimer player;
    QObject::connect(&player, &QTimer::timeout, [&] {
        if (auto* chooser = qobject_cast<QFontDialog*>(QApplication::activeModalWidget())) {
            ++chooserShown;
            chooser->reject();
        }
    });
    player.start(10);

    CommandEvent other(40011, CommandSource::Menu);
    QCoreApplication::sendEvent(&window, &other);
    CommandEvent choose(40023, CommandSource::Accelerator);
    QCoreApplication::sendEvent(&window, &choose);
    ASSERT_TRUE(waitFor([&] { return chooserShown > 0; }));
    // Leaves time for a second chooser or a settings dialog to appear, since the checks below are
    // about things that must not happen.
    QTest::qWait(50);
    EXPECT_EQ(chooserShown, 1);
    EXPECT_EQ(window.settingsOpened, 0);
    EXPECT_EQ(readIni(), "<none>");
    EXPECT_EQ(fontshim::testing::currentFace(), gbk("宋体"));
    EXPECT_FALSE(fontshim::testing::companionTimer()->isActive());
}

TEST_F(FontShim, WithoutTheHookFontsAreStillSubstitutedAndTheMenuItemIsInert) {
    struct Case {
        const char* name;
        std::string library;
        bool markedBefore;
    };
    // Three ways for the hook to fail: a path in the fixture's folder where no such file was put,
    // a library that loads but lacks the procedure, and a window that carries the mark already.
    // The companion is created in each case.
    const Case cases[] = {
        {"missing library", (m_folder / "libHookDLL.so").string(), false},
        {"library without GetMsgProc", "libm.so.6", false},
        {"window already hooked", "", true},
    };
    for (const Case& c : cases) {
        load();
        fontshim::testing::setHookLibrary(c.library);
        GameWindow window;
        if (c.markedBefore)
            window.setProperty("KESTRAVO", true);
        TrackPopupMenuA(&window, 1);
        EXPECT_TRUE(fontshim::testing::companion()) << c.name;
        EXPECT_FALSE(fontshim::testing::hookInstalled()) << c.name;

        bool chooserShown = false;
        QTimer player;
        QObject::connect(&player, &QTimer::timeout, [&] {
            if (auto* chooser = qobject_cast<QFontDialog*>(QApplication::activeModalWidget())) {
                chooserShown = true;
                chooser->reject();
            }
        });
        player.start(5);
        CommandEvent choose(40023, CommandSource::Menu);
        QCoreApplication::sendEvent(&window, &choose);
        // The player ticks every 5 ms, so 100 ms gives it ample chance to see a chooser if one
        // opened.
        QTest::qWait(100);
        EXPECT_FALSE(chooserShown) << c.name;

        VnLogFont lf = record(-24, 128);
        FontPtr font(CreateFontIndirect(&lf));
        ASSERT_TRUE(font);
        EXPECT_EQ(vnPlatformFont(font.get())->logical().charSet, 134) << c.name;
        EXPECT_EQ(vnPlatformFont(font.get())->logical().face, gbk("宋体")) << c.name;
        fontshim::testing::reset(m_folder.string());
    }
}

TEST_F(FontShim, ClosingTheGameWindowRemovesTheHook) {
    load();
    auto* window = new GameWindow;
    TrackPopupMenuA(window, 1);
    QCoreApplication::processEvents();
    ASSERT_TRUE(fontshim::testing::hookInstalled());
    // QPointer turns null when its object is destroyed, so it can show that the companion, a child
    // of the window, went with it.
    QPointer<QWidget> companion = fontshim::testing::companion();
    delete window;
    EXPECT_FALSE(companion);
    EXPECT_FALSE(fontshim::testing::hookInstalled());
    // A window that goes before the hook's messages were delivered is handled as well.
    load();
    window = new GameWindow;
    TrackPopupMenuA(window, 1);
    // No events are processed between the show and this delete, so the posted messages are still
    // queued; removing the hook must not depend on their delivery.
    delete window;
    EXPECT_FALSE(fontshim::testing::hookInstalled());
}
