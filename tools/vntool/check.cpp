// vntool check: reads a game folder the way the engine starts it and says what a player
// needs to know before playing it.
//
//   vntool [--codepage 932|936] check [--json] [GAME_DIR]
//
// The report: the code page, the values of game.ini and SYSTEM.INI the engine reads, every
// archive with its member count, every script file with its tags counted by name and the
// tags the engine skips, every picture, sound and movie a script names that resolves
// nowhere and every jump to a script or label that is not there (file and line), and the
// face the game's text gets through fontshim. Exit 0 when
// the game can start, 1 when it cannot (the reason is part of the report), 2 for a usage
// error. Everything is read through the engine's own readers: the resource stream and its
// archives, the script preprocessor and tokenizer, the tag table, the settings files.
#include "base/CodePageGuess.h"
#include "Command.h"

#include "Subsystems.h"
#include "base/IniFile.h"
#include "base/OCException.h"
#include "fontshim/FontShim.h"
#include "frame/OCGame.h"
#include "graphics/ScenePictures.h"
#include "graphics/SceneStaging.h"
#include "graphics/TransitionEffects.h"
#include "platform/CodePage.h"
#include "platform/FileLookup.h"
#include "platform/Font.h"
#include "resource/ArchiveIndex.h"
#include "resource/ResourceLookup.h"
#include "resource/ResourceStream.h"
#include "resource/SettingsFile.h"
#include "script/Attributes.h"
#include "script/LoadedScript.h"
#include "script/ScriptFile.h"
#include "script/TagTable.h"
#include "script/Tokenizer.h"
#include "script/Variables.h"
#include "text/FontRecord.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace vntool {

namespace {

constexpr const char* kUsage = "usage: vntool [--codepage 932|936] check [--json] [GAME_DIR]\n";

// ---- the report

struct Value {
    std::string key;
    std::string value; // UTF-8
};

struct Archive {
    std::string path; // UTF-8, as found from the game folder
    long members = -1; // -1: not readable as an archive
    std::string problem;
};

struct Missing {
    std::string kind;   // picture, sound, movie
    std::string script; // the script file's name (UTF-8)
    int line = 0;       // 0 when the tag does not stand in the file as written
    std::string tag;
    std::string name;   // the name as the engine opens it (UTF-8)
};

struct Skipped {
    std::string tag;
    int line = 0;
    bool known = false; // in the tag table (read, then skipped), or not a tag at all (dropped)
};

struct ScriptReport {
    std::string name; // UTF-8
    bool opened = false;
    std::string error; // the engine error that stopped reading it (UTF-8)
    size_t entries = 0;
    std::map<std::string, int> tags; // tag name (upper case) -> count
    std::vector<Skipped> skipped;
};

struct FontReport {
    std::string requested; // the face the game's text asks for (UTF-8)
    std::string face;      // the face fontshim puts in its place
    int charset = 0;       // the character set fontshim asks for
    std::string family;    // the installed family fontconfig picks; empty when none
};

struct Report {
    std::string folder;
    int codePage = 936;
    std::string codePageSource;
    bool gameIniFound = false;
    std::vector<Value> gameIni;
    std::string systemIniFrom; // where SYSTEM.INI was read (empty: not found, defaults)
    std::vector<Value> systemIni;
    std::vector<Archive> archives;
    std::vector<ScriptReport> scripts;
    std::vector<Missing> missing;
    FontReport font;
    std::string startScript; // the start script as the engine opens it
    std::vector<Value> errors; // engine errors met on the way: the step (key) and the message
    bool canStart = false;
    std::string reason;
};

std::string utf8(std::string_view codePageText) { return displayName(codePageText); }

// ---- the code page

struct CodePageChoice {
    int codePage;
    std::string source; // "option" (--codepage) or "auto" (guessed from the game's files)
};

// The code page the folder is read in: --codepage when given, else the default.
// texts: the raw bytes of game.ini, SYSTEM.INI and the start script, for a guess made from
// the game's own files.
CodePageChoice chooseCodePage(const CommonOptions& options, const std::vector<std::string>& texts) {
    if (options.codePageGiven)
        return {options.codePage, "option"};
    // As vnplay does without --codepage: the game's own files decide.
    return {static_cast<int>(base::guessCodePage(texts).codePage), "auto"};
}

// The bytes of a file of the game as the engine opens it; empty when it does not open (an
// archive that cannot be read on the way counts as not opening).
std::string rawFile(std::string_view name) {
    std::string text, resolved;
    try {
        return script::readResourceFile(name, text, resolved) ? text : std::string();
    } catch (const OCErrorException&) {
        return {};
    }
}

// The bytes of the start script, before the code page is known: game.ini's section name
// is spelt differently in each code page, so each is tried; the script is looked for in
// the default script folder.
std::string rawStartScript() {
    const int before = platform::ansiCodePage();
    std::string text;
    for (int codePage : {936, 932}) {
        platform::setAnsiCodePage(codePage);
        IniFile ini;
        if (!resource::openIniFile(ini, "game.ini"))
            break;
        const ScanString start = ini.get(platform::fromUtf8("設定"), "start");
        if (start.empty())
            continue;
        std::string request = script::loadRequest(start.view(), resource::DefaultScriptFolder);
        text = rawFile(request.substr(0, request.find('#')));
        break;
    }
    platform::setAnsiCodePage(before);
    return text;
}

// The settings files' raw bytes: SYSTEM.INI as named in the game folder, else in data\.
std::vector<std::string> codePageTexts() {
    std::string system = rawFile("SYSTEM.INI");
    if (system.empty())
        system = rawFile(std::string(resource::DefaultDataFolder) + "SYSTEM.INI");
    return {rawFile("game.ini"), system, rawStartScript()};
}

// ---- progress on a terminal

class Progress {
public:
    explicit Progress(size_t total) : m_total(total), m_shown(::isatty(STDERR_FILENO) != 0 && total > 1) {}
    void step(std::string_view what) {
        ++m_done;
        if (!m_shown)
            return;
        constexpr int Width = 30;
        const int filled = static_cast<int>(m_done * Width / m_total);
        // At most 40 bytes of the name, never half a UTF-8 character.
        size_t cut = std::min<size_t>(what.size(), 40);
        while (cut > 0 && cut < what.size() && (static_cast<unsigned char>(what[cut]) & 0xC0) == 0x80)
            --cut;
        std::string label(what.substr(0, cut));
        std::fprintf(stderr, "\r[%.*s%*s] %zu/%zu %-40s", filled, "==============================", Width - filled, "",
                     m_done, m_total, label.c_str());
        if (m_done == m_total)
            std::fprintf(stderr, "\r%*s\r", Width + 60, "");
        std::fflush(stderr);
    }

private:
    size_t m_total;
    size_t m_done = 0;
    bool m_shown;
};

// ---- the settings files

void readGameIni(OCGame& game, Report& report) {
    report.gameIniFound = resource::openIniFile(game.gameIni, "game.ini");
    if (!report.gameIniFound)
        return;
    const std::string section = platform::fromUtf8("設定");
    for (const char* key : {"name", "title", "start", "menu", "version", "DataPath"})
        report.gameIni.push_back({key, utf8(game.gameIni.get(section, key))});
    game.startScript = game.gameIni.get(section, "start");
    game.dataPath = game.gameIni.get(section, "DataPath");
}

void readSystemIni(OCGame& game, Report& report) {
    IniFile ini;
    if (!resource::openGameSettingsFile(ini, "SYSTEM.INI", game.dataFolder))
        return;
    // Where it came from: the game folder, the data folder or an archive member.
    resource::ResourceStream probe;
    if (probe.open("SYSTEM.INI") || probe.open(std::string(game.dataFolder.view()) + "SYSTEM.INI"))
        report.systemIniFrom = utf8(probe.resolvedName()) + (probe.inArchive() ? " (archive member)" : "");
    game.applySystemIni(ini);
    auto add = [&](const char* key, std::string value) { report.systemIni.push_back({key, std::move(value)}); };
    add("width", std::to_string(game.screenWidth));
    add("height", std::to_string(game.screenHeight));
    add("script", utf8(game.scriptFolder));
    add("image", utf8(game.pictureFolder));
    add("data", utf8(game.dataFolder));
    add("bgm", utf8(game.bgmFolder));
    add("se", utf8(game.seFolder));
    add("voice", utf8(game.voiceFolder));
    add("movie", utf8(game.movieFolder));
    add("fontName", utf8(game.startup.fontName));
    add("fontSize", std::to_string(game.startup.fontSize));
}

// ---- archives

// The archives of a folder (host path) the stream searches, in its order.
void readArchives(const std::string& hostFolder, const std::string& shownPrefix, Report& report) {
    std::vector<platform::FoundFile> found = platform::findFilesIn(hostFolder, "*.pak");
    std::erase_if(found, [](const platform::FoundFile& f) { return f.isDirectory; });
    std::sort(found.begin(), found.end(), [](const platform::FoundFile& a, const platform::FoundFile& b) {
        return platform::localeNameCompare(a.name, b.name) < 0;
    });
    for (const platform::FoundFile& f : found) {
        Archive a;
        a.path = shownPrefix + utf8(f.name);
        FILE* file = std::fopen(f.hostPath.c_str(), "rb");
        struct stat st{};
        if (!file || ::fstat(fileno(file), &st) != 0) {
            a.problem = "cannot be read";
        } else {
            try {
                auto index = resource::ArchiveIndex::read(file, static_cast<uint64_t>(st.st_size),
                                                          platform::ansiCodePage());
                if (index->status() == resource::IndexStatus::NotAnArchive) {
                    a.problem = "not a package archive";
                } else {
                    a.members = static_cast<long>(index->count());
                    if (index->status() == resource::IndexStatus::Truncated)
                        a.problem = "the index holds " + std::to_string(index->count()) + " of the " +
                                    std::to_string(index->header().count) + " entries it announces";
                }
            } catch (const OCErrorException& e) {
                a.problem = "the index does not inflate: " + utf8(e.message());
            }
        }
        if (file)
            std::fclose(file);
        report.archives.push_back(std::move(a));
    }
}

// ---- scripts

// Every script file of the script folder: on disk, then the archive members under it that
// the disk does not have, names compared as the engine compares them.
std::vector<std::string> scriptFiles(std::string_view scriptFolder) {
    std::map<std::string, int, textrules::NoCaseLess> names;
    std::vector<std::string> ordered;
    auto add = [&](std::string name) {
        if (names.emplace(name, 0).second)
            ordered.push_back(std::move(name));
    };
    for (const platform::FoundFile& f : platform::findFiles(std::string(scriptFolder) + "*")) {
        if (!f.isDirectory)
            add(std::string(scriptFolder) + f.name);
    }
    std::vector<ScanString> members;
    resource::ResourceStream::listMembers(resource::HostFolder{"."}, scriptFolder, members);
    for (const ScanString& folder : resource::dataFolders())
        resource::ResourceStream::listMembers(folder.view(), scriptFolder, members);
    for (const ScanString& m : members) {
        // Members in folders below the script folder are scripts too; an entry naming the
        // folder itself is not.
        if (m.size() > scriptFolder.size())
            add(std::string(m.view()));
    }
    return ordered;
}

// Finds where each token stands in the file as written, so that a report can name its line.
class LineFinder {
public:
    explicit LineFinder(std::string text) : m_text(std::move(text)) { script::normalizeLineEnds(m_text); }
    // The line of the next occurrence of the token text from the last one found; 0 when the
    // text was made by the preprocessor (a macro, an include, a definition).
    int lineOf(std::string_view token) {
        if (token.empty())
            return 0;
        size_t at = m_text.find(token, m_from);
        if (at == std::string::npos)
            return 0;
        const int line = m_line + breaks(m_from, at);
        m_from = at + token.size();
        m_line = line + breaks(at, m_from);
        return line;
    }

private:
    int breaks(size_t from, size_t to) const {
        return static_cast<int>(std::count(m_text.begin() + static_cast<std::ptrdiff_t>(from),
                                           m_text.begin() + static_cast<std::ptrdiff_t>(to), '\r'));
    }

    std::string m_text;
    size_t m_from = 0;
    int m_line = 1;
};

// The name a tag stands under in the report: the table's spelling, or as written.
std::string tagNameOf(const script::Token& token) {
    if (token.code == script::tag::Text)
        return "text";
    for (const script::TagInfo& row : script::tagTable()) {
        if (row.code == token.code && token.code != script::tag::Unknown)
            return std::string(row.name);
    }
    std::string_view t = token.text.substr(1);
    size_t end = t.find_first_of(" \t\r>");
    return utf8(t.substr(0, end));
}

struct Folders {
    std::string picture, data, bgm, se, voice, movie;
};

// The resources a tag names, each with the folder the engine looks in and its kind.
struct Named {
    std::string kind;
    ScanString name; // as the engine opens it
};

std::vector<Named> resourcesOf(const script::Token& token, const Folders& folders) {
    script::Variables variables; // a name in braces is a variable: unknown here, left out
    std::vector<Named> out;
    auto pictures = [&](const graphics::StagedScene& scene) {
        for (const ScanString& name : graphics::stagedPictureNames(scene))
            out.push_back({"picture", resource::compose(folders.picture, name.view())});
    };
    auto media = [&](const char* kind, const std::string& folder) {
        const ScanString src = script::runtimeAttribute(token.text, "src", variables);
        if (!src.empty())
            out.push_back({kind, resource::composeMedia(folder, src.view())});
    };
    graphics::StagedScene scene;
    switch (token.code) {
    case script::tag::Background:
        graphics::stageBackground(scene, graphics::readBackgroundAttributes(token.text, variables));
        pictures(scene);
        break;
    case script::tag::Glass:
    case script::tag::Layer:
        (void)graphics::stageLayer(scene, graphics::readLayerAttributes(token.text, variables));
        pictures(scene);
        break;
    case script::tag::Bustup: {
        graphics::PositionTable positions;
        (void)graphics::stageBustup(scene, positions, graphics::readBustupAttributes(token.text, variables));
        pictures(scene);
        break;
    }
    case script::tag::Face: {
        const graphics::FaceRequest face = graphics::readFaceAttributes(token.text, variables);
        if (graphics::modeShows(face.mode) && !face.name.empty())
            out.push_back({"picture", resource::compose(folders.picture,
                                                        graphics::precomposedName(face.name, face.face).view())});
        break;
    }
    case script::tag::Wipe: {
        // Effects that are no built-in name read a rule picture of the data folder.
        const ScanString effect = script::runtimeAttribute(token.text, "effect", variables);
        const graphics::EffectPlan plan = graphics::planTransition(effect.view(), 0);
        if (!plan.rulePicture.empty())
            out.push_back({"picture", resource::compose(folders.data, plan.rulePicture.view())});
        break;
    }
    case script::tag::Bgm: {
        const ScanString mode = script::runtimeAttribute(token.text, "mode", variables);
        if (!textrules::equalsNoCase(mode, "off") && !textrules::equalsNoCase(mode, "fadeout"))
            media("sound", folders.bgm);
        break;
    }
    case script::tag::Se: {
        const ScanString mode = script::runtimeAttribute(token.text, "mode", variables);
        if (!textrules::equalsNoCase(mode, "off"))
            media("sound", folders.se);
        break;
    }
    case script::tag::Voice: media("sound", folders.voice); break;
    case script::tag::Movie: media("movie", folders.movie); break;
    default: break;
    }
    return out;
}

bool resolves(const ScanString& name) {
    try {
        if (name.view().find('*') != std::string_view::npos &&
            name.view().find('*') + 1 < name.size()) {
            // A pattern of randomly chosen effects: any candidate will do.
            std::vector<ScanString> candidates;
            return resource::listCandidates(name.view(), candidates);
        }
        resource::ResourceStream stream;
        return stream.open(name.view());
    } catch (const OCErrorException&) {
        return false; // a member that does not inflate is as good as missing
    }
}

// The scripts jumps lead to, loaded once each by their load request's file part; null for a
// file that does not open.
class JumpTargets {
public:
    explicit JumpTargets(std::string scriptFolder) : m_scriptFolder(std::move(scriptFolder)) {}

    // What is wrong with a jump to target from the script `current` (loaded as it is): a
    // file that resolves to nothing, or a label that matches no MARKER. Empty when neither.
    std::vector<Named> check(std::string_view target, script::LoadedScript& current) {
        if (target.empty())
            return {};
        const std::string request = script::loadRequest(target, m_scriptFolder);
        const size_t hash = request.find('#');
        const std::string file = request.substr(0, hash);
        script::LoadedScript* script = &current;
        if (!file.empty() && file.back() != '\\') {
            std::shared_ptr<script::LoadedScript>& loaded = m_loaded[file];
            if (!m_tried.contains(file)) {
                m_tried.insert(file);
                auto fresh = std::make_shared<script::LoadedScript>();
                try {
                    if (fresh->load(file))
                        loaded = fresh;
                } catch (const OCErrorException&) {
                }
            }
            if (!loaded)
                return {{"script", ScanString(file)}};
            script = loaded.get();
        }
        if (hash != std::string::npos && !script->findLabel(std::string_view(request).substr(hash)))
            return {{"label", ScanString(request)}};
        return {};
    }

private:
    std::string m_scriptFolder;
    std::map<std::string, std::shared_ptr<script::LoadedScript>, textrules::NoCaseLess> m_loaded;
    std::set<std::string, textrules::NoCaseLess> m_tried;
};

void readScripts(const OCGame& game, const std::vector<std::string>& files, Report& report) {
    JumpTargets jumps{std::string(game.scriptFolder.view())};
    const std::vector<uint16_t> handled = engine::handledTagCodes();
    const Folders folders{std::string(game.pictureFolder.view()), std::string(game.dataFolder.view()),
                          std::string(game.bgmFolder.view()),
                          std::string(game.seFolder.view()), std::string(game.voiceFolder.view()),
                          std::string(game.movieFolder.view())};
    std::map<std::string, bool> checked; // a name resolves or not, whoever names it
    Progress progress(files.size());
    for (const std::string& file : files) {
        ScriptReport s;
        s.name = utf8(file);
        std::string text;
        try {
            s.opened = script::readScript(file, script::LoadOptions{}, text);
        } catch (const OCErrorException& e) {
            s.error = utf8(e.message());
        }
        if (s.opened) {
            script::LoadedScript current;
            current.setText(file, text);
            LineFinder lines(rawFile(file));
            bool textMode = false;
            script::Tokenizer tokenizer(text, textMode);
            script::Token token;
            while (tokenizer.next(token)) {
                const std::string tagName = tagNameOf(token);
                if (token.code == script::tag::Text) {
                    ++s.entries;
                    continue;
                }
                const int line = lines.lineOf(token.text);
                if (token.code == script::tag::Unknown) {
                    // Dropped by the loader: never an entry.
                    s.skipped.push_back({tagName, line, false});
                    continue;
                }
                ++s.entries;
                ++s.tags[tagName];
                if (std::find(handled.begin(), handled.end(), token.code) == handled.end())
                    s.skipped.push_back({tagName, line, true});
                // A name made of a variable's value is known only while the game runs.
                const bool variable = token.text.find('{') != std::string_view::npos &&
                                      token.text.find('}') != std::string_view::npos;
                if (!variable && (token.code == script::tag::A || token.code == script::tag::Choice)) {
                    script::Variables none;
                    const ScanString href = script::runtimeAttribute(token.text, "href", none);
                    for (const Named& n : jumps.check(href.view(), current))
                        report.missing.push_back({n.kind, s.name, line, tagName, utf8(n.name)});
                }
                for (const Named& n : variable ? std::vector<Named>{} : resourcesOf(token, folders)) {
                    const std::string key(n.name.view());
                    auto it = checked.find(key);
                    if (it == checked.end())
                        it = checked.emplace(key, resolves(n.name)).first;
                    if (!it->second)
                        report.missing.push_back({n.kind, s.name, line, tagName, utf8(n.name)});
                }
            }
        }
        report.scripts.push_back(std::move(s));
        progress.step(utf8(file));
    }
}

// ---- fonts

void readFont(const OCGame& game, Report& report) {
    text::FontRecord record;
    if (!game.startup.fontName.empty())
        record.setFace(game.startup.fontName.view());
    if (game.startup.fontSize > 0)
        record.logical.height = game.startup.fontSize;
    report.font.requested = utf8(record.face());
    text::createFont(record);
    if (const platform::Font* font = record.font()) {
        report.font.face = utf8(font->logical().face);
        report.font.charset = font->logical().charSet;
        report.font.family = font->family();
    }
}

// ---- start

void decideStart(OCGame& game, Report& report) {
    if (!report.gameIniFound) {
        report.reason = "the folder has no game.ini";
        return;
    }
    if (game.startScript.empty()) {
        report.reason = "game.ini has no start key in its [設定] section";
        // The section's name is spelt differently in the two code pages.
        const int other = platform::ansiCodePage() == 932 ? 936 : 932;
        if (!game.gameIni.get(platform::fromUtf8("設定", other), "start").empty())
            report.reason += " as code page " + std::to_string(platform::ansiCodePage()) +
                             " spells it; it has one in code page " + std::to_string(other) + " (--codepage " +
                             std::to_string(other) + ")";
        return;
    }
    const std::string request = script::loadRequest(game.startScript.view(), game.scriptFolder.view());
    report.startScript = utf8(request);
    script::LoadedScript start;
    if (!start.load(request)) {
        std::string where = "the folder " + (game.scriptFolder.empty() ? std::string(".") : utf8(game.scriptFolder));
        where += report.archives.empty() ? " (no archives)" : " and the archives";
        report.reason = "the start script " + report.startScript + " resolves to nothing (looked in " + where + ")";
        return;
    }
    report.canStart = true;
}

// ---- output

std::string json(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (u < 0x20) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\u%04x", u);
                out += hex;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

// A text field: tabs and line breaks escaped so that every line keeps its fields.
std::string field(std::string_view s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        default: out += c;
        }
    }
    return out;
}

std::string lineText(int line) { return line > 0 ? std::to_string(line) : "-"; }

void printText(const Report& r) {
    std::printf("folder\t%s\n", r.folder.c_str());
    std::printf("codepage\t%d\t%s\n", r.codePage, r.codePageSource.c_str());
    if (!r.gameIniFound)
        std::printf("game.ini\tmissing\n");
    for (const Value& v : r.gameIni)
        std::printf("game.ini\t%s\t%s\n", v.key.c_str(), field(v.value).c_str());
    if (r.systemIniFrom.empty())
        std::printf("SYSTEM.INI\tmissing (the engine's defaults)\n");
    else
        std::printf("SYSTEM.INI\tfrom\t%s\n", r.systemIniFrom.c_str());
    for (const Value& v : r.systemIni)
        std::printf("SYSTEM.INI\t%s\t%s\n", v.key.c_str(), field(v.value).c_str());
    for (const Archive& a : r.archives) {
        if (a.members >= 0)
            std::printf("archive\t%s\t%ld members%s%s\n", a.path.c_str(), a.members, a.problem.empty() ? "" : "\t",
                        a.problem.c_str());
        else
            std::printf("archive\t%s\t%s\n", a.path.c_str(), a.problem.c_str());
    }
    for (const ScriptReport& s : r.scripts) {
        if (!s.opened) {
            std::printf("script\t%s\tdoes not open%s%s\n", s.name.c_str(), s.error.empty() ? "" : ": ",
                        s.error.c_str());
            continue;
        }
        std::string tags;
        for (const auto& [name, count] : s.tags)
            tags += (tags.empty() ? "" : " ") + name + "=" + std::to_string(count);
        std::printf("script\t%s\t%zu entries\t%s\n", s.name.c_str(), s.entries, tags.c_str());
        for (const Skipped& k : s.skipped)
            std::printf("skipped\t%s\t%s\t%s\t%s\n", s.name.c_str(), lineText(k.line).c_str(), k.tag.c_str(),
                        k.known ? "known tag, no action" : "not a tag, dropped");
    }
    for (const Missing& m : r.missing)
        std::printf("missing\t%s\t%s\t%s\t%s\t%s\n", m.kind.c_str(), m.script.c_str(), lineText(m.line).c_str(),
                    m.tag.c_str(), m.name.c_str());
    std::printf("font\t%s\t%s\tcharset %d\t%s\n", r.font.requested.c_str(), r.font.face.c_str(), r.font.charset,
                r.font.family.empty() ? "no installed face" : r.font.family.c_str());
    for (const Value& e : r.errors)
        std::printf("error\t%s\t%s\n", e.key.c_str(), field(e.value).c_str());
    if (r.canStart)
        std::printf("start\tok\t%s\n", r.startScript.c_str());
    else
        std::printf("start\tcannot start\t%s\n", r.reason.c_str());
}

void printJson(const Report& r) {
    std::string o = "{\n";
    o += "  \"folder\": " + json(r.folder) + ",\n";
    o += "  \"codepage\": {\"value\": " + std::to_string(r.codePage) + ", \"source\": " + json(r.codePageSource) +
         "},\n";
    auto values = [&](const char* name, bool found, const std::vector<Value>& list, const std::string* from) {
        o += "  " + json(name) + ": {\"found\": " + (found ? "true" : "false");
        if (from)
            o += ", \"from\": " + (from->empty() ? std::string("null") : json(*from));
        o += ", \"values\": {";
        for (size_t i = 0; i < list.size(); ++i)
            o += (i ? ", " : "") + json(list[i].key) + ": " + json(list[i].value);
        o += "}},\n";
    };
    values("game.ini", r.gameIniFound, r.gameIni, nullptr);
    values("SYSTEM.INI", !r.systemIniFrom.empty(), r.systemIni, &r.systemIniFrom);
    o += "  \"archives\": [";
    for (size_t i = 0; i < r.archives.size(); ++i) {
        const Archive& a = r.archives[i];
        o += std::string(i ? "," : "") + "\n    {\"path\": " + json(a.path) +
             ", \"members\": " + (a.members >= 0 ? std::to_string(a.members) : "null") +
             ", \"problem\": " + (a.problem.empty() ? "null" : json(a.problem)) + "}";
    }
    o += r.archives.empty() ? "],\n" : "\n  ],\n";
    o += "  \"scripts\": [";
    for (size_t i = 0; i < r.scripts.size(); ++i) {
        const ScriptReport& s = r.scripts[i];
        o += std::string(i ? "," : "") + "\n    {\"name\": " + json(s.name) + ", \"opened\": " +
             (s.opened ? "true" : "false") + ", \"error\": " + (s.error.empty() ? "null" : json(s.error)) +
             ", \"entries\": " + std::to_string(s.entries) + ", \"tags\": {";
        size_t n = 0;
        for (const auto& [name, count] : s.tags)
            o += (n++ ? ", " : "") + json(name) + ": " + std::to_string(count);
        o += "}, \"skipped\": [";
        for (size_t k = 0; k < s.skipped.size(); ++k)
            o += std::string(k ? ", " : "") + "{\"tag\": " + json(s.skipped[k].tag) + ", \"line\": " +
                 (s.skipped[k].line > 0 ? std::to_string(s.skipped[k].line) : "null") +
                 ", \"known\": " + (s.skipped[k].known ? "true" : "false") + "}";
        o += "]}";
    }
    o += r.scripts.empty() ? "],\n" : "\n  ],\n";
    o += "  \"missing\": [";
    for (size_t i = 0; i < r.missing.size(); ++i) {
        const Missing& m = r.missing[i];
        o += std::string(i ? "," : "") + "\n    {\"kind\": " + json(m.kind) + ", \"script\": " + json(m.script) +
             ", \"line\": " + (m.line > 0 ? std::to_string(m.line) : "null") + ", \"tag\": " + json(m.tag) +
             ", \"name\": " + json(m.name) + "}";
    }
    o += r.missing.empty() ? "],\n" : "\n  ],\n";
    o += "  \"font\": {\"requested\": " + json(r.font.requested) + ", \"face\": " + json(r.font.face) +
         ", \"charset\": " + std::to_string(r.font.charset) + ", \"family\": " +
         (r.font.family.empty() ? "null" : json(r.font.family)) + "},\n";
    o += "  \"errors\": [";
    for (size_t i = 0; i < r.errors.size(); ++i)
        o += std::string(i ? ", " : "") + "{\"step\": " + json(r.errors[i].key) + ", \"message\": " +
             json(r.errors[i].value) + "}";
    o += "],\n";
    o += "  \"start\": {\"ok\": " + std::string(r.canStart ? "true" : "false") + ", \"script\": " +
         (r.startScript.empty() ? "null" : json(r.startScript)) + ", \"reason\": " +
         (r.reason.empty() ? "null" : json(r.reason)) + "}\n";
    o += "}\n";
    std::fwrite(o.data(), 1, o.size(), stdout);
}

int runCheck(const CommonOptions& options, const std::vector<std::string>& args) {
    bool asJson = false;
    std::string folder;
    for (const std::string& a : args) {
        if (a == "--json")
            asJson = true;
        else if (folder.empty() && !a.starts_with("--"))
            folder = a;
        else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    std::error_code ec;
    if (!folder.empty()) {
        std::filesystem::current_path(folder, ec);
        if (ec) {
            std::fprintf(stderr, "vntool check: cannot enter the game folder %s: %s\n", folder.c_str(),
                         ec.message().c_str());
            return 2;
        }
    }
    // The engine asks the player about missing files; a report only lists them.
    resource::setMissingFilePrompt(false);

    Report report;
    report.folder = std::filesystem::current_path(ec).string();
    const CodePageChoice choice = chooseCodePage(options, codePageTexts());
    platform::setAnsiCodePage(choice.codePage);
    report.codePage = choice.codePage;
    report.codePageSource = choice.source;

    OCGame game;
    // Each step goes on when an earlier one met an engine error (an archive that does not
    // inflate is searched by every open); an error in the steps the engine's start-up takes
    // itself means the game cannot start.
    std::string startupError;
    auto step = [&](const char* name, bool startup, auto&& work) {
        try {
            work();
        } catch (const OCErrorException& e) {
            report.errors.push_back({name, utf8(e.message())});
            if (startup && startupError.empty())
                startupError = std::string(name) + ": " + report.errors.back().value;
        }
    };
    step("game.ini", true, [&] { readGameIni(game, report); });
    resource::clearDataFolders();
    resource::addOpticalDataFolders(game.dataPath);
    step("SYSTEM.INI", true, [&] { readSystemIni(game, report); });
    readArchives(".", "", report);
    for (const ScanString& dataFolder : resource::dataFolders()) {
        if (auto host = resource::existingFolder(dataFolder.view()))
            readArchives(*host, utf8(dataFolder) + "\\", report);
    }
    step("scripts", false, [&] { readScripts(game, scriptFiles(game.scriptFolder.view()), report); });
    step("start", true, [&] { decideStart(game, report); });
    if (!startupError.empty()) {
        report.canStart = false;
        report.reason = "the engine stops at an error while it starts (" + startupError + ")";
    }
    step("font", false, [&] { readFont(game, report); });
    if (asJson)
        printJson(report);
    else
        printText(report);
    return report.canStart ? 0 : 1;
}

const Registration registration{"check", "a game folder as the engine reads it: can it start, what is missing",
                                kUsage, runCheck};

} // namespace

} // namespace vntool
