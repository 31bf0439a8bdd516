/*
 * Checks how a loaded script gets from a jump target to a list of entries and a reading position.
 * A target is first turned into a load request; loading it fills the entries through the
 * preprocessor and tokenizer, and a label then moves the position to a marker. Some tests feed the
 * loader from files in memory, others write real files and archives and go through the resource
 * lookup. Those depend on process-wide state, such as the current folder and the program folder,
 * which has to be set before the load and put back afterwards.
 */
#include "ScriptTestSupport.h"

#include "resource/ResourceStream.h"
#include "systemDLL/resource/GameFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

TEST(ScriptNames, TargetsBecomeLoadRequests) {
    struct Case {
        const char* target;
        const char* request;
    };
    // The folder goes only before a name that has no path of its own, and ".*" goes before the
    // '#', so "main#top" gives "script\main.*#top". A bare label gets neither.
    const Case cases[] = {
        {"main", "script\\main.*"},
        {"main#top", "script\\main.*#top"},
        {"main.txt", "script\\main.txt"},
        {"main.txt#top", "script\\main.txt#top"},
        {"#top", "#top"},
        {"\\data\\main", "\\data\\main.*"},
        {"C:\\game\\main.txt", "C:\\game\\main.txt"},
        {"C:\\game\\main#top", "C:\\game\\main.*#top"},
        // A '.' anywhere (in the label too) means no wildcard.
        {"main#a.b", "script\\main#a.b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(script::loadRequest(c.target, "script\\"), c.request) << c.target;
}

namespace {

// Cuts into ten entries, 0 to 9: markers at 0, 4 and 6, "Text one" at 1, and the CR after <K> at
// 3. The CRs after the second marker and the CALC give no entry, because a marker clears text
// mode.
const char* kMain = "<MARKER name=\"top\">Text one<K>\r\n<MARKER name=\"#Second\">\r\n"
                    "<CALC workname=\"x\" operator=\"$1\">\r\n<MARKER NAME=\"top\">Last<P>\r\n";

// The source holds a pointer to this object's own files, so a copied Fixture would still read the
// files of the one it was copied from.
struct Fixture {
    scripttest::MemoryFiles files;
    script::LoadOptions options;
    Fixture() {
        files.files["script\\main.txt"] = kMain;
        files.files["script\\other.txt"] = "<MARKER name=\"x\">Other";
        options.source = files.source();
    }
};

} // namespace

TEST(LoadedScript, LabelSearchTakesTheLastMatchingMarker) {
    Fixture f;
    script::LoadedScript s;
    ASSERT_TRUE(s.load("script\\main.txt#TOP", f.options));
    EXPECT_EQ(s.fileName(), "script\\main.txt");
    EXPECT_EQ(scripttest::render(s.entries()),
              "2002:<MARKER name=\"top\">|ffff:Text one|1000:<K>|ffff:\\r|2002:<MARKER name=\"#Second\">|"
              "4000:<CALC workname=\"x\" operator=\"$1\">|2002:<MARKER NAME=\"top\">|ffff:Last|3fff:<P>|ffff:\\r");
    // Entries 0 and 6 are both named "top"; the search ends on 6, the later one, although the
    // label was written "TOP".
    EXPECT_EQ(s.position(), 6u);
    EXPECT_EQ(s.readFlags(), std::vector<uint32_t>(10, 0));

    struct Case {
        const char* request;
        size_t from;
        size_t position;
    };
    const Case cases[] = {
        {"#second", 0, 4},  // one leading '#' off both sides, no case
        {"##second", 0, 0}, // only one '#' comes off the label
        {"#nothing", 3, 3}, // no match: the position stays
        {"script\\#top", 2, 6}, // a folder is no file: only the label moves
    };
    for (const Case& c : cases) {
        s.setPosition(c.from);
        // A request without a file name returns false even when its label was found, so the
        // position is what tells a hit from a miss. The ten entries stay loaded.
        EXPECT_FALSE(s.load(c.request, f.options));
        EXPECT_EQ(s.position(), c.position) << c.request;
        EXPECT_EQ(s.entries().size(), 10u);
    }

    // A file that cannot be opened leaves the script empty under the new name.
    EXPECT_FALSE(s.load("script\\missing.txt#top", f.options));
    EXPECT_TRUE(s.entries().empty());
    EXPECT_EQ(s.fileName(), "script\\missing.txt");
    EXPECT_EQ(s.position(), 0u);
}

TEST(LoadedScript, EntriesAreReadAndMarkedInOrder) {
    Fixture f;
    script::LoadedScript s;
    ASSERT_TRUE(s.load("script\\other.txt", f.options));
    script::TagEntry e;
    // Nothing is marked by loading; an entry counts as read once nextEntry has handed it out.
    EXPECT_FALSE(s.currentRead());
    ASSERT_TRUE(s.nextEntry(e));
    EXPECT_EQ(e.code, script::tag::Marker);
    ASSERT_TRUE(s.nextEntry(e));
    EXPECT_EQ(e.text, "Other");
    EXPECT_EQ(s.readFlags(), (std::vector<uint32_t>{1, 1}));
    EXPECT_FALSE(s.nextEntry(e));
    // At the end the caller's entry is cleared as well, so "Other" does not linger in it.
    EXPECT_EQ(e.code, 0u);
    // Step back copies the entry at the position and moves back by one.
    s.setPosition(1);
    ASSERT_TRUE(s.stepBack(e));
    EXPECT_EQ(e.text, "Other");
    EXPECT_EQ(s.position(), 0u);
    // Entry 0 keeps the flag set by the first nextEntry; stepping back does not clear it.
    EXPECT_TRUE(s.currentRead());
    // At position 0 there is nowhere to move back to, so the step is refused.
    EXPECT_FALSE(s.stepBack(e));
}

TEST(LoadedScript, LoadsThroughTheResourceStream) {
    namespace fs = std::filesystem;
    // The process id keeps test runs going on at the same time out of each other's folder.
    fs::path dir = fs::temp_directory_path() / ("vn_script_" + std::to_string(::getpid()));
    fs::create_directories(dir / "Script");
    {
        std::ofstream(dir / "Script" / "Main.TXT", std::ios::binary)
            << "<INCLUDE SRC=\"part.txt\">\r\n<MARKER name=\"end\">done";
        std::ofstream(dir / "Script" / "part.txt", std::ios::binary) << "Included<K>\n";
    }
    fs::path previous = fs::current_path();
    fs::current_path(dir);
    resource::setMissingFilePrompt(false);
    script::LoadedScript s;
    // The wildcard and the case of the names are the file lookup's to resolve.
    bool loaded = s.load(script::loadRequest("main#end", "script\\"));
    // Copied out now because the next load replaces the entries and position. The assertions wait
    // until the folder is restored, since a failing ASSERT leaves the test at once and would skip
    // the clean-up.
    std::string tokens = scripttest::render(s.entries());
    size_t position = s.position();
    bool missing = s.load("script\\nothing.txt");
    fs::current_path(previous);
    fs::remove_all(dir);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(tokens, "ffff:Included|1000:<K>|ffff:\\r|2002:<MARKER name=\"end\">|ffff:done");
    // The included text comes first as entries 0 to 2, so the marker is entry 3.
    EXPECT_EQ(position, 3u);
    EXPECT_FALSE(missing);
}

TEST(LoadedScript, ReadFlagsOfFilesLeftBehindAreKeptByNameWithoutCase) {
    script::ReadFlagStore store;
    store["script\\Main.txt"] = {1, 0, 1};
    // Reaches the entry made above despite the different case and replaces its three flags with
    // two.
    store["SCRIPT\\MAIN.TXT"] = {1, 1};
    EXPECT_EQ(store.size(), 1u);
    EXPECT_EQ(store.at("script\\main.txt"), (std::vector<uint32_t>{1, 1}));
    store["script\\b.txt"] = {};
    store["script\\A.txt"] = {};
    EXPECT_EQ(store.begin()->first, "script\\A.txt");
}

namespace {

// Where the INCLUDE of sub.txt in one script finds it, each place holding its own sub.txt.
struct IncludeSearchCase {
    const char* title;
    std::vector<std::string> places; // of "disk", "pak", "data", "root", "own", "program"
    std::string script;              // the script's name: {GAME}, {PROGRAM} are filled in
    std::string programFolder;       // the process's program folder: also {PROGRAM-WIN}
    std::string included;            // what the INCLUDE inserted
};

// With the program folder "/tmp/g/prog", {PROGRAM-WIN} becomes "\TMP\G\PROG". Each search restarts
// at the beginning of the text, so a value must not contain its own key or the loop would not end.
std::string filled(std::string text, const std::string& game, const std::string& program) {
    std::string windows = program;
    for (char& c : windows)
        c = c == '/' ? '\\' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::pair<std::string, std::string> keys[] = {
        {"{GAME}", game}, {"{PROGRAM-WIN}", windows}, {"{PROGRAM}", program}};
    for (const auto& [key, value] : keys) {
        for (size_t at = text.find(key); at != std::string::npos; at = text.find(key))
            text.replace(at, key.size(), value);
    }
    return text;
}

} // namespace

TEST(LoadedScript, IncludesAreLookedForInTheScriptFolderThenInArchivesThenInDataFolders) {
    // "root" is a sub.txt directly in the game folder, which no case expects to be found: an
    // include from "script\main.txt" asks for "script\sub.txt".
    const std::vector<std::string> all = {"disk", "pak", "data", "root", "own", "program"};
    const IncludeSearchCase cases[] = {
        {"the script's folder on disk first", all, "script\\main.txt", "", "disk"},
        {"then a member of the game folder's archives", {"pak", "data", "root"}, "script\\main.txt", "", "pak"},
        {"then a member of a data folder's archives", {"data", "root"}, "script\\main.txt", "", "data"},
        {"nothing anywhere inserts nothing", {"root"}, "script\\main.txt", "", ""},
        {"a script named with '/' includes from its own folder", all, "{GAME}/other/main.txt", "", "own"},
        {"a script under the program folder includes from the game folder", all, "{PROGRAM}/script/main.txt",
         "{PROGRAM}", "disk"},
        {"the program folder is found whatever its separators and letter case", all,
         "{PROGRAM}/script/main.txt", "{PROGRAM-WIN}", "disk"},
        {"without a program folder that occurs in it, the script's own folder", all,
         "{PROGRAM}/script/main.txt", "/elsewhere", "program"},
    };
    for (const IncludeSearchCase& c : cases) {
        SCOPED_TRACE(c.title);
        testing_support::GameFolder data;
        // Declared after data so that this one ends up as the current folder, from which relative
        // script names are resolved.
        testing_support::GameFolder game; // the current folder while it lives
        const std::string gamePath = platform::fromUtf8(game.path().string());
        const std::string programPath = gamePath + "/prog";
        const std::string script = filled(c.script, gamePath, programPath);
        auto has = [&](const char* place) {
            return std::find(c.places.begin(), c.places.end(), place) != c.places.end();
        };
        if (has("disk"))
            game.write("script/sub.txt", "disk");
        if (has("pak"))
            game.write("game.pak", testing_support::makeArchive(1, {{"script\\sub.txt", "pak"}}));
        if (has("data"))
            data.write("data.pak", testing_support::makeArchive(1, {{"script\\sub.txt", "data"}}));
        if (has("root"))
            game.write("sub.txt", "root");
        if (has("own"))
            game.write("other/sub.txt", "own");
        if (has("program"))
            game.write("prog/script/sub.txt", "program");
        // The brackets keep a text entry even when nothing is inserted: "[]" against "[disk]".
        const std::string text = "[<INCLUDE SRC=\"sub.txt\">]";
        // The script itself exists in all three folders, so its load succeeds in every case and
        // only the include's result varies.
        for (const char* at : {"script/main.txt", "other/main.txt", "prog/script/main.txt"})
            game.write(at, text);
        resource::addDataFolder(platform::fromUtf8(data.path().string()) + "\\");
        // Has to come before the load, which is given no options of its own and so depends on this
        // setting.
        script::setProgramFolder(filled(c.programFolder, gamePath, programPath));

        script::LoadedScript s;
        EXPECT_TRUE(s.load(script)); // with the options a jump uses
        EXPECT_EQ(scripttest::render(s.entries()), "ffff:[" + c.included + "]");
        // The setting outlives the script object, so it is reset for the next case and for later
        // tests.
        script::setProgramFolder("");
    }
}
