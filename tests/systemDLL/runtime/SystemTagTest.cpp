// SYSTEM: the menu value, the sub-commands a game without a window can carry out, the
// program choice of "exec" and the programs it starts, the addresses of "url", the seen
// count of "cgcount", the view layers, and the bad inputs of each.
#include "RuntimeTestSupport.h"

#include "graphics/GraphicsState.h"
#include "graphics/MaskedPicture.h"
#include "platform/Clock.h"
#include "platform/Desktop.h"
#include "resource/image/PictureLoader.h"
#include "runtime/SystemTag.h"
#include "runtime/ViewAnimation.h"
#include "script/TagTable.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

using runtimetest::InterpreterGame;
using runtimetest::Reports;
namespace fs = std::filesystem;

namespace {

// Runs one SYSTEM tag (UTF-8 text) through the dispatch table, as a step would.
void run(InterpreterGame& g, const std::string& tagUtf8) {
    // A failed ASSERT in a helper leaves only the helper, so the calling test goes on with its
    // next line.
    ASSERT_TRUE(g.rs.dispatch.dispatch(g.game, script::tag::System, ScanString(platform::fromUtf8(tagUtf8))));
}

// The stream is a temporary, closed at the end of its statement. The bytes are therefore written
// out before the mode is set, and no writer still holds the file when a test starts it as a
// program.
void writeFile(const fs::path& path, const std::string& bytes, bool executable) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    ::chmod(path.c_str(), executable ? 0755 : 0644);
}

} // namespace

// Each digit or letter moves the value four bits up and adds its own worth, with a = 10 on to z =
// 35 in either case. "#1z" is 1 * 16 + 35 = 51, so a letter past f spills into the digit above it.
TEST(SystemMenuValue, ReadsHexadecimalWithLettersCountingOn) {
    const struct {
        std::string text;
        uint32_t mask;
    } cases[] = {
        {"#12", 0x12},           // save and back to title
        {"#0", 0},               // everything available
        {"#a2", 0xA2},           {"#A2", 0xA2},
        {"#g", 16},              // letters past 'f' go on counting
        {"#1z", 1 * 16 + 35},    {"#Z", 35},
        {"12", 2},               // the first character is dropped whatever it is
        {"#", 0},                {"#1-2 3", 0x123}, // other characters are skipped
        {"#\x81\x40" "1", 1},    // bytes above ASCII are skipped
        {"#" + std::string(10000, 'f'), 0xFFFFFFFFu}, // the word wraps, nothing overflows
        {"#" + std::string(10000, '0') + "4", 4},
    };
    for (const auto& c : cases) {
        // Two of the texts are over 10000 characters long, so the trace shows only their start.
        SCOPED_TRACE(c.text.substr(0, 20));
        EXPECT_EQ(runtime::menuMaskFromText(c.text), c.mask);
    }
}

TEST(SystemTag, MenuSetsTheMaskReportsItOnceAndWinsOverView) {
    InterpreterGame g;
    Reports reports;
    // With both attributes in one tag, the menu value is carried out and VIEW is not, so no view
    // layer may appear.
    run(g, "<SYSTEM menu=\"#12\" VIEW=\"OPEN\">");
    EXPECT_EQ(g.game.menuMask.load(), 0x12u);
    EXPECT_EQ(graphics::graphicsState(g.game).screen.findLayer(runtime::ViewOverLayer), nullptr);
    run(g, "<SYSTEM menu=\"#12\">"); // no change: no report
    run(g, "<SYSTEM menu=\"#0\">");
    // The report is the mask as eight hexadecimal digits. Three tags set a mask but only two
    // changed it, so there are two lines.
    EXPECT_EQ(reports.take("mask"), (std::vector<std::string>{"00000012", "00000000"}));
}

// An empty menu value is not the same as "#": it leaves the mask at 0x40, where "#" would set it
// to 0. The mask, the save mode and the work variable start with something in them, so a reset
// would show.
TEST(SystemTag, EveryAttributeEmptyChangesNothing) {
    InterpreterGame g;
    g.game.menuMask = 0x40;
    g.rs.saveMode = 1;
    g.rs.variables.set("w", "1", script::Scope::Work);
    Reports reports;
    run(g, "<SYSTEM menu=\"\" init=\"\" cmd=\"\" value=\"\" VIEW=\"\" exec=\"\" url=\"\" mode=\"\" type=\"\">");
    run(g, "<SYSTEM>");
    // An unknown sub-command and an empty one are passed over without a report.
    run(g, "<SYSTEM cmd=\"1\" value=\"nonsense\">");
    run(g, "<SYSTEM cmd=\"1\" value=\"\">");
    EXPECT_EQ(g.game.menuMask.load(), 0x40u);
    EXPECT_EQ(g.rs.saveMode.load(), 1);
    EXPECT_EQ(g.rs.variables.work().size(), 1u);
    EXPECT_TRUE(reports.take().empty());
}

TEST(SystemTag, InitTrueStartsANewGamesVariables) {
    // The first two values must start a new game; "yes" is the counter-example and must leave
    // everything alone.
    for (const char* init : {"TRUE", "true", "yes"}) {
        SCOPED_TRACE(init);
        InterpreterGame g;
        std::vector<std::string> calls;
        g.rs.seams.message.clearBacklog = [&] { calls.push_back("backlog"); };
        g.game.hooks.dialogs.resetDebugger = [&] { calls.push_back("debugger"); };
        g.rs.variables.set("w", "1", script::Scope::Work);
        g.rs.variables.set("g", "7", script::Scope::Global);
        Reports reports;
        run(g, std::string("<SYSTEM init=\"") + init + "\">");
        // The comparison goes through string_view because init is a plain pointer, and comparing
        // that with a literal would compare addresses.
        if (std::string_view(init) == "yes") {
            EXPECT_EQ(g.rs.variables.work().size(), 1u);
            EXPECT_TRUE(calls.empty());
            continue;
        }
        EXPECT_TRUE(g.rs.variables.work().empty());
        // Only the work variables are emptied. The global one stays, and it is the one variable
        // reported afterwards.
        EXPECT_EQ(g.rs.variables.globals().size(), 1u);
        EXPECT_EQ(calls, (std::vector<std::string>{"backlog", "debugger"}));
        EXPECT_EQ(reports.take("var"), (std::vector<std::string>{"g\t7\t1"}));
    }
}

TEST(SystemTag, SaveModeIsOnOnlyForOn) {
    const struct {
        const char* mode;
        uint8_t saveMode;
    } cases[] = {{"on", 1}, {"ON", 1}, {"On", 1}, {"off", 0}, {"", 0}, {"true", 0}, {"1", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        InterpreterGame g;
        // The mode starts at the opposite of what is expected, so each case has to make a change.
        // An empty or unknown mode therefore has to switch it off, not leave it as it was.
        g.rs.saveMode = c.saveMode ? 0 : 1;
        run(g, std::string("<SYSTEM cmd=\"1\" value=\"SAVEMODE\" mode=\"") + c.mode + "\">");
        EXPECT_EQ(g.rs.saveMode.load(), c.saveMode);
    }
}

TEST(SystemTag, ShadingAndExtraCgByTypeOrByTheQuestion) {
    const struct {
        const char* attributes;
        // Without an answer the tag carries no message and no box may appear. With one, the answer
        // decides and type is ignored, so Yes together with type 0 gives the same result as type
        // 1.
        std::optional<platform::Answer> answer;
        // The two settings run in opposite directions: the "on" side stores 0 for shading but 1
        // for ExtraCG.
        uint32_t shading; // after "Shading"
        uint32_t extraCg; // after "extraCG"
    } cases[] = {
        {"type=\"1\"", {}, 0, 1},
        {"type=\"TRUE\"", {}, 0, 1},
        {"type=\"0\"", {}, 1, 0},
        {"type=\"yes\"", {}, 1, 0},
        {"", {}, 1, 0}, // no type: the "off" side
        {"message=\"要吗？\" type=\"0\"", platform::Answer::Yes, 0, 1}, // the question wins
        {"message=\"要吗？\" type=\"1\"", platform::Answer::No, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        InterpreterGame g;
        frametest::ScopedMemorySettings settings;
        frametest::RecordedBoxes boxes(platform::Answer::Cancel);
        // 7 is neither of the values the tag may store, so a setting that was left untouched
        // cannot pass for a correct one.
        playerSettings().shading = 7;
        playerSettings().ExtraCG = 7;
        for (const char* value : {"Shading", "extraCG"}) {
            // Each tag asks its own question, so an answer is put in before each of the two. That
            // is also why two boxes are expected at the end.
            if (c.answer)
                boxes.answer(*c.answer);
            run(g, std::string("<SYSTEM cmd=\"1\" value=\"") + value + "\" " + c.attributes + ">");
        }
        EXPECT_EQ(playerSettings().shading.get(), c.shading);
        EXPECT_EQ(playerSettings().ExtraCG.get(), c.extraCg);
        const auto asked = boxes.boxes();
        ASSERT_EQ(asked.size(), c.answer ? 2u : 0u);
        for (const auto& box : asked) {
            EXPECT_EQ(box.text, "要吗？");
            EXPECT_EQ(box.caption, "確認");
        }
        // The settings are reached without the game object, so they are set back here and do not
        // depend on g going away.
        playerSettings().shading = 0;
        playerSettings().ExtraCG = 0;
    }
}

TEST(SystemTag, SceneChangeEndsSkipModeOnlyWithSkipStop) {
    const struct {
        uint32_t skipStop;
        uint8_t skipping;
        uint8_t skippingAfter;
    } cases[] = {{1, 1, 0}, {0, 1, 1}, {1, 0, 0}};
    // Skip mode ends only when SkipStop is 1 and skipping was on. The last case makes sure that a
    // scene change does not turn skipping on.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.skipStop);
        InterpreterGame g;
        playerSettings().SkipStop = c.skipStop;
        g.game.holdSkip = c.skipping;
        run(g, "<SYSTEM cmd=\"1\" value=\"scenechange\">");
        EXPECT_EQ(g.game.holdSkip.load(), c.skippingAfter);
        playerSettings().SkipStop = 0;
    }
}

TEST(SystemTag, CgcountStoresHowManyListedPicturesWereSeen) {
    InterpreterGame g;
    // Only the part before the first comma is the picture's name. ev01 is listed twice but counted
    // once, and ev02 is listed but not seen.
    g.folder.write("data/list1.txt", "ev01,1\nev02\nev03,0,extra\nev01\n");
    g.folder.write("data/list2.txt", "ev04\nev05");
    graphics::SeenPictures& seen = graphics::graphicsState(g.game).scene.seen;
    for (const char* n : {"ev01", "ev03", "ev05", "other"})
        seen.add(n);
    Reports reports;
    // The leading # of workname is dropped, so the result is stored under "n". The file that does
    // not exist and the empty entry after the last semicolon add nothing and do not stop the
    // count.
    run(g, "<SYSTEM cmd=\"1\" value=\"cgcount\" workname=\"#n\" src=\"list1.txt;list2.txt;missing.txt;\">");
    const script::Variable* n = g.rs.variables.find("n");
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->value.str(), "3"); // ev01 once, ev03, ev05; "other" is in no list
    EXPECT_EQ(reports.take("cgcount"), (std::vector<std::string>{"n\t3"}));
    // With no list at all the variable is still set, to 0, so a script that reads it finds a
    // number.
    run(g, "<SYSTEM cmd=\"1\" value=\"cgcount\" workname=\"m\" src=\"\">");
    EXPECT_EQ(g.rs.variables.find("m")->value.str(), "0");
}

TEST(SystemTag, HandsEndingGalleryAndCompletionOnWithTheirAttributes) {
    InterpreterGame g;
    std::vector<std::string> calls;
    runtime::SystemSeams& s = g.rs.seams.system;
    s.endingRoll = [&](const runtime::EndingRequest& r) {
        // skip arrives already worked out: with seen at 1, "seen=1" prints 1 and "seen=2" prints
        // 0. hasEnd tells whether the tag had an end attribute, so the first line shows 0 with no
        // text behind it and the second shows 1E.
        calls.push_back("ending " + std::to_string(r.skip) + " " + r.roll.str() + " " + r.files.str() + " " +
                        std::to_string(r.hasEnd) + r.end.str() + " " + r.logo.str());
    };
    s.openGallery = [&](const runtime::GalleryRequest& r) {
        calls.push_back("gallery " + r.list.str() + " " + r.nextFile.str() + " " + std::to_string(r.nextX) + "," +
                        std::to_string(r.nextY) + " " + r.backFile.str() + " " + std::to_string(r.backX) + "," +
                        std::to_string(r.backY));
    };
    s.showCompletion = [&](int32_t count, int32_t total) {
        calls.push_back("completion " + std::to_string(count) + "/" + std::to_string(total));
    };
    g.rs.variables.set("seen", "1", script::Scope::Work);
    run(g, "<SYSTEM cmd=\"1\" value=\"ending\" skip=\"seen=1\" roll=\"staff\" file=\"a;b\" logo=\"L\">");
    run(g, "<SYSTEM cmd=\"1\" value=\"ending\" skip=\"seen=2\" roll=\"r\" end=\"E\">");
    run(g, "<SYSTEM cmd=\"1\" value=\"cgmode\" list=\"cg.txt\" nextfile=\"nx\" nextx=\"700\" nexty=\"-5\" "
           "backfile=\"bk\" backx=\"10\" backy=\"20\">");
    run(g, "<SYSTEM cmd=\"1\" value=\"exmode\" count=\"3\" total=\"25\">");
    // A total of 0 must not reach showCompletion, so five tags lead to four calls.
    run(g, "<SYSTEM cmd=\"1\" value=\"exmode\" count=\"3\" total=\"0\">"); // no percentage of nothing
    EXPECT_EQ(calls, (std::vector<std::string>{"ending 1 staff a;b 0 L", "ending 0 r  1E ",
                                               "gallery cg.txt nx 700,-5 bk 10,20", "completion 3/25"}));
}

TEST(SystemUrl, OpensHttpAddressesWithoutSpacesOrControlCharacters) {
    const struct {
        std::string value;
        std::optional<std::string> address;
    } cases[] = {
        {"example.org/a?b=1", "http://example.org/a?b=1"},
        {"例え.jp", "http://例え.jp"},
        {"", std::nullopt},
        {"example.org\n/x", std::nullopt},
        {"example.org\r", std::nullopt},
        {"exa mple.org", std::nullopt},
        {"example.org\t", std::nullopt},
        {std::string("ex\0ample", 8), std::nullopt},
        {"example.org\x7f", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const std::optional<ScanString> a = runtime::webAddressFor(c.value);
        // Stops the test when only one side has an address, so the comparison below can read both.
        ASSERT_EQ(a.has_value(), c.address.has_value());
        if (a) {
            EXPECT_EQ(a->str(), *c.address);
        }
    }
}

TEST(SystemUrl, ABadAddressIsNeitherSentNorOpened) {
    InterpreterGame g;
    int opened = 0;
    g.game.hooks.dialogs.openWebAddress = [&](const ScanString&) { ++opened; };
    Reports reports;
    run(g, "<SYSTEM cmd=\"1\" value=\"url\" url=\"example.org\n/x\">");
    run(g, "<SYSTEM cmd=\"1\" value=\"url\" url=\"\">");
    EXPECT_EQ(opened, 0);
    const auto lines = reports.take("url");
    // An address that is refused still leaves a report, and so does the empty one.
    ASSERT_EQ(lines.size(), 2u);
    // The line break is written out as a backslash and an n, which keeps the report on one line.
    // Searching with rfind from position 0 is a test for how the line starts, so the reason behind
    // it may change.
    EXPECT_EQ(lines[0].rfind("example.org\\n/x\tnot opened", 0), 0u) << lines[0];
}

// A game folder with programs of every kind, and one outside it.
class SystemExec : public ::testing::Test {
protected:
    // The folder holds one example for each way a name can be accepted or refused. The marks are
    // relative paths, so they also show in which folder a program ran; only the script outside the
    // game gets a full path, so its mark would land in the game folder.
    void SetUp() override {
        const fs::path root = g.folder.path();
        // Each program leaves a file named after itself when it runs.
        const auto script = [](const std::string& mark) { return "#!/bin/sh\necho ran > '" + mark + "'\n"; };
        writeFile(root / "run.sh", script("run.ran"), true);
        writeFile(root / "tools/Tool.sh", script("../tool.ran"), true);
        writeFile(root / "my prog.sh", script("myprog.ran"), true);
        writeFile(root / "plain.sh", script("plain.ran"), false);
        // The length is given because the text contains a zero byte. The file is marked
        // executable, so it has to be refused for being a Windows program and not for its mode.
        writeFile(root / "game.exe", std::string("MZ\x90\0", 4) + "windows", true);
        writeFile(outside.path() / "evil.sh", script(root.string() + "/evil.ran"), true);
        // The link lies inside the game but leads outside. It is refused only if the check looks
        // at where the link ends and not at its name.
        fs::create_symlink(outside.path() / "evil.sh", root / "link.sh");
    }
    bool ran(const std::string& mark) const { return fs::exists(g.folder.path() / mark); }

    frametest::TempGameFolder outside; // made first, so the game folder is the current one
    InterpreterGame g;
};

TEST_F(SystemExec, ChoosesOnlyProgramsInsideTheGame) {
    const std::string game = fs::current_path().string();
    const std::string evil = (outside.path() / "evil.sh").string();
    const struct {
        std::string name;
        std::string program; // relative to the game folder; empty: refused
        std::string refusal; // the start of the reason
    } cases[] = {
        {"run.sh", "run.sh", ""},
        {"RUN.SH", "run.sh", ""}, // names are matched without case
        {"tools\\tool.sh", "tools/Tool.sh", ""},
        {"my prog.sh", "my prog.sh", ""}, // a space is part of the name, not an argument
        {"", "", "no program"},
        {"..\\run.sh", "", "the name climbs"},
        {"tools\\..\\run.sh", "", "the name climbs"},
        {"tools/../../x", "", "the name climbs"},
        {"run.sh; touch pwned", "", "no such file"},
        {"run.sh && touch pwned", "", "no such file"},
        {"$(touch pwned)", "", "no such file"},
        {"`touch pwned`", "", "no such file"},
        {"\"run.sh\"", "", "no such file"},
        {"'run.sh'", "", "no such file"},
        {"run.sh --flag", "", "no such file"},
        {"run.sh\n", "", "no such file"},
        {"tools", "", "not a file"},
        {evil, "", "outside"},
        {"/bin/sh", "", "outside"},
        {"link.sh", "", "outside"}, // a link out of the game
        {"game.exe", "", "a Windows program"},
        {"plain.sh", "", "not executable"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The last argument is the list of data folders that count as inside. It is empty here, so
        // only the game folder does.
        const runtime::ProgramChoice choice = runtime::chooseProgram(platform::fromUtf8(c.name), game, {});
        if (c.program.empty()) {
            EXPECT_TRUE(choice.hostPath.empty());
            // Only the start of the reason is compared; the full text is printed when the test
            // fails.
            EXPECT_EQ(choice.refusal.rfind(c.refusal, 0), 0u) << choice.refusal;
        } else {
            EXPECT_EQ(choice.refusal, "");
            EXPECT_EQ(choice.hostPath, (fs::path(game) / c.program).string());
        }
    }
}

TEST_F(SystemExec, ADataFolderOnOpticalMediaCountsAsInside) {
    frametest::TempGameFolder disc; // the current folder while it lives
    writeFile(disc.path() / "DATA/setup.sh", "#!/bin/sh\n", true);
    const std::vector<ScanString> folders{ScanString(platform::fromUtf8(disc.path().string() + "/DATA"))};
    // Naming the folder in the call only allows programs from it. The file is found only once
    // addDataFolder has put the folder on the search list, so the same call fails here and
    // succeeds below.
    EXPECT_EQ(runtime::chooseProgram("setup.sh", g.folder.path().string(), folders).refusal,
              "no such file in the game folder or its data folders"); // not on the folder list yet
    resource::addDataFolder(folders[0].view());
    // Making disc moved the current folder there, where DATA would lie below it. Going back to the
    // game folder leaves the data folder list as the way to find setup.sh.
    fs::current_path(g.folder.path());
    const runtime::ProgramChoice choice = runtime::chooseProgram("setup.sh", g.folder.path().string(), folders);
    EXPECT_EQ(choice.refusal, "");
    EXPECT_EQ(choice.hostPath, (disc.path() / "DATA/setup.sh").string());
    // The same file, named from the game folder, is outside it unless the folder is listed.
    EXPECT_EQ(runtime::chooseProgram(platform::fromUtf8((disc.path() / "DATA/setup.sh").string()),
                                     g.folder.path().string(), {})
                  .refusal.rfind("outside", 0),
              0u);
    // The list of data folders does not belong to g, so it is emptied here for the tests that
    // follow. The current folder then goes back to the one disc had made current, while disc still
    // exists.
    resource::clearDataFolders();
    fs::current_path(disc.path());
}

TEST_F(SystemExec, BadNamesStartNothingAndSayWhy) {
    // A quoted name can only come through a variable: the tag's own quotes end the value.
    g.rs.variables.set("quoted", "\"run.sh\"", script::Scope::Work);
    Reports reports;
    for (const char* name : {"..\\run.sh", "run.sh; touch pwned", "link.sh", "game.exe", "plain.sh",
                             "{quoted}", "tools\\..\\run.sh"}) {
        SCOPED_TRACE(name);
        run(g, std::string("<SYSTEM cmd=\"1\" value=\"exec\" exec=\"") + name + "\">");
    }
    // A tag with no exec attribute also leaves a report, which makes eight lines for the seven
    // names above. The line at index 3 belongs to game.exe, the fourth name, so the order of the
    // names matters.
    run(g, "<SYSTEM cmd=\"1\" value=\"exec\">");
    for (const char* mark : {"run.ran", "evil.ran", "plain.ran", "pwned"})
        EXPECT_FALSE(ran(mark)) << mark;
    const auto lines = reports.take("exec");
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[3], "game.exe\tnot run: a Windows program, which cannot run here");
}

TEST_F(SystemExec, WaitsForTheProgramUnlessFlagIsTrue) {
    Reports reports;
    // tool.sh writes its mark to ../tool.ran. The mark turns up in the game folder only if the
    // program was started with tools as its current folder.
    run(g, "<SYSTEM cmd=\"1\" value=\"exec\" exec=\"tools\\tool.sh\">");
    EXPECT_TRUE(ran("tool.ran")); // it ran in its own folder, and ended before the tag did
    // This one waits for a file that only appears after the tag has returned.
    writeFile(g.folder.path() / "later.sh",
              "#!/bin/sh\ni=0\nwhile [ ! -e go ] && [ $i -lt 500 ]; do sleep 0.02; i=$((i+1)); done\n"
              "echo ran > later.ran\n",
              true);
    run(g, "<SYSTEM cmd=\"1\" value=\"exec\" exec=\"later.sh\" flag=\"true\">");
    // The script is still waiting for the file "go", for up to 500 * 0.02 = 10 seconds. If the tag
    // had waited for it, the mark would be there by now.
    EXPECT_FALSE(ran("later.ran"));
    writeFile(g.folder.path() / "go", "", false);
    // Waits up to 500 * 20 ms = 10 seconds, and stops as soon as the mark appears.
    for (int i = 0; i < 500 && !ran("later.ran"); ++i)
        platform::sleepMs(20);
    EXPECT_TRUE(ran("later.ran"));
    // The word at the end tells the two ways apart: "ended" after waiting, "started" without. The
    // backslash in the name is doubled in the report.
    EXPECT_EQ(reports.take("exec"), (std::vector<std::string>{"tools\\\\tool.sh\tended", "later.sh\tstarted"}));
}

TEST(SystemView, OpensOnLayers41To43AndClosesThemAgain) {
    InterpreterGame g;
    graphics::MaskedPicture p;
    ASSERT_TRUE(p.create(8, 4, 24));
    for (const char* n : {"view1.png", "view2.png", "view3.png"})
        ASSERT_TRUE(resource::image::writePicture(p, n, resource::image::WriteFormat::Png));
    graphics::Screen& screen = graphics::graphicsState(g.game).screen;
    graphics::MaskedPicture other;
    // Layer 41 is taken before a view opens, so the close below has something it could wrongly
    // remove.
    screen.addLayer(41, &other); // someone else's layer
    g.game.holdSkip = 1;         // the steps' waits return at once
    run(g, "<SYSTEM VIEW=\"close\">"); // no view open: nothing is touched
    ASSERT_NE(screen.findLayer(41), nullptr);
    EXPECT_EQ(screen.findLayer(41)->picture, &other);

    run(g, "<SYSTEM VIEW=\"open\">");
    const struct {
        int32_t id;
        int32_t opacity;
    } open[] = {{41, 45}, {42, 45}, {43, 90}};
    for (const auto& l : open) {
        SCOPED_TRACE(l.id);
        const graphics::ScreenLayer* layer = screen.findLayer(l.id);
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->top, 0); // back at its resting place after ten steps of 10 pixels
        EXPECT_EQ(layer->left, 0);
        EXPECT_EQ(layer->opacity, l.opacity);
        EXPECT_TRUE(layer->visible);
        ASSERT_NE(layer->picture, nullptr);
        // The picture is 8 pixels wide, as written above, so layer 41 now shows the view's picture
        // and no longer the one put there first.
        EXPECT_EQ(layer->picture->width(), 8);
    }
    run(g, "<SYSTEM VIEW=\"anything\">"); // any value but OPEN closes
    // Closing removes all three, layer 41 included; the picture that was on it before is not put
    // back.
    for (int32_t id : {41, 42, 43})
        EXPECT_EQ(screen.findLayer(id), nullptr) << id;
    EXPECT_EQ(g.rs.view, nullptr);
}

// The answer is 0 only with a battery, off the mains, and with the charge at or below the level:
// 50 against 50 gives 0, 51 gives 1. The limit is taken as it comes, so a level of -20 can't be
// reached, while 0 percent against 0 still gives 0.
TEST(SystemBattery, AnswersNoSaveUnlessOnALowBattery) {
    const struct {
        bool hasBattery;
        bool onMains;
        int32_t percent;
        int32_t use;
        int32_t answer;
    } cases[] = {
        {false, false, 100, 50, 1}, // a desktop machine
        {true, true, 5, 50, 1},     // charging
        {true, false, 51, 50, 1},
        {true, false, 50, 50, 0},
        {true, false, 5, 50, 0},
        {true, false, 0, 0, 0},
        {true, false, 100, 100, 0},
        {true, false, 3, -20, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.percent << " " << c.use);
        EXPECT_EQ(frame::batteryAnswer(c.hasBattery, c.onMains, c.percent, c.use), c.answer);
    }
}

TEST(SystemBattery, ReadsThePowerSupplyFolder) {
    frametest::TempGameFolder folder;
    const fs::path root = folder.path();
    // Writes one folder for each supply, with one value in each file and a line break after it.
    // Calling it again with the same name overwrites the files, which is how AC goes from offline
    // to online below.
    const auto supply = [&](const std::string& name, std::initializer_list<std::pair<const char*, const char*>> files) {
        for (const auto& [file, value] : files)
            writeFile(root / name / file, std::string(value) + "\n", false);
    };
    const auto state = [&] { return platform::powerStateFromSysfs(root.string()); };
    EXPECT_FALSE(state().hasBattery); // nothing listed: a machine without a battery
    supply("AC", {{"type", "Mains"}, {"online", "0"}});
    supply("BAT0", {{"type", "Battery"}, {"present", "1"}, {"capacity", "37"}});
    // The scope "Device" marks the battery of an attached device, not of the machine. Its 2
    // percent must not count, and neither must the 1 percent of BAT1, which is not present; 37
    // from BAT0 is left.
    supply("hid-mouse", {{"type", "Battery"}, {"scope", "Device"}, {"capacity", "2"}});
    supply("BAT1", {{"type", "Battery"}, {"present", "0"}, {"capacity", "1"}});
    platform::PowerState s = state();
    EXPECT_TRUE(s.hasBattery);
    EXPECT_FALSE(s.onMains);
    EXPECT_EQ(s.percent, 37);
    supply("BAT2", {{"type", "Battery"}, {"capacity", "garbage"}}); // unreadable: counted full
    supply("BAT3", {{"type", "Battery"}, {"capacity", "250"}});
    // Two more batteries do not move the figure. A mean with two full ones would give (37 + 100 +
    // 100) / 3 = 79.
    EXPECT_EQ(state().percent, 37);
    supply("AC", {{"type", "Mains"}, {"online", "1"}});
    EXPECT_TRUE(state().onMains);
}

namespace {

// A started game whose script thread runs the given SYSTEM tags once, one a step, then
// stays out of the way until the game ends.
void startWithTags(frametest::GameHarness& h, std::vector<std::string> tags) {
    // States are attached before any thread runs, as at start-up.
    (void)runtime::runtimeState(h.game());
    (void)graphics::graphicsState(h.game());
    // The step function is called again for as long as the game runs, so done is kept inside the
    // lambda and the tags run the first time only.
    ASSERT_TRUE(h.start([tags = std::move(tags), done = false](OCGame& g) mutable {
        if (!done) {
            done = true;
            for (const std::string& t : tags)
                runtime::systemTag(g, ScanString(platform::fromUtf8(t)));
            // Set after the last tag has returned. The tests wait for it as the sign that all tags
            // are through, and while it is unset a tag is still at work.
            runtime::runtimeState(g).endRequested = true;
        }
        // Holds the script thread here until the game quits, so it does not spin through empty
        // steps while the test looks at the results.
        g.quitEvent.event()->wait();
        return false;
    }));
}

// Tries 1500 times with 2 ms between, so at least 3 seconds before it gives up. Queued window work
// is run before each look at the condition, so what the script thread hands over gets done while
// the test waits.
bool eventually(const std::function<bool()>& condition, frametest::GameHarness& h) {
    for (int i = 0; i < 1500; ++i) {
        h.windows.runQueued();
        if (condition())
            return true;
        platform::sleepMs(2);
    }
    return false;
}

} // namespace

TEST(SystemWindow, ConfigAndInputnameOpenTheirDialogsUnlessTheMaskBlocksTheSettings) {
    frametest::GameHarness h;
    // The tags run on the script thread, so the hook may write to the list from there while the
    // test thread reads it. Both take this lock.
    std::mutex mutex;
    std::vector<int32_t> opened;
    h.game().hooks.dialogs.openDialog = [&](int32_t code) {
        std::lock_guard lock(mutex);
        opened.push_back(code);
    };
    // The first config tag runs before the mask is set and opens its dialog. After "#8" the second
    // one is blocked, in capitals as well, while inputname still opens: three requests, two
    // dialogs.
    startWithTags(h, {"<SYSTEM cmd=\"1\" value=\"config\">", "<SYSTEM menu=\"#8\">",
                      "<SYSTEM cmd=\"1\" value=\"CONFIG\">", "<SYSTEM cmd=\"1\" value=\"inputname\">"});
    ASSERT_TRUE(eventually([&] { return runtime::runtimeState(h.game()).endRequested.load(); }, h));
    std::lock_guard lock(mutex);
    EXPECT_EQ(opened, (std::vector<int32_t>{40003, 113}));
}

TEST(SystemWindow, BatteryOpensTheSaveScreenOnlyOnALowBattery) {
    const struct {
        // The order here is mains, battery, percent. batteryAnswer above takes battery first, so
        // rows can't be copied between the two tables.
        platform::PowerState power;
        const char* use;
        bool saveScreen;
    } cases[] = {
        {{false, true, 30}, "50", true},
        {{true, false, 100}, "50", false},  // mains power
        {{false, false, 100}, "50", false}, // no battery
        {{false, true, 60}, "50", false},
        {{false, true, 50}, "５０", true},   // full-width digits count too
        {{false, true, 5}, "", false},      // no level: only an empty battery needs a save
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.use);
        // The source replaces the machine's own power reading for the whole process. It is set
        // before the game starts and taken away again at the end of each case.
        platform::setPowerStateSource([p = c.power] { return p; });
        frametest::GameHarness h;
        std::mutex mutex;
        std::vector<std::string> screens;
        h.game().hooks.dialogs.saveLoadScreen = [&](bool save, const ScanString& comment) {
            std::lock_guard lock(mutex);
            screens.push_back(std::string(save ? "save " : "load ") + platform::toUtf8(comment.view()));
            return -1;
        };
        Reports reports;
        startWithTags(h, {std::string("<SYSTEM cmd=\"1\" value=\"battery\" use=\"") + c.use + "\">"});
        ASSERT_TRUE(eventually([&] { return runtime::runtimeState(h.game()).endRequested.load(); }, h));
        {
            std::lock_guard lock(mutex);
            // The screen must open once, for saving and not for loading, with the comment for an
            // automatic save. In the other cases it must not open at all.
            EXPECT_EQ(screens, c.saveScreen ? std::vector<std::string>{"save 自動セーブ"} : std::vector<std::string>{});
        }
        const auto lines = reports.take("battery");
        ASSERT_EQ(lines.size(), 1u);
        // The report has its figures before the tab and the decision after it; only the decision
        // is compared. One tag leaves one report, also when nothing is saved.
        EXPECT_EQ(lines[0].substr(lines[0].find('\t') + 1), c.saveScreen ? "save" : "no save");
        platform::setPowerStateSource({});
    }
}

TEST(SystemWindow, TheSoundTestShowsItsFiguresInTheTitleUntilAClick) {
    frametest::GameHarness h;
    startWithTags(h, {"<SYSTEM cmd=\"1\" value=\"test\">"});
    // Without a sound channel playing, position and length are 0.
    ASSERT_TRUE(eventually([&] { return h.window().state().title == "0 / 0"; }, h)) << h.window().state().title;
    // The title alone could be left over from a test that has already ended. This shows that the
    // tag has not returned and is still waiting for the click.
    EXPECT_FALSE(runtime::runtimeState(h.game()).endRequested.load());
    h.app.onButtonDown(platform::MouseButton::Left, 10, 10);
    ASSERT_TRUE(eventually([&] { return runtime::runtimeState(h.game()).endRequested.load(); }, h));
    // After the click the tag returns and the window gets its former title back. The title is
    // waited for on its own, as it may change a little later than the mark of the script thread.
    ASSERT_TRUE(eventually([&] { return h.window().state().title == "テスト"; }, h)) << h.window().state().title;
}
