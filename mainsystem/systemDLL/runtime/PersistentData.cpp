/*
 * Keeps the data that outlives a single play in three files of the save folder: save.dat for
 * global variables, slots, colours and sound settings, one file for the read flags and one for the
 * seen pictures. Reading fills a SaveDat and applies it to the game, then reads the other two
 * files if save.dat is recent enough. Writing goes the other way: it gathers the state, replaces
 * the files one after the other and flushes the folder once at the end. The folder is chosen on
 * first use and kept in RuntimeState, and the read flags are exchanged under the reader's lock.
 */
#include "runtime/PersistentData.h"

#include "base/OCException.h"
#include "base/Report.h"
#include "frame/OCGame.h"
#include "graphics/GraphicsState.h"
#include "platform/CodePage.h"
#include "platform/DataFiles.h"
#include "platform/FileLookup.h"
#include "runtime/RuntimeState.h"
#include "runtime/SystemData.h"
#include "sound/SoundSettings.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>

namespace runtime {

namespace {

constexpr std::string_view SaveDatName = "save.dat";
constexpr std::string_view ReadFlagFileName = "sys01.dat";
constexpr std::string_view SeenPictureFileName = "sys02.dat";

// An existing entry of the folder spelled as `name` without regard to case.
std::string existingEntry(const std::string& folder, std::string_view name) {
    // With the error code, a folder that cannot be opened gives an empty loop instead of an
    // exception, and so an empty answer.
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        const std::string n = e.path().filename().string();
        if (textrules::compareNoCase(n, name) == 0)
            return n;
    }
    return {};
}

void applySaveDat(OCGame& game, RuntimeState& rs, const SaveDat& d) {
    std::deque<script::Variable> globals;
    for (const GlobalValue& g : d.globals)
        globals.push_back(script::Variable{g.name, g.value, script::Scope::Global});
    // Replaces the whole global scope, even with an empty list, whereas the parts below with a
    // `has` flag keep their present values when the file did not hold them.
    rs.variables.restore(script::Scope::Global, std::move(globals));
    if (report::active())
        for (const GlobalValue& g : d.globals)
            report::emit("var", {g.name.view(), g.value.view(), "1"});
    if (d.hasReadFlags) {
        // The read flags are shared with the reader, so they are replaced under its lock.
        std::lock_guard guard(rs.reader.lock());
        rs.readFlags = d.readFlags;
    }
    if (d.hasSeenPictures)
        graphics::graphicsState(game).scene.seen.assign(d.seenPictures);
    if (d.hasLastSlots) {
        rs.lastSavedSlot = d.lastSavedSlot;
        rs.lastSavedSlotNot99 = d.lastSavedSlotNot99;
    }
    if (d.hasColours)
        game.customColours = d.customColours;
    if (d.hasSound) {
        sound::setMusicVolume(game, d.sound.musicVolume);
        sound::setVoiceVolume(game, d.sound.voiceVolume);
        sound::setEffectVolume(game, d.sound.effectVolume);
        sound::setMusicOff(game, d.sound.musicOff);
        sound::setEffectsOff(game, d.sound.effectsOff);
        sound::setVoicesOff(game, d.sound.voicesOff);
    }
    if (d.hasVoiceSwitches) {
        // The voice list of this game.ini decides how many switches are used.
        std::vector<bool> on;
        for (uint32_t v : d.voiceSwitches)
            on.push_back(v != 0);
        sound::setVoiceSwitches(game, on);
    }
}

// Read flags and seen pictures are left out, because writeSystemData puts them into files of their
// own.
SaveDat gatherSaveDat(OCGame& game, RuntimeState& rs) {
    SaveDat d;
    for (const script::Variable& v : rs.variables.globals())
        d.globals.push_back(GlobalValue{v.name, v.value});
    d.lastSavedSlot = rs.lastSavedSlot;
    d.lastSavedSlotNot99 = rs.lastSavedSlotNot99;
    d.customColours = game.customColours;
    d.sound = sound::playerSound(game);
    for (const sound::VoiceClass& c : sound::voiceClasses(game))
        d.voiceSwitches.push_back(c.enabled ? 1 : 0);
    return d;
}

// Replaces the file, leaving the folder's flush to the caller.
void replaceOrThrow(const std::string& path, const std::vector<uint8_t>& bytes) {
    platform::AtomicFile file;
    if (int rc = file.open(path); rc != 0)
        writeFailed(path, rc);
    if (int rc = file.write(bytes.data(), bytes.size()); rc != 0)
        writeFailed(path, rc);
    // Later means that the new folder entry is not flushed yet; the caller has to finish with
    // syncFolder, as writeSystemData does.
    if (int rc = file.commit(platform::FolderSync::Later); rc != 0)
        writeFailed(path, rc);
}

} // namespace

// rc is an errno value, as strerror expects. The call does not return, and replaceOrThrow relies
// on that to stop at its first failure.
void writeFailed(const std::string& path, int rc) {
    std::fprintf(stderr, "korvane: cannot write %s: %s\n", path.c_str(), std::strerror(rc));
    throw errorFromUtf8(static_cast<uint32_t>(rc), "文件读取失败。");
}

std::string chooseSaveFolder(const std::string& gameFolder, std::string_view gameNameUtf8) {
    const std::string existing = existingEntry(gameFolder, "SAVE");
    const std::string inGame = gameFolder + "/" + (existing.empty() ? std::string("SAVE") : existing);
    // Without a SAVE entry the game folder itself must be writable, since SAVE would have to be
    // made in it; otherwise the existing entry must be, in the spelling it has on disk.
    if (existing.empty() ? platform::folderWritable(gameFolder) : platform::folderWritable(inGame))
        return inGame;
    std::string name(gameNameUtf8);
    // The game name becomes a single folder name: "A/B" turns into "A_B". An empty name, "." or
    // ".." would point at another folder and is replaced below.
    for (char& c : name)
        if (c == '/')
            c = '_';
    if (name.empty() || name == "." || name == "..")
        name = "GAME";
    const std::string home = platform::userDataHome();
    // With no user data folder there is nowhere else to go, so the path in the game folder is
    // returned although it failed the test above.
    if (home.empty())
        return inGame;
    return home + "/korvane/" + name + "/SAVE";
}

const std::string& saveFolder(OCGame& game) {
    RuntimeState& rs = runtimeState(game);
    // Chosen once and then kept, so a later change of the current directory does not move the
    // saves.
    if (rs.saveFolder.empty()) {
        rs.saveFolder = chooseSaveFolder(platform::hostCurrentDirectory(), platform::toUtf8(game.name.view()));
    }
    return rs.saveFolder;
}

std::string saveFilePath(const std::string& folder, std::string_view fileName) {
    // A file present as "SAVE.DAT" is used under that spelling, so that a file system that tells
    // case apart does not end up with a second "save.dat" beside it.
    const std::string existing = existingEntry(folder, fileName);
    return folder + "/" + (existing.empty() ? std::string(fileName) : existing);
}

void readSystemData(OCGame& game) {
    RuntimeState& rs = runtimeState(game);
    const std::string& folder = saveFolder(game);
    std::vector<uint8_t> bytes;
    if (!platform::readWholeFile(saveFilePath(folder, SaveDatName), bytes))
        return;
    SaveDat d;
    const ReadResult r = readSaveDat(bytes, d);
    // Applied before the result is looked at, so what could be read of a damaged file still
    // counts.
    applySaveDat(game, rs, d);
    // The other two files are read only beside a save.dat that was read in full and has at least
    // the current version. An older one may carry flags and pictures itself, and those have just
    // been applied.
    if (!r || d.version < SaveDatVersion)
        return;

    uint32_t version = 0;
    if (platform::readWholeFile(saveFilePath(folder, ReadFlagFileName), bytes)) {
        script::ReadFlagStore store;
        // Decoded into a local store first, so the reader's lock is held just for the move.
        const ReadResult flags = readReadFlagFile(bytes, store, version);
        {
            std::lock_guard guard(rs.reader.lock());
            rs.readFlags = std::move(store);
        }
        // After a flag file that did not read in full, the picture list is left as it is.
        if (!flags)
            return;
    }
    if (platform::readWholeFile(saveFilePath(folder, SeenPictureFileName), bytes)) {
        std::vector<ScanString> names;
        readSeenPictureFile(bytes, names, version);
        graphics::graphicsState(game).scene.seen.assign(std::move(names));
    }
}

namespace {
// The script thread writes the system data when the script ends and after each save, the
// window thread at shut-down, which can meet (a quit as the script ends): one at a time, so
// that two writers never gather the game's state and replace the same files together.
std::mutex g_systemDataWrite;
} // namespace

void writeSystemData(OCGame& game) {
    // Held to the end of the function, so gathering the state and replacing the three files form
    // one unit.
    std::lock_guard writing(g_systemDataWrite);
    RuntimeState& rs = runtimeState(game);
    const std::string& folder = saveFolder(game);
    // Brings the flags of the script now loaded into the store; it has to come before the store is
    // encoded below, or the latest reading would be missing from the file.
    rs.reader.storeReadFlags(rs.readFlags);

    size_t cut = 0;
    const std::vector<uint8_t> saveDat = writeSaveDat(gatherSaveDat(game, rs), &cut);
    if (cut > 0)
        std::fprintf(stderr,
                     "korvane: save.dat holds at most %zu global variables; the last %zu are not saved\n",
                     MaxStoredGlobals, cut);
    // A failed write throws, so the files after it keep their old contents while those before it
    // are already replaced.
    replaceOrThrow(saveFilePath(folder, SaveDatName), saveDat);

    std::vector<uint8_t> flags;
    {
        // The lock covers the encoding and is released before the slower disk write.
        std::lock_guard guard(rs.reader.lock());
        flags = writeReadFlagFile(rs.readFlags);
    }
    replaceOrThrow(saveFilePath(folder, ReadFlagFileName), flags);
    replaceOrThrow(saveFilePath(folder, SeenPictureFileName),
                   writeSeenPictureFile(graphics::graphicsState(game).scene.seen.names()));
    // One flush of the folder makes up for the three commits that put it off.
    if (int rc = platform::syncFolder(folder); rc != 0)
        writeFailed(folder, rc);
}

void attachPersistentData(OCGame& game) {
    RuntimeHooks& hooks = game.hooks.runtime;
    // Both hooks hold the game by reference, so it has to outlive them.
    hooks.loadPersistentData = [&game] { readSystemData(game); };
    hooks.savePersistentData = [&game] { writeSystemData(game); };
}

} // namespace runtime
