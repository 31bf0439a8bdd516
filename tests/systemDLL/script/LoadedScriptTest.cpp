#include "ScriptTestSupport.h"

#include "resource/ResourceStream.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

TEST(ScriptNames, TargetsBecomeLoadRequests) {
    struct Case {
        const char* target;
        const char* request;
    };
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

const char* kMain = "<MARKER name=\"top\">Text one<K>\r\n<MARKER name=\"#Second\">\r\n"
                    "<CALC workname=\"x\" operator=\"$1\">\r\n<MARKER NAME=\"top\">Last<P>\r\n";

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
    EXPECT_FALSE(s.currentRead());
    ASSERT_TRUE(s.nextEntry(e));
    EXPECT_EQ(e.code, script::tag::Marker);
    ASSERT_TRUE(s.nextEntry(e));
    EXPECT_EQ(e.text, "Other");
    EXPECT_EQ(s.readFlags(), (std::vector<uint32_t>{1, 1}));
    EXPECT_FALSE(s.nextEntry(e));
    EXPECT_EQ(e.code, 0u);
    // Step back copies the entry at the position and moves back by one.
    s.setPosition(1);
    ASSERT_TRUE(s.stepBack(e));
    EXPECT_EQ(e.text, "Other");
    EXPECT_EQ(s.position(), 0u);
    EXPECT_TRUE(s.currentRead());
    EXPECT_FALSE(s.stepBack(e));
}

TEST(LoadedScript, LoadsThroughTheResourceStream) {
    namespace fs = std::filesystem;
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
    std::string tokens = scripttest::render(s.entries());
    size_t position = s.position();
    bool missing = s.load("script\\nothing.txt");
    fs::current_path(previous);
    fs::remove_all(dir);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(tokens, "ffff:Included|1000:<K>|ffff:\\r|2002:<MARKER name=\"end\">|ffff:done");
    EXPECT_EQ(position, 3u);
    EXPECT_FALSE(missing);
}

TEST(LoadedScript, ReadFlagsOfFilesLeftBehindAreKeptByNameWithoutCase) {
    script::ReadFlagStore store;
    store["script\\Main.txt"] = {1, 0, 1};
    store["SCRIPT\\MAIN.TXT"] = {1, 1};
    EXPECT_EQ(store.size(), 1u);
    EXPECT_EQ(store.at("script\\main.txt"), (std::vector<uint32_t>{1, 1}));
    store["script\\b.txt"] = {};
    store["script\\A.txt"] = {};
    EXPECT_EQ(store.begin()->first, "script\\A.txt");
}
