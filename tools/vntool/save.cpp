// vntool save: the save files as JSON, fields named as in their layouts, text in UTF-8.
//   vntool save dump FILE     save.dat, sys01.dat or sys02.dat (chosen by the file's name)
// A damaged file prints what was read, with "damaged at offset", and exits 1.
//
// A new kind of file is one more row of kDumpers: a name test and a function that reads
// the bytes into a Json object and answers the reader's result.
#include "Command.h"

#include "base/ScanString.h"
#include "platform/DataFiles.h"
#include "runtime/SystemData.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// A JSON object written member by member, in order.
class Json {
public:
    Json& number(const char* key, int64_t v) { return raw(key, std::to_string(v)); }
    Json& boolean(const char* key, bool v) { return raw(key, v ? "true" : "false"); }
    Json& text(const char* key, std::string_view codePageText) { return raw(key, quoted(codePageText)); }
    Json& raw(const char* key, const std::string& value) {
        m_out += m_out.empty() ? "{" : ", ";
        m_out += quotedUtf8(key) + ": " + value;
        return *this;
    }
    std::string str() const { return m_out.empty() ? "{}" : m_out + "}"; }

    static std::string quoted(std::string_view codePageText) { return quotedUtf8(vntool::displayName(codePageText)); }
    static std::string quotedUtf8(std::string_view utf8) {
        std::string s = "\"";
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

runtime::ReadResult dumpSaveDat(const std::vector<uint8_t>& bytes, Json& j) {
    runtime::SaveDat d;
    const runtime::ReadResult r = runtime::readSaveDat(bytes, d);
    j.number("version", d.version);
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
        if (d.hasVoiceSwitches) {
            j.number("voice switch count", int64_t(d.voiceSwitches.size()));
            j.raw("voice switches", Json::array(d.voiceSwitches, [](uint32_t v) { return std::to_string(v); }));
        }
    };
    if (d.version >= runtime::SaveDatVersion) {
        slots();
        globals();
        if (d.hasColours) {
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

runtime::ReadResult dumpReadFlags(const std::vector<uint8_t>& bytes, Json& j) {
    script::ReadFlagStore store;
    uint32_t version = 0;
    const runtime::ReadResult r = runtime::readReadFlagFile(bytes, store, version);
    j.number("version", version).number("entry count", int64_t(store.size())).raw("entries", storeJson(store));
    return r;
}

runtime::ReadResult dumpSeenPictures(const std::vector<uint8_t>& bytes, Json& j) {
    std::vector<ScanString> names;
    uint32_t version = 0;
    const runtime::ReadResult r = runtime::readSeenPictureFile(bytes, names, version);
    j.number("version", version).number("name count", int64_t(names.size())).raw("names", namesJson(names));
    return r;
}

struct Dumper {
    const char* fileName; // compared without case
    runtime::ReadResult (*dump)(const std::vector<uint8_t>&, Json&);
};

constexpr Dumper kDumpers[] = {
    {"save.dat", dumpSaveDat},
    {"sys01.dat", dumpReadFlags},
    {"sys02.dat", dumpSeenPictures},
};

int runSave(const vntool::CommonOptions&, const std::vector<std::string>& args) {
    if (args.size() != 2 || args[0] != "dump") {
        std::fprintf(stderr, "usage: vntool save dump FILE   (save.dat, sys01.dat, sys02.dat)\n");
        return 2;
    }
    const std::string& path = args[1];
    const std::string name = std::filesystem::path(path).filename().string();
    const Dumper* dumper = nullptr;
    for (const Dumper& d : kDumpers)
        if (textrules::compareNoCase(name, d.fileName) == 0)
            dumper = &d;
    if (!dumper) {
        std::fprintf(stderr, "vntool save: %s is not a file save dump knows (save.dat, sys01.dat, sys02.dat)\n",
                     path.c_str());
        return 2;
    }
    std::vector<uint8_t> bytes;
    if (!platform::readWholeFile(path, bytes, size_t(1) << 30)) {
        std::fprintf(stderr, "vntool save: cannot read %s\n", path.c_str());
        return 1;
    }
    Json j;
    j.raw("file", Json::quotedUtf8(dumper->fileName));
    const runtime::ReadResult r = dumper->dump(bytes, j);
    if (!r.complete)
        j.number("damaged at offset", int64_t(r.offset));
    std::printf("%s\n", j.str().c_str());
    if (!r.complete) {
        std::fprintf(stderr, "vntool save: %s is damaged: reading failed at offset %zu\n", path.c_str(), r.offset);
        return 1;
    }
    return 0;
}

const vntool::Registration registration{"save", "save files: dump", runSave};

} // namespace
