// vntool save: the save files as JSON, fields named as in their layouts, text in UTF-8.
//   vntool save dump FILE     save.dat, sys01.dat, sys02.dat or a slot's saveNN.dat (chosen
//                             by the file's name)
//   vntool save list          the slots 0-59 and 99 of the game's save folder, one line
//                             each: slot, the thumbnail's time, the comment, the date line
// A damaged file prints what was read, with "damaged at offset", and exits 1.
//
// A new kind of file is one more row of kDumpers: a name test and a function that reads
// the bytes into a Json object and answers the reader's result.
#include "Command.h"

#include "base/IniFile.h"
#include "base/ScanString.h"
#include "platform/CodePage.h"
#include "platform/DataFiles.h"
#include "platform/FileLookup.h"
#include "runtime/PersistentData.h"
#include "runtime/SlotFile.h"
#include "runtime/SystemData.h"

#include <cctype>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// A JSON object written member by member, in order.
class Json {
public:
    // Takes int64_t so that 32-bit signed and unsigned fields both print with their own value: a
    // uint32_t of 4294967295 does not turn into -1.
    Json& number(const char* key, int64_t v) { return raw(key, std::to_string(v)); }
    Json& boolean(const char* key, bool v) { return raw(key, v ? "true" : "false"); }
    Json& text(const char* key, std::string_view codePageText) { return raw(key, quoted(codePageText)); }
    // The value must already be finished JSON, since it is appended as it stands; only the key is
    // quoted and escaped here. The opening brace is written together with the first member, so an
    // empty m_out is what marks an object without members.
    Json& raw(const char* key, const std::string& value) {
        m_out += m_out.empty() ? "{" : ", ";
        m_out += quotedUtf8(key) + ": " + value;
        return *this;
    }
    // The closing brace goes onto the returned copy and not into m_out, so members can still be
    // added after a call. An object that never got a member gives "{}".
    std::string str() const { return m_out.empty() ? "{}" : m_out + "}"; }

    // Conversion to UTF-8 has to come before the escaping. In a code page such as Shift-JIS the
    // second byte of a character can be 0x5C, and escaping the raw bytes would take it for a
    // backslash and split the character.
    static std::string quoted(std::string_view codePageText) { return quotedUtf8(vntool::displayName(codePageText)); }
    static std::string quotedUtf8(std::string_view utf8) {
        std::string s = "\"";
        // The bytes are read as unsigned char: with a signed char, the bytes of a multi-byte UTF-8
        // character would be negative, pass the test below 0x20 and come out as control codes.
        for (unsigned char c : utf8) {
            if (c == '"' || c == '\\') {
                s += '\\';
                s += char(c);
            } else if (c < 0x20) {
                char esc[8];
                std::snprintf(esc, sizeof esc, "\\u%04x", c);
                s += esc;
            } else {
                s += char(c);
            }
        }
        return s + "\"";
    }
    // The function passed in must return finished JSON for one item, because its result is not
    // quoted here. A length above 1 means that something already follows the "[", so the items "1"
    // and "2" give "[1, 2]" and an empty container gives "[]".
    template <typename T, typename Fn>
    static std::string array(const T& items, Fn&& each) {
        std::string s = "[";
        for (const auto& item : items) {
            if (s.size() > 1)
                s += ", ";
            s += each(item);
        }
        return s + "]";
    }

private:
    std::string m_out;
};

// Writes one object per script file, in the iteration order of the store. The flags become a
// string with one digit per flag, any nonzero value counting as 1: the flags 1, 0, 1 give "101"
// with a flag count of 3.
std::string storeJson(const script::ReadFlagStore& store) {
    return Json::array(store, [](const auto& entry) {
        std::string flags;
        for (uint32_t f : entry.second)
            flags += f ? '1' : '0';
        return Json{}
            .text("file name", entry.first)
            .number("flag count", int64_t(entry.second.size()))
            .raw("flags", Json::quotedUtf8(flags))
            .str();
    });
}

std::string namesJson(const std::vector<ScanString>& names) {
    return Json::array(names, [](const ScanString& n) { return Json::quoted(n.view()); });
}

// The reader's result is not tested here, only returned: d holds whatever was read before a
// failure, and that part is printed. The optional parts are printed only when their has... field
// says that they were read.
runtime::ReadResult dumpSaveDat(const std::vector<uint8_t>& bytes, Json& j) {
    runtime::SaveDat d;
    const runtime::ReadResult r = runtime::readSaveDat(bytes, d);
    j.number("version", d.version);
    // The lambdas hold the parts that both layouts share. Each one appends to j at the moment it
    // is called, so the order of the calls below is the order of the members in the output.
    auto globals = [&] {
        j.number("global variable count", int64_t(d.globals.size()));
        j.raw("global variables", Json::array(d.globals, [](const runtime::GlobalValue& g) {
                  return Json{}.text("name", g.name.view()).text("value", g.value.view()).str();
              }));
    };
    auto slots = [&] {
        if (d.hasLastSlots) {
            j.number("last saved slot", d.lastSavedSlot);
            j.number("last saved slot other than 99", d.lastSavedSlotNot99);
        }
    };
    auto sound = [&] {
        if (d.hasSound)
            j.raw("sound settings", Json{}
                                        .number("record version", d.soundRecordVersion)
                                        .boolean("music off", d.sound.musicOff)
                                        .boolean("effects off", d.sound.effectsOff)
                                        .boolean("voices off", d.sound.voicesOff)
                                        .number("music volume", d.sound.musicVolume)
                                        .number("voice volume", d.sound.voiceVolume)
                                        .number("effect volume", d.sound.effectVolume)
                                        .str());
        // Tested apart from hasSound, so a file can show either of the two parts without the
        // other.
        if (d.hasVoiceSwitches) {
            j.number("voice switch count", int64_t(d.voiceSwitches.size()));
            j.raw("voice switches", Json::array(d.voiceSwitches, [](uint32_t v) { return std::to_string(v); }));
        }
    };
    // The two layouts differ in order as well as in content. From SaveDatVersion on, the slots
    // come before the variables and the custom colours follow; below it, the variables come first,
    // and the read flags and seen pictures are stored in this same file.
    if (d.version >= runtime::SaveDatVersion) {
        slots();
        globals();
        if (d.hasColours) {
            // The copy into a vector of int makes each colour print as a signed decimal number.
            std::vector<int> colours(d.customColours.begin(), d.customColours.end());
            j.raw("custom colours", Json::array(colours, [](int c) { return std::to_string(c); }));
        }
        sound();
    } else {
        globals();
        if (d.hasReadFlags) {
            j.number("entry count", int64_t(d.readFlags.size()));
            j.raw("read flags", storeJson(d.readFlags));
        }
        slots();
        if (d.hasSeenPictures) {
            j.number("seen picture count", int64_t(d.seenPictures.size()));
            j.raw("seen pictures", namesJson(d.seenPictures));
        }
        sound();
    }
    return r;
}

// The entry count is the size of the store after reading and not a count taken from the file, so
// for a damaged file it matches the entries actually printed.
runtime::ReadResult dumpReadFlags(const std::vector<uint8_t>& bytes, Json& j) {
    script::ReadFlagStore store;
    uint32_t version = 0;
    const runtime::ReadResult r = runtime::readReadFlagFile(bytes, store, version);
    j.number("version", version).number("entry count", int64_t(store.size())).raw("entries", storeJson(store));
    return r;
}

// Works like dumpReadFlags: the version and names read before a failure are printed, and the count
// is that of the names held.
runtime::ReadResult dumpSeenPictures(const std::vector<uint8_t>& bytes, Json& j) {
    std::vector<ScanString> names;
    uint32_t version = 0;
    const runtime::ReadResult r = runtime::readSeenPictureFile(bytes, names, version);
    j.number("version", version).number("name count", int64_t(names.size())).raw("names", namesJson(names));
    return r;
}

// For small fixed groups such as a position or a rectangle, where the caller names the values in
// order: {3, -4} gives "[3, -4]".
std::string numbers(std::initializer_list<int64_t> values) {
    std::string s = "[";
    for (int64_t v : values)
        s += (s.size() > 1 ? ", " : "") + std::to_string(v);
    return s + "]";
}

// Here and in the functions below, v is the version of the slot file. A member that a version does
// not have is left out instead of being printed with a default: version 1 has neither opacity nor
// reverse, versions 2 to 12 have opacity only, and from 13 on both appear.
std::string pictureRecordJson(const graphics::PictureRecord& r, uint32_t v) {
    Json j;
    j.text("name", r.name.view()).raw("position", numbers({r.x, r.y})).number("zoom", r.zoom);
    j.number("zoomtype", r.zoomType).number("shade", r.shade);
    if (v > 1)
        j.number("opacity", r.opacity);
    if (v > 12)
        j.boolean("reverse", r.reverse);
    return j.str();
}

// Only "reverse" depends on the version here, from 13 on as in pictureRecordJson; the other
// members are printed for every version.
std::string bustupJson(const graphics::BustupSlot& b, uint32_t v) {
    Json j;
    j.text("name", b.name.view()).text("body", b.body.view()).text("face", b.face.view());
    j.text("front", b.front.view()).text("mode", b.mode.view()).text("position name", b.positionName.view());
    j.boolean("composed", b.composed).boolean("present", b.present);
    j.raw("position", numbers({b.x, b.y})).number("zoom", b.zoom).number("zoomtype", b.zoomType);
    j.number("shade", b.shade);
    if (v > 12)
        j.boolean("reverse", b.reverse);
    return j.str();
}

// The message box number appears from version 12 on and "reverse" from 13 on, so a version 12 face
// has the first without the second.
std::string faceJson(const graphics::FaceSlot& f, uint32_t v) {
    Json j;
    j.text("name", f.name.view()).text("face", f.face.view()).text("mode", f.mode.view());
    j.text("position name", f.positionName.view()).boolean("present", f.present);
    if (v > 11)
        j.number("message box number", f.box);
    j.raw("position", numbers({f.x, f.y})).number("shade", f.shade);
    if (v > 12)
        j.boolean("reverse", f.reverse);
    return j.str();
}

std::string textsJson(const std::vector<ScanString>& texts) {
    return Json::array(texts, [](const ScanString& t) { return Json::quoted(t.view()); });
}

// Boxes come in two forms. From version 10 on, three stored numbers are shown as booleans, any
// nonzero value being true; up to version 9 a list of old texts stands in the same place. The
// members around them are the same for both.
std::string messageWindowJson(const text::MessageWindowRecord& w, uint32_t v) {
    Json j;
    j.number("current box", w.current);
    j.raw("boxes", Json::array(w.boxes, [v](const text::MessageBoxRecord& b) {
              Json box;
              box.text("page text", b.pageText.view());
              box.raw("text area", numbers({b.areaLeft, b.areaTop, b.areaRight, b.areaBottom}));
              if (v >= 10) {
                  box.boolean("links shown", b.linksShown != 0).boolean("links enabled", b.linksEnabled != 0);
                  box.boolean("new page pending", b.newPagePending != 0);
              } else {
                  box.number("old text count", int64_t(b.oldTexts.size())).raw("old texts", textsJson(b.oldTexts));
              }
              box.text("frame picture name", b.frameName.view());
              box.raw("box rectangle", numbers({b.left, b.top, b.right, b.bottom}));
              box.raw("margins", numbers({b.marginLeft, b.marginTop, b.marginRight, b.marginBottom}));
              box.number("frametop", b.frameTop).number("frameleft", b.frameLeft);
              box.number("text layer id", b.textLayer).number("frame layer id", b.frameLayer);
              return box.str();
          }));
    j.number("history count", int64_t(w.history.size())).raw("history", textsJson(w.history));
    return j.str();
}

// The music and the effect slots gained their members at different versions. At version 14 the
// music has its loop, effect flags, repeat counts and start segment, while an effect slot still
// has only its name and play flags; "level" joins at 15, the slot's repeat counts and start
// segment at 16 and "voice class" at 17.
std::string soundJson(const sound::SavedSound& s, uint32_t v) {
    Json music;
    music.text("name", s.music.name.view());
    if (v >= 4)
        music.boolean("loop", s.music.loop).number("effect flags", s.music.effects);
    if (v >= 14)
        music.text("repeat counts", s.music.counts.view()).number("start segment", s.music.startSegment);
    Json j;
    j.raw("music", music.str());
    j.raw("effect slots", Json::array(s.effects, [v](const sound::EffectSlotRecord& e) {
              Json slot;
              slot.text("name", e.name.view()).number("play flags", e.flags);
              // The members are not in the order of their versions: the repeat counts of version
              // 16 come before the level of version 15. Sorting these tests by number would change
              // the order of the output.
              if (v >= 16)
                  slot.text("repeat counts", e.counts.view()).number("start segment", e.startSegment);
              if (v >= 15)
                  slot.number("level", e.level);
              if (v >= 17)
                  slot.number("voice class", e.voiceClass);
              return slot.str();
          }));
    return j.str();
}

// A slot's saveNN.dat: the header when it reads in full, the rest when the whole file does.
runtime::ReadResult dumpSlotFile(const std::vector<uint8_t>& bytes, Json& j) {
    runtime::SlotFile slot;
    const runtime::ReadResult r = runtime::readSlotFile(bytes, slot);
    runtime::SlotFile header;
    // The header is read a second time, into its own object, only when the full read failed; after
    // a complete read the || stops before that call and header stays unused.
    const bool headerRead = r.complete || runtime::readSlotHeader(bytes, header).complete;
    // Refers to whichever object was read in full, so the members below do not care which of the
    // two reads succeeded.
    const runtime::SlotFile& h = r.complete ? slot : header;
    // Taken from the full read even when that read failed, since header is not filled after a
    // complete one.
    const uint32_t v = slot.version;
    // A file of fewer than four bytes shows no version at all, so that a number the file never
    // held is not printed.
    if (bytes.size() >= 4)
        j.number("version", v);
    // Returns the result of the full read and not that of the header, so the offset that runSave
    // reports comes from the full read.
    if (!headerRead)
        return r;
    j.text("script file name", h.scriptName.view()).number("position", h.position);
    j.number("pending choice count", int64_t(h.choices.size()));
    j.raw("choice records", Json::array(h.choices, [](const text::ChoiceRecord& c) {
              return Json{}
                  .text("href", c.href.view())
                  .text("text", c.text.view())
                  .boolean("disabled", c.disabled != 0)
                  .number("kind", c.kind)
                  .text("pushse", c.pushse.view())
                  .text("onse", c.onse.view())
                  .str();
          }));
    j.number("work variable count", int64_t(h.workVariables.size()));
    j.raw("work variables", Json::array(h.workVariables, [](const runtime::GlobalValue& w) {
              return Json{}.text("name", w.name.view()).text("value", w.value.view()).str();
          }));
    // From here on slot is used directly. After a failed full read its scene, window and sound may
    // be filled only in part, so the output ends with the header's members.
    if (!r.complete)
        return r;
    const graphics::StagedScene& scene = slot.scene;
    j.raw("background layer record", pictureRecordJson(scene.background, v));
    j.raw("character slot records",
          Json::array(scene.bustups, [v](const graphics::BustupSlot& b) { return bustupJson(b, v); }));
    j.raw("face slot records", Json::array(scene.faces, [v](const graphics::FaceSlot& f) { return faceJson(f, v); }));
    j.raw("overlay records",
          Json::array(scene.layers, [v](const graphics::PictureRecord& p) { return pictureRecordJson(p, v); }));
    j.text("message font name", slot.messageFont.view());
    j.raw("message window state", messageWindowJson(slot.messageWindow, v));
    j.raw("sound state", soundJson(slot.sound, v));
    if (v >= 11)
        j.number("menu mask", slot.menuMask);
    j.text("current disc name", slot.discName.view());
    j.number("reserved", slot.reserved);
    j.boolean("automatic text advance", slot.autoAdvance != 0);
    const uint32_t* tail = slot.reservedTail;
    j.raw("reserved words", numbers({tail[0], tail[1], tail[2]}));
    return r;
}

// Compares without case, so the same file matches whether it is named save.dat or SAVE.DAT.
bool isName(std::string_view fixed, std::string_view name) { return textrules::compareNoCase(name, fixed) == 0; }
bool isSaveDat(std::string_view name) { return isName("save.dat", name); }
bool isReadFlags(std::string_view name) { return isName("sys01.dat", name); }
bool isSeenPictures(std::string_view name) { return isName("sys02.dat", name); }
// "save" and a slot number of at least two digits, ".dat".
bool isSlotFile(std::string_view name) {
    // Ten characters are "save", two digits and ".dat". The length test comes first, so the substr
    // calls cannot start past the end, and it also turns away "save.dat" itself, which has eight
    // characters and belongs to isSaveDat.
    if (name.size() < 10 || !isName("save", name.substr(0, 4)) || !isName(".dat", name.substr(name.size() - 4)))
        return false;
    // Looks at what lies between "save" and ".dat": for "save07.dat" that is substr(4, 2), "07".
    // Longer numbers pass too, so "save100.dat" is accepted.
    for (char c : name.substr(4, name.size() - 8))
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// One kind of file. The name is passed to matches without its folder, and dump adds its members to
// an object that already holds "file", returning the reader's result so that runSave can report
// damage.
struct Dumper {
    bool (*matches)(std::string_view fileName); // compared without case
    runtime::ReadResult (*dump)(const std::vector<uint8_t>&, Json&);
};

constexpr Dumper kDumpers[] = {
    {isSaveDat, dumpSaveDat},
    {isReadFlags, dumpReadFlags},
    {isSeenPictures, dumpSeenPictures},
    {isSlotFile, dumpSlotFile},
};

// Works byte by byte. runSave uses it only on a name that a row of kDumpers has accepted, so
// "SAVE07.DAT" is shown as "save07.dat". The cast is needed because tolower is undefined for
// negative values other than EOF.
std::string lowerCase(std::string s) {
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The file's modification time in local time, "YYYY/MM/DD hh:mm:ss"; empty when it is
// not a file.
std::string fileTime(const std::string& path) {
    struct stat st {};
    // stat follows symbolic links, so a link to a regular file counts as one, while a folder gives
    // an empty string like a missing file does.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    std::tm t{};
    const std::time_t when = st.st_mtime;
    // localtime_r fills the caller's own struct and returns null when the time cannot be expressed
    // as a calendar date; that case also ends as an empty string.
    if (!::localtime_r(&when, &t))
        return {};
    char text[64];
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 are printed as 2024/01.
    std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

// The save folder the engine would use for the current folder: the game name comes from
// game.ini as the engine reads it.
std::string gameSaveFolder() {
    const std::string cwd = platform::hostCurrentDirectory();
    std::vector<uint8_t> bytes;
    ScanString name;
    // A game.ini that cannot be read is not an error: the name stays empty and the fallback below
    // applies, just as when the file has no such entry.
    if (platform::readWholeFile(runtime::saveFilePath(cwd, "game.ini"), bytes)) {
        IniFile ini(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        name = ini.getUtf8("設定", "name");
    }
    if (name.empty())
        name = "GAME";
    // The name from the ini file is code-page text, while the folder is looked up by a UTF-8 name,
    // hence the conversion.
    return runtime::chooseSaveFolder(cwd, platform::toUtf8(name.view()));
}

// The thumbnail decides whether a slot is listed: without one the slot is skipped, even if its
// state file exists. A missing comment or state file only leaves its column empty, so a line keeps
// its four columns. The result is 0 even when no slot is found.
int listSlots() {
    const std::string folder = gameSaveFolder();
    std::vector<int> slots;
    for (int slot = 0; slot < 60; ++slot)
        slots.push_back(slot);
    slots.push_back(99);
    for (int slot : slots) {
        const std::string when = fileTime(runtime::saveFilePath(folder, runtime::thumbnailFileName(slot).view()));
        if (when.empty())
            continue;
        // One buffer serves both reads below, so the comment has to be converted into its own
        // string before the state file is read.
        std::vector<uint8_t> bytes;
        std::string comment;
        if (platform::readWholeFile(runtime::saveFilePath(folder, runtime::commentFileName(slot).view()), bytes))
            comment = vntool::displayName(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        std::string dateLine;
        // Only the date line is taken from the state file, through slotDateLine; the full reader
        // is not run, so the list does not report a damaged slot.
        if (platform::readWholeFile(runtime::saveFilePath(folder, runtime::stateFileName(slot).view()), bytes))
            dateLine = vntool::displayName(runtime::slotDateLine(bytes).view());
        std::printf("%02d\t%s\t%s\t%s\n", slot, when.c_str(), vntool::escapeText(comment).c_str(),
                    vntool::escapeText(dateLine).c_str());
    }
    return 0;
}

constexpr const char* kUsage =
    "usage: vntool save dump FILE   (save.dat, sys01.dat, sys02.dat, saveNN.dat)\n"
    "       vntool save list        (the slots of the game's save folder)\n";

// The exit code is 2 for wrong arguments or an unknown file name, 1 for a file that cannot be read
// or is damaged, and 0 otherwise.
int runSave(const vntool::CommonOptions&, const std::vector<std::string>& args) {
    if (args.size() == 1 && args[0] == "list")
        return listSlots();
    if (args.size() != 2 || args[0] != "dump") {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string& path = args[1];
    // Only the last part of the path is matched, so the file may lie in any folder, but a renamed
    // copy such as "backup.dat" is refused whatever it contains.
    const std::string name = std::filesystem::path(path).filename().string();
    const Dumper* dumper = nullptr;
    // The loop does not stop at a match, so the last matching row would win. The present name
    // tests exclude one another, which makes the order of the rows irrelevant; a new row should
    // keep it that way.
    for (const Dumper& d : kDumpers)
        if (d.matches(name))
            dumper = &d;
    if (!dumper) {
        std::fprintf(stderr,
                     "vntool save: %s is not a file save dump knows (save.dat, sys01.dat, sys02.dat, saveNN.dat)\n",
                     path.c_str());
        return 2;
    }
    std::vector<uint8_t> bytes;
    if (!platform::readWholeFile(path, bytes, size_t(1) << 30)) {
        std::fprintf(stderr, "vntool save: cannot read %s\n", path.c_str());
        return 1;
    }
    Json j;
    // Added before the dump so that "file" is the first member, just as "damaged at offset" below
    // becomes the last.
    j.raw("file", Json::quotedUtf8(lowerCase(name)));
    const runtime::ReadResult r = dumper->dump(bytes, j);
    if (!r.complete)
        j.number("damaged at offset", int64_t(r.offset));
    // Printed before the damage is reported, and the report goes to stderr, so stdout holds one
    // complete JSON object for a damaged file too.
    std::printf("%s\n", j.str().c_str());
    if (!r.complete) {
        std::fprintf(stderr, "vntool save: %s is damaged: reading failed at offset %zu\n", path.c_str(), r.offset);
        return 1;
    }
    return 0;
}

// Not used by name in this file; it exists for its construction, which receives the command's
// name, its summary, the usage text and runSave.
const vntool::Registration registration{"save", "save files: dump, list", kUsage, runSave};

} // namespace
