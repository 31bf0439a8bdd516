/*
 * Runs one common routine over the in-memory store and the file-backed store, so both are held to
 * the same behaviour: open, create, write, reopen, read and delete. The file-backed store works in
 * a temporary folder, where its files can be looked for or written by hand in advance. Separate
 * tests cover the text-to-number rules and the mapping of game names to file names.
 */
#include "platform/CodePage.h"
#include "platform/SettingsStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using platform::KeyOpen;

namespace {

// Owns a fresh folder for one test and deletes it with its contents on destruction. Tests declare
// it before the store, so the store is gone by the time the folder is removed.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vn-settings-XXXXXX").string();
        // mkdtemp writes the unique name over the X characters in place, which is why the pattern
        // is a modifiable string.
        m_path = mkdtemp(pattern.data());
    }
    ~TempFolder() {
        // The overload with an error code reports failure without throwing, as a destructor must
        // not throw.
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// What every store must do.
void exerciseStore(platform::SettingsStore& store) {
    EXPECT_FALSE(store.openKey("game", KeyOpen::Existing)); // not there yet: not created
    {
        // The inner scope closes this key before the next open, so the values read back come from
        // the store and not from a key still held.
        auto key = store.openKey("game", KeyOpen::Create);
        ASSERT_TRUE(key);
        EXPECT_FALSE(key->queryDword("XPos").has_value());
        ASSERT_TRUE(key->setDword("XPos", 0xFFFFFFF6u)); // -10
        ASSERT_TRUE(key->setDword("MovieMode", 2));
    }
    auto again = store.openKey("game", KeyOpen::Existing);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->queryDword("XPos"), 0xFFFFFFF6u);
    EXPECT_EQ(again->queryDword("MovieMode"), 2u);
    EXPECT_FALSE(store.openKey("other", KeyOpen::Existing));
    // Lets go of the key before it is deleted.
    again.reset();
    EXPECT_TRUE(store.deleteKey("game"));
    EXPECT_FALSE(store.openKey("game", KeyOpen::Existing));
}

} // namespace

TEST(SettingsStore, MemoryStore) {
    auto store = platform::makeMemorySettingsStore();
    exerciseStore(*store);
}

TEST(SettingsStore, QtStoreKeepsOneIniFilePerGame) {
    TempFolder folder;
    auto store = platform::makeQtSettingsStore("korvane", folder.path().string());
    exerciseStore(*store);
    {
        auto key = store->openKey("my game", KeyOpen::Create);
        ASSERT_TRUE(key->setDword("TimeOut", 20));
    }
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "korvane" / "my game.ini"));
}

TEST(SettingsStore, GarbageValuesAreNotValuesAndNeverCrash) {
    TempFolder folder;
    std::filesystem::create_directories(folder.path() / "korvane");
    // The temporary stream is destroyed at the end of the statement, so the file is written and
    // closed before the store opens it.
    std::ofstream(folder.path() / "korvane" / "g.ini")
        << "[General]\nMovieMode=abc\nTimeOut=-3\nMessageSpeed=0x10\nLogWheel=99999999999\nExtraCG=\n";
    auto store = platform::makeQtSettingsStore("korvane", folder.path().string());
    auto key = store->openKey("g", KeyOpen::Existing);
    ASSERT_TRUE(key);
    EXPECT_FALSE(key->queryDword("MovieMode").has_value());
    // Negative numbers wrap to 32 bits: -3 is 2^32 - 3.
    EXPECT_EQ(key->queryDword("TimeOut"), 0xFFFFFFFDu);
    EXPECT_EQ(key->queryDword("MessageSpeed"), 16u);
    // Values too large keep their low 32 bits, here 99999999999 - 23 * 2^32 = 1215752191.
    EXPECT_EQ(key->queryDword("LogWheel"), static_cast<uint32_t>(99999999999ull));
    EXPECT_FALSE(key->queryDword("ExtraCG").has_value());
}

TEST(SettingsStore, ParseDword) {
    struct Case {
        const char* text;
        std::optional<uint32_t> value;
    };
    // A leading space, a sign and a 0x prefix are accepted, and 4294967296 wraps to 0. Empty text,
    // a fraction or trailing letters give no value, which is different from zero.
    const Case cases[] = {
        {"0", 0u}, {"20", 20u}, {" 7", 7u}, {"-1", 0xFFFFFFFFu}, {"0x7F007F", 0x7F007Fu},
        {"4294967296", 0u}, {"", std::nullopt}, {"1.5", std::nullopt}, {"12a", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::parseDword(c.text), c.value) << c.text;
}

TEST(SettingsStore, GameNamesCannotLeaveTheOrganisationFolder) {
    struct Case {
        const char* name;
        const char* stem;
    };
    // Backslashes count as separators, and empty, "." and ".." parts are dropped. "../../etc/x"
    // therefore keeps only "etc/x", and a name with no parts left becomes "_".
    const Case cases[] = {
        {"game", "game"}, {"../../etc/x", "etc/x"}, {"a\\b", "a/b"}, {"/abs", "abs"},
        {"..", "_"},      {"", "_"},               {"./a/./b/", "a/b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::settingsFileStem(c.name), c.stem) << c.name;
    // The name goes in as code page 936 bytes and comes out as UTF-8.
    EXPECT_EQ(platform::settingsFileStem(platform::fromUtf8("游戏", 936)), "游戏");
}
