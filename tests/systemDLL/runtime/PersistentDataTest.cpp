// The game's system data on disk: written and read back by a second game in the same
// folder, older save.dat files taken over and rewritten, damaged files, a write that fails,
// and the per-user save folder when the game folder cannot be written.
#include "RuntimeTestSupport.h"

#include "base/OCException.h"
#include "graphics/GraphicsState.h"
#include "platform/DataFiles.h"
#include "runtime/PersistentData.h"
#include "runtime/SystemData.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using runtimetest::InterpreterGame;

// The result of readWholeFile is not looked at, so a caller that needs the file to have been there
// must check the bytes itself, as the failed-write test does with before.empty().
std::vector<uint8_t> fileBytes(const fs::path& p) {
    std::vector<uint8_t> bytes;
    platform::readWholeFile(p.string(), bytes);
    return bytes;
}

// The parent folder is made first because a fresh game folder may have no SAVE yet. A failed
// ASSERT_EQ leaves putFile alone, not the test that called it.
void putFile(const fs::path& p, const std::vector<uint8_t>& bytes) {
    fs::create_directories(p.parent_path());
    ASSERT_EQ(platform::replaceFile(p.string(), bytes.data(), bytes.size()), 0);
}

// Turns the variables of global scope into "name=value" lines in stored order, so one vector
// comparison checks names, values, order and count together.
std::vector<std::string> globalsOf(OCGame& game) {
    std::vector<std::string> out;
    for (const script::Variable& v : runtime::runtimeState(game).variables.globals())
        out.push_back(v.name.str() + "=" + v.value.str());
    return out;
}

std::vector<std::string> seenOf(OCGame& game) {
    std::vector<std::string> out;
    for (const ScanString& s : graphics::graphicsState(game).scene.seen.names())
        out.push_back(s.str());
    return out;
}

// A second game started in the same folder, as the next run of the game.
struct NextRun {
    // The comma expression attaches the runtime before its state is asked for. It relies on game
    // being declared ahead of rs: members are built in declaration order, so game exists when this
    // initialiser runs.
    NextRun() : rs((runtime::attachRuntime(game), runtime::runtimeState(game))) {}
    OCGame game;
    runtime::RuntimeState& rs;
};

TEST(PersistentData, WhatOneRunWritesTheNextRunReads) {
    InterpreterGame g;
    g.folder.write("script/a.txt", "one<K>two<K>three<K>");
    g.rs.variables.set("cleared", "1", script::Scope::Global);
    g.rs.variables.set("work", "x", script::Scope::Work);
    g.rs.reader.loadFile("script\\a.txt", g.rs.readFlags);
    script::TagEntry entry;
    ASSERT_TRUE(g.rs.reader.nextEntry(entry));
    ASSERT_TRUE(g.rs.reader.nextEntry(entry));
    // This entry goes straight into the store for a file that was not loaded. Together with the
    // flags of script\a.txt it makes up the two entries expected in the next run.
    g.rs.readFlags["script\\other.txt"] = {0, 1};
    graphics::graphicsState(g.game).scene.seen.add("bg01");
    graphics::graphicsState(g.game).scene.seen.add("hero\\smile");
    // The two slot members get different values, 99 and 5, so mixing them up on the way to the
    // file or back would show.
    g.rs.lastSavedSlot = 99;
    g.rs.lastSavedSlotNot99 = 5;
    g.game.customColours[0] = 0x12;
    g.game.hooks.runtime.savePersistentData();

    const fs::path save = g.folder.path() / "SAVE";
    EXPECT_EQ(runtime::saveFolder(g.game), save.string());
    for (const char* name : {"save.dat", "sys01.dat", "sys02.dat"})
        EXPECT_TRUE(fs::is_regular_file(save / name)) << name;

    NextRun next;
    next.game.hooks.runtime.loadPersistentData();
    // The work variable "work" must not turn up here: the list holds the single global and nothing
    // else.
    EXPECT_EQ(globalsOf(next.game), std::vector<std::string>{"cleared=1"});
    EXPECT_EQ(seenOf(next.game), (std::vector<std::string>{"bg01", "hero\\smile"}));
    EXPECT_EQ(next.rs.lastSavedSlot, 99);
    EXPECT_EQ(next.rs.lastSavedSlotNot99, 5);
    EXPECT_EQ(next.game.customColours[0], 0x12);
    EXPECT_EQ(next.game.customColours[1], 0xFF);
    // The size has to be checked before the lookup below, because operator[] would itself add a
    // missing key.
    ASSERT_EQ(next.rs.readFlags.size(), 2u);
    EXPECT_EQ(next.rs.readFlags["script\\other.txt"], (std::vector<uint32_t>{0, 1}));
    // The current script's flags went into the store first: the next load of the file has them.
    next.rs.reader.loadFile("script\\A.TXT", next.rs.readFlags);
    const auto flags = next.rs.reader.withScript([](script::LoadedScript& s) { return s.readFlags(); });
    // The length is asserted before indexing. The first run loaded a.txt and took two entries,
    // this one asks for A.TXT, so finding 1, 1, 0 shows that the stored flags are matched without
    // regard to case and stop where reading stopped.
    ASSERT_GE(flags.size(), 3u);
    EXPECT_EQ(flags[0], 1u);
    EXPECT_EQ(flags[1], 1u);
    EXPECT_EQ(flags[2], 0u);
}

TEST(PersistentData, AVersion2SaveDatIsTakenOverAndRewrittenAsVersion4WithItsOwnFiles) {
    InterpreterGame g;
    const fs::path save = g.folder.path() / "SAVE";
    // As copied from Windows: the names in capitals.
    std::vector<uint8_t> v2;
    // Writes the low byte first: 7 becomes 07 00 00 00.
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) v2.push_back(uint8_t(v >> (8 * i))); };
    auto str = [&](std::string_view s) { u32(uint32_t(s.size())); v2.insert(v2.end(), s.begin(), s.end()); };
    u32(2);
    // The globals' count takes two bytes here, low byte first, while the counts further on take
    // four.
    v2.push_back(1), v2.push_back(0);
    str("g"), str("v");
    // One script with two flags of a single byte each. They come back as the 32-bit values {1, 0}
    // in the store.
    u32(1), str("script\\a.txt"), u32(2), v2.push_back(1), v2.push_back(0);
    u32(7);
    u32(1), str("ev01");
    for (uint32_t w : {1u, 0u, 0u, 0u, 40u, 60u, 20u})
        u32(w);
    u32(0);
    putFile(save / "SAVE.DAT", v2);
    // A sys01.dat beside an old save.dat is not read: the store comes from save.dat.
    putFile(save / "sys01.dat", runtime::writeReadFlagFile({{"stale.txt", {1}}}));

    g.game.hooks.runtime.loadPersistentData();
    EXPECT_EQ(globalsOf(g.game), std::vector<std::string>{"g=v"});
    EXPECT_EQ(seenOf(g.game), std::vector<std::string>{"ev01"});
    ASSERT_EQ(g.rs.readFlags.size(), 1u);
    EXPECT_EQ(g.rs.readFlags.begin()->first, "script\\a.txt");
    EXPECT_EQ(g.rs.lastSavedSlot, 7);
    // This layout holds one slot number, and the 7 ends up in both members.
    EXPECT_EQ(g.rs.lastSavedSlotNot99, 7);

    g.game.hooks.runtime.savePersistentData();
    // This check needs a file system that tells SAVE.DAT and save.dat apart.
    EXPECT_FALSE(fs::exists(save / "save.dat")) << "the existing spelling is kept";
    runtime::SaveDat d;
    ASSERT_TRUE(runtime::readSaveDat(fileBytes(save / "SAVE.DAT"), d).complete);
    EXPECT_EQ(d.version, 4u);
    EXPECT_EQ(d.globals.size(), 1u);
    EXPECT_EQ(d.lastSavedSlotNot99, 7);
    script::ReadFlagStore store;
    uint32_t version = 0;
    ASSERT_TRUE(runtime::readReadFlagFile(fileBytes(save / "sys01.dat"), store, version).complete);
    // The comparison covers the whole store, so it also shows that the stale.txt entry was
    // replaced when sys01.dat was rewritten.
    EXPECT_EQ(store, (script::ReadFlagStore{{"script\\a.txt", {1, 0}}}));
    std::vector<ScanString> seen;
    ASSERT_TRUE(runtime::readSeenPictureFile(fileBytes(save / "sys02.dat"), seen, version).complete);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].str(), "ev01");
}

TEST(PersistentData, WithoutSaveDatNothingIsReadAndADamagedOneKeepsWhatCameFirst) {
    InterpreterGame g;
    const fs::path save = g.folder.path() / "SAVE";
    putFile(save / "sys01.dat", runtime::writeReadFlagFile({{"a.txt", {1}}}));
    putFile(save / "sys02.dat", runtime::writeSeenPictureFile({"bg"}));
    g.game.hooks.runtime.loadPersistentData();
    EXPECT_TRUE(g.rs.readFlags.empty());
    EXPECT_TRUE(seenOf(g.game).empty());
    EXPECT_EQ(g.rs.lastSavedSlot, -1);

    runtime::SaveDat d;
    d.globals = {{"first", "1"}, {"second", "2"}};
    d.lastSavedSlot = 3;
    std::vector<uint8_t> bytes = runtime::writeSaveDat(d);
    // 12 bytes stand before the globals and 2 hold their count. The first global takes 4 + 5 + 4 +
    // 1 = 14 bytes for "first" and "1"; the last 6 are the length word of "second" and its letters
    // "se".
    bytes.resize(12 + 2 + 14 + 6); // cut inside the second global
    putFile(save / "save.dat", bytes);
    // sys01.dat and sys02.dat from the first half still lie in the folder, so the empty flags and
    // pictures below show that damage in save.dat keeps them from being taken in as well.
    NextRun next;
    next.game.hooks.runtime.loadPersistentData();
    EXPECT_EQ(globalsOf(next.game), std::vector<std::string>{"first=1"});
    EXPECT_EQ(next.rs.lastSavedSlot, 3);
    EXPECT_TRUE(next.rs.readFlags.empty()) << "reading ends at the damage";
    EXPECT_TRUE(seenOf(next.game).empty());
}

TEST(PersistentData, AFailedWriteRaisesTheEngineErrorAndKeepsTheEarlierFile) {
    InterpreterGame g;
    g.rs.variables.set("small", "1", script::Scope::Global);
    g.game.hooks.runtime.savePersistentData();
    const fs::path saveDat = g.folder.path() / "SAVE" / "save.dat";
    const std::vector<uint8_t> before = fileBytes(saveDat);
    ASSERT_FALSE(before.empty());
    g.rs.variables.set("big", std::string(200000, 'x'), script::Scope::Global);
    // The file size limit stands in for a full disk.
    const pid_t pid = fork();
    if (pid == 0) {
        // By default SIGXFSZ ends the process. Ignored, it lets the oversized write fail with
        // EFBIG, which is the code the child looks for.
        signal(SIGXFSZ, SIG_IGN);
        // 64 KiB is far below the 200000 characters of "big". The limit is set in the child so
        // that the test process keeps its own.
        rlimit limit{65536, 65536};
        setrlimit(RLIMIT_FSIZE, &limit);
        try {
            g.game.hooks.runtime.savePersistentData();
        } catch (const OCErrorException& e) {
            // _exit leaves without running destructors, so the child does not tear down g and its
            // temporary folder while the parent still needs them.
            _exit(e.code() == EFBIG ? 0 : 3);
        }
        _exit(2);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // WEXITSTATUS has a meaning only after a normal exit, so a child ended by a signal must fail
    // here first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: no error raised, 3: another error";
    EXPECT_EQ(fileBytes(saveDat), before);
}

// Runs fn as an unprivileged user (root writes anywhere); answers its exit code.
template <typename Fn>
int asUser(Fn fn) {
    const pid_t pid = fork();
    if (pid == 0) {
        // The group is changed before the user, since a process that has given up root may no
        // longer change its group. A test not run as root keeps its own user.
        if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(100);
        _exit(fn());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // 100 and 200 lie outside the codes 0 to 5 of the caller below, so a failed change of user or
    // a death by signal can be told from a failed step.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
}

TEST(PersistentData, AGameFolderThatCannotBeWrittenSavesUnderTheUsersDataFolder) {
    frametest::TempGameFolder top;
    const fs::path game = top.path() / "disc";
    const fs::path data = top.path() / "data";
    const fs::path writableGame = top.path() / "copy";
    fs::create_directories(game);
    fs::create_directories(data);
    fs::create_directories(writableGame);
    fs::create_directories(game / "save"); // a read-only SAVE of the disc, in any case
    // Handing files to another owner needs root. The game folder and its save folder are left out
    // of the list, so the child meets them as a stranger with read access.
    for (const fs::path& p : {data, writableGame, top.path()})
        ASSERT_EQ(chown(p.c_str(), 65534, 65534), 0);
    fs::permissions(game / "save", fs::perms(0555));
    fs::permissions(game, fs::perms(0555));
    // Set before the fork inside asUser, so that the child inherits it.
    setenv("XDG_DATA_HOME", data.c_str(), 1);

    const int rc = asUser([&] {
        if (runtime::chooseSaveFolder(writableGame.string(), "My Game") != (writableGame / "SAVE").string())
            return 1;
        // The slash in the name becomes an underscore; kept, it would split the name into two
        // folders.
        if (runtime::chooseSaveFolder(game.string(), "My/Game") != (data / "korvane" / "My_Game" / "SAVE").string())
            return 2;
        // A whole run through the fallback: written there, read back from there.
        if (chdir(game.c_str()) != 0)
            return 3;
        {
            // The inner block ends the first game before the second one starts, as between two
            // runs.
            OCGame first;
            runtime::attachRuntime(first);
            first.name = std::string_view("Disc Game");
            runtime::runtimeState(first).variables.set("seen", "yes", script::Scope::Global);
            first.hooks.runtime.savePersistentData();
        }
        if (!fs::is_regular_file(data / "korvane" / "Disc Game" / "SAVE" / "save.dat"))
            return 4;
        OCGame second;
        runtime::attachRuntime(second);
        second.name = std::string_view("Disc Game");
        second.hooks.runtime.loadPersistentData();
        const auto& globals = runtime::runtimeState(second).variables.globals();
        return globals.size() == 1 && globals[0].value.str() == "yes" ? 0 : 5;
    });
    unsetenv("XDG_DATA_HOME");
    // Write permission is given back so that the temporary folder can be emptied and removed at
    // the end.
    fs::permissions(game, fs::perms(0755));
    fs::permissions(game / "save", fs::perms(0755));
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(fs::is_empty(game / "save"));
}

} // namespace
