/*
 * Carries out the SYSTEM tag on a script entry's text. systemTag reads the attributes in a set
 * order: a new game's reset comes first, then at most one sub-command, then either the menu mask
 * or the letterbox view. The sub-commands read further attributes from the same text and pass the
 * work on through UI requests, the seams of the runtime state, the player settings or the desktop.
 * Checks that need no game object (chooseProgram, webAddressFor, menuMaskFromText,
 * countSeenListed) are kept apart from the functions that act on their answers. Many outcomes,
 * refusals included, are also sent to the trace report.
 */
#include "runtime/SystemTag.h"

#include "automation/RunStatus.h"
#include "base/OCException.h"
#include "base/Report.h"
#include "frame/GameHooks.h"
#include "frame/OCGame.h"
#include "frame/OCGameApplication.h"
#include "frame/Settings.h"
#include "graphics/GraphicsState.h"
#include "platform/CodePage.h"
#include "platform/Desktop.h"
#include "platform/Event.h"
#include "platform/FileLookup.h"
#include "platform/MessageBox.h"
#include "platform/WindowThread.h"
#include "resource/ResourceLookup.h"
#include "resource/ResourceStream.h"
#include "resource/image/PictureLoader.h"
#include "runtime/Interpreter.h"
#include "runtime/RuntimeState.h"
#include "runtime/SaveSlots.h"
#include "runtime/ViewAnimation.h"
#include "script/Attributes.h"
#include "script/TagTable.h"
#include "sound/ChannelFlags.h"
#include "sound/SoundChannel.h"
#include "sound/SoundState.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <unistd.h>

namespace runtime {

namespace {

namespace fs = std::filesystem;

// UI requests of this command.
constexpr uint32_t RequestWebAddress = 2;
constexpr uint32_t RequestDialog = 4;
// Request 6 carries the level and its answer decides whether battery saves, 0 meaning save.
// Request 7 is posted after that save.
constexpr uint32_t RequestBattery = 6;
constexpr uint32_t RequestBatteryDone = 7;
constexpr int32_t DialogSettings = 40003;
constexpr int32_t DialogNameEntry = 113;

bool is(const ScanString& value, std::string_view word) { return textrules::equalsNoCase(value.view(), word); }

std::string utf8(std::string_view text) { return platform::toUtf8(text); }

// A script's value for a message on stderr: control characters written as \xNN.
std::string printable(std::string_view text) {
    // Works on the UTF-8 bytes, so a line feed comes out as the four characters \x0a, while bytes
    // from 0x80 up pass through and keep multi-byte characters whole. The cast to unsigned char
    // matters: as a negative char such a byte would count as below 0x20.
    std::string out;
    for (const char ch : utf8(text)) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else {
            out += ch;
        }
    }
    return out;
}

// A path inside (or equal to) one of the roots, all made canonical first.
bool inside(const fs::path& path, const std::vector<fs::path>& roots) {
    // Compares whole path components, not characters: for the root /game the path /game/bin/a
    // matches, while /game2/a differs at its second component and does not. The root must be used
    // up for a match, so a path that is shorter than the root is not inside it.
    for (const fs::path& root : roots) {
        auto r = root.begin();
        auto p = path.begin();
        for (; r != root.end() && p != path.end() && *r == *p; ++r, ++p) {
        }
        // A trailing empty component of the root ("/game/") matches anything.
        if (r == root.end() || (std::next(r) == root.end() && r->empty()))
            return true;
    }
    return false;
}

// Splits at both kinds of slash and looks for a component that is exactly two dots. "a\..\b" is
// caught, while "a..b" is an ordinary name. The loop also runs with start equal to the size, where
// the last component is simply empty.
bool hasParentComponent(std::string_view name) {
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("\\/", start);
        if (end == std::string_view::npos)
            end = name.size();
        if (name.substr(start, end - start) == "..")
            return true;
        start = end + 1;
    }
    return false;
}

// A file that cannot be opened or has fewer than two bytes fails the read and counts as no Windows
// program.
bool windowsProgram(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    char head[2] = {};
    return in.read(head, 2) && head[0] == 'M' && head[1] == 'Z';
}

// ---- the sub-commands

void settingsDialog(OCGame& game) { game.sendUIRequest(UIRequest{RequestDialog, DialogSettings, {}}); }

void sceneChange(OCGame& game) {
    // Ends skip mode only when the player's SkipStop setting is on and skipping is under way,
    // either held or shown by the indicator. Otherwise the scene change has no effect here.
    if (playerSettings().SkipStop && (game.holdSkip || game.skipIndicatorShown))
        endSkipMode(game);
}

void exec(OCGame& game, const ScanString& text) {
    RuntimeState& rs = runtimeState(game);
    const ScanString name = script::runtimeAttribute(text, "exec", rs.variables);
    const ScanString flag = script::runtimeAttribute(text, "flag", rs.variables, "FALSE");
    // The choice is either a path to run or a reason not to. A refusal ends the command before
    // anything is started, and the script goes on after the message and the trace line.
    const ProgramChoice choice = chooseProgram(name.view(), platform::hostCurrentDirectory(), resource::dataFolders());
    if (!choice.refusal.empty()) {
        std::fprintf(stderr, "SYSTEM exec \"%s\": not run: %s\n", printable(name.view()).c_str(), choice.refusal.c_str());
        report::emit("exec", {name.view(), platform::fromUtf8("not run: " + choice.refusal)});
        return;
    }
    // Without a `flag` the default "FALSE" makes the script wait until the program exits. Only
    // "TRUE", in any letter case, lets it go on at once, and the trace then says "started" instead
    // of "ended".
    const bool wait = !is(flag, "TRUE");
    // The callback tells whether the quit event is set, so that a long wait for the program can
    // notice that the game is to close.
    const platform::ProgramRun run = platform::runProgram(
        choice.hostPath, wait ? platform::ProgramWait::UntilExit : platform::ProgramWait::No,
        [&game] { return game.quitEvent.isSet(); });
    if (!run.started) {
        std::fprintf(stderr, "SYSTEM exec \"%s\": did not start: %s\n", printable(name.view()).c_str(), run.error.c_str());
        report::emit("exec", {name.view(), platform::fromUtf8("did not start: " + run.error)});
        return;
    }
    report::emit("exec", {name.view(), wait ? "ended" : "started"});
}

void url(OCGame& game, const ScanString& text) {
    RuntimeState& rs = runtimeState(game);
    const ScanString value = script::runtimeAttribute(text, "url", rs.variables);
    // Only a value that passes webAddressFor is turned into a request. The opening itself happens
    // in openWebAddress, reached through the hook set in attachSystemTag.
    const std::optional<ScanString> address = webAddressFor(value.view());
    if (!address) {
        std::fprintf(stderr, "SYSTEM url \"%s\": not opened: empty, or holds a space or a control character\n",
                     printable(value.view()).c_str());
        report::emit("url", {value.view(), "not opened: empty, or holds a space or a control character"});
        return;
    }
    game.sendUIRequest(UIRequest{RequestWebAddress, 0, *address});
}

// The window thread's side of request 2.
void openWebAddress(const ScanString& address) {
    if (frame::headlessRun()) {
        // Nobody would see a browser: the address is only reported.
        report::emit("url", {address.view(), "headless: not opened"});
        return;
    }
    const bool opened = platform::openWebAddress(utf8(address.view()));
    report::emit("url", {address.view(), opened ? "opened" : "not opened: the desktop refused it"});
}

// Shading and extraCG: a Yes/No question when `message` is given, else `type`.
void yesNoSetting(OCGame& game, const ScanString& text, SettingValue<uint32_t>& setting, uint32_t yes, uint32_t no) {
    RuntimeState& rs = runtimeState(game);
    const ScanString message = script::runtimeAttribute(text, "message", rs.variables);
    bool chosen;
    // With a message any answer other than Yes counts as no, and `type` is not read at all.
    // Without one, "true" in any letter case or exactly "1" means yes and everything else, a
    // missing `type` included, means no.
    if (!message.empty()) {
        chosen = platform::messageBox(message, platform::fromUtf8("確認"), platform::mb::YesNo) ==
                 platform::Answer::Yes;
    } else {
        const ScanString type = script::runtimeAttribute(text, "type", rs.variables);
        chosen = is(type, "true") || type.view() == "1";
    }
    // The settings are written on the window thread, where the settings dialog writes them.
    platform::runOnWindowThread([&] {
        // The lambda captures this function's locals by reference, so it has to run before the
        // function returns. The setting is changed and saved in the same call, which keeps the
        // stored file in step with the value in memory.
        setting = chosen ? yes : no;
        saveSettings(playerSettings(), game.name.view());
    });
}

void wall(OCGame& game) {
    graphics::Screen& screen = graphics::graphicsState(game).screen;
    const std::string folder = platform::picturesFolder();
    // Both a target folder and a started screen are needed. When both are missing, the trace names
    // the folder.
    if (folder.empty() || !screen.started()) {
        report::emit("wall", {"", folder.empty() ? "no pictures folder" : "no screen"});
        return;
    }
    // The error code is not looked at: if the folder could not be made, the write below fails and
    // is reported as "not written".
    std::error_code ec;
    fs::create_directories(folder, ec);
    const std::string hostFile = folder + "/wall.bmp";
    const ScanString file(platform::fromUtf8(hostFile));
    bool written = false;
    try {
        // The screen lock is held for the whole write, so code that draws under the same lock
        // cannot change the back buffer halfway through the picture. An OCException from the
        // writer is treated like a plain failure to write.
        std::lock_guard lock(screen.lock());
        written = resource::image::writePicture(screen.backBuffer(), file.view(), resource::image::WriteFormat::Bmp);
    } catch (const OCException&) {
        written = false;
    }
    if (!written) {
        report::emit("wall", {file.view(), "not written"});
        return;
    }
    // From here on the picture file exists. If the desktop does not take it as wallpaper the file
    // stays, and the message gives its path and the reason.
    std::string why;
    const platform::WallpaperResult r = platform::setWallpaper(hostFile, &why);
    if (r == platform::WallpaperResult::Set) {
        report::emit("wall", {file.view(), "wallpaper set"});
        return;
    }
    const std::string said = (r == platform::WallpaperResult::NoPortal ? "wallpaper not set: no desktop portal (" :
                                                                         "wallpaper not set: the portal refused (") +
                             why + ")";
    std::fprintf(stderr, "SYSTEM wall: %s written, %s\n", hostFile.c_str(), said.c_str());
    report::emit("wall", {file.view(), platform::fromUtf8(said)});
}

int32_t numberAttribute(const ScanString& text, std::string_view name, script::Variables& variables) {
    return textrules::numberFromText(script::runtimeAttribute(text, name, variables).view());
}

void ending(OCGame& game, const ScanString& text) {
    RuntimeState& rs = runtimeState(game);
    EndingRequest r;
    // `skip` is evaluated as a condition, while the other attributes go into the request as text.
    // hasEnd records whether `end` had any content, so the receiver need not test for it.
    r.skip = script::condition(script::runtimeAttribute(text, "skip", rs.variables).view(), rs.expression);
    r.roll = script::runtimeAttribute(text, "roll", rs.variables);
    r.files = script::runtimeAttribute(text, "file", rs.variables);
    r.end = script::runtimeAttribute(text, "end", rs.variables);
    r.hasEnd = !r.end.empty();
    r.logo = script::runtimeAttribute(text, "logo", rs.variables);
    callSeam(rs.seams.system.endingRoll, r);
}

void cgmode(OCGame& game, const ScanString& text) {
    RuntimeState& rs = runtimeState(game);
    GalleryRequest r;
    r.list = script::runtimeAttribute(text, "list", rs.variables);
    r.nextFile = script::runtimeAttribute(text, "nextfile", rs.variables);
    r.backFile = script::runtimeAttribute(text, "backfile", rs.variables);
    r.nextX = numberAttribute(text, "nextx", rs.variables);
    r.nextY = numberAttribute(text, "nexty", rs.variables);
    r.backX = numberAttribute(text, "backx", rs.variables);
    r.backY = numberAttribute(text, "backy", rs.variables);
    callSeam(rs.seams.system.openGallery, r);
}

void exmode(OCGame& game, const ScanString& text) {
    RuntimeState& rs = runtimeState(game);
    const int32_t count = numberAttribute(text, "count", rs.variables);
    const int32_t total = numberAttribute(text, "total", rs.variables);
    if (total > 0) // a percentage of nothing has no value
        callSeam(rs.seams.system.showCompletion, count, total);
}

void saveMode(OCGame& game, const ScanString& text) {
    RuntimeState& rs = runtimeState(game);
    rs.saveMode = is(script::runtimeAttribute(text, "mode", rs.variables), "on") ? 1 : 0;
}

void cgcount(OCGame& game, const ScanString& text) {
    RuntimeState& rs = runtimeState(game);
    ScanString variable = script::runtimeAttribute(text, "workname", rs.variables);
    // A leading '#' is dropped, so "#count" and "count" name the same variable.
    if (!variable.empty() && variable.view().front() == '#')
        variable = ScanString(variable.view().substr(1));
    const ScanString src = script::runtimeAttribute(text, "src", rs.variables);
    std::vector<ScanString> lists;
    std::string_view rest = src.view();
    // Cuts `src` at each semicolon. Empty pieces are passed over, so "a.txt;;b.txt" and
    // "a.txt;b.txt;" both give just the two files.
    while (!rest.empty()) {
        const size_t end = rest.find(';');
        const std::string_view file = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        if (file.empty())
            continue;
        resource::ResourceStream stream;
        const ScanString name = ScanString::format("%s%.*s", game.dataFolder.c_str(), static_cast<int>(file.size()),
                                                   file.data());
        // A list that does not open adds no names, and the remaining lists are still counted.
        if (stream.open(name.view(), resource::OpenRead))
            lists.push_back(stream.readAllAsText());
    }
    const graphics::SeenPictures& seen = graphics::graphicsState(game).scene.seen;
    const int32_t count = countSeenListed(lists, [&seen](std::string_view n) { return seen.contains(n); });
    if (variable.empty())
        return;
    // The count goes through the script's evaluator, so the variable receives the evaluator's form
    // of the number, while the trace line shows the plain digits.
    const ScanString countText = ScanString::format("%d", count);
    ScanString value;
    (void)script::evaluate(countText.view(), rs.expression, &value);
    rs.variables.set(variable.view(), value.view(), script::Scope::Work);
    report::emit("cgcount", {variable.view(), countText.view()});
}

void battery(OCGame& game, const ScanString& text) {
    RuntimeState& rs = runtimeState(game);
    const ScanString use = script::runtimeAttribute(text, "use", rs.variables);
    const int32_t level = textrules::numberFromText(use.view());
    const int32_t answer = game.sendUIRequest(UIRequest{RequestBattery, level, {}});
    report::emit("battery", {ScanString::format("%d", level).view(), answer == 0 ? "save" : "no save"});
    // Any answer but 0 leaves the game unsaved and posts no closing request.
    if (answer != 0)
        return;
    // Runs the save with a tag text built here instead of one from the script. The done request
    // has to follow it, since it tells the window side that the save call has returned.
    saveTag(game, ScanString(platform::fromUtf8("<save comment=\"自動セーブ\">")));
    game.postUIRequest(UIRequest{RequestBatteryDone, 0, {}});
}

// The current music stream's position and length, a hundredth each, in the window title
// until a click or key (or the quit request) interrupts it.
void soundTest(OCGame& game) {
    // Both pointers may be null. The loop then still waits for a click, a key or the quit request,
    // but leaves out the title or the position.
    OCGameApplication* app = theApplication();
    sound::SoundState* sound = sound::soundState(game);
    platform::Event* events[] = {game.quitEvent.event(), game.inputEvent.event()};
    ScanString last;
    for (;;) {
        // The 10 ms timeout doubles as the refresh interval: a timeout means another look at the
        // position, any other result ends the test.
        if (platform::waitAny(events, 10) != platform::WaitTimedOut)
            break;
        sound::ChannelPosition position;
        if (sound) {
            int channel;
            {
                std::lock_guard lock(sound->mutex);
                // Takes the music channel that is not next in line: with nextMusic at 0 this is
                // MusicChannel + 1, otherwise MusicChannel itself. The sound mutex covers only
                // this choice and is released before the position is read.
                channel = sound::MusicChannel + (sound->nextMusic == 0 ? 1 : 0);
            }
            position = sound->device.channel(channel).position();
        }
        // Whole-number division drops the rest, so a position of 12345 shows as 123. The title is
        // set only when this text differs from the last one, not on every pass.
        const ScanString title = ScanString::format("%lld / %lld", static_cast<long long>(position.current / 100),
                                                    static_cast<long long>(position.total / 100));
        if (app && title.view() != last.view())
            app->showTitle(title);
        last = title;
    }
    // Clears the input that ended the test, so that it does not also act on what the script does
    // next. The game's own title is put back afterwards.
    game.clearInput();
    if (app)
        app->showTitle(game.title);
}

void subCommand(OCGame& game, const ScanString& text, const ScanString& value) {
    // The words are compared without regard to letter case, and an unknown value does nothing.
    // Shading and extraCG store opposite numbers for the same answer: yes writes 0 for Shading but
    // 1 for extraCG.
    if (is(value, "config"))
        settingsDialog(game);
    else if (is(value, "sceneChange"))
        sceneChange(game);
    else if (is(value, "exec"))
        exec(game, text);
    else if (is(value, "url"))
        url(game, text);
    else if (is(value, "Shading"))
        yesNoSetting(game, text, playerSettings().shading, 0, 1);
    else if (is(value, "extraCG"))
        yesNoSetting(game, text, playerSettings().ExtraCG, 1, 0);
    else if (is(value, "wall"))
        wall(game);
    else if (is(value, "ending"))
        ending(game, text);
    else if (is(value, "cgmode"))
        cgmode(game, text);
    else if (is(value, "exmode"))
        exmode(game, text);
    else if (is(value, "savemode"))
        saveMode(game, text);
    else if (is(value, "cgcount"))
        cgcount(game, text);
    else if (is(value, "inputname"))
        game.sendUIRequest(UIRequest{RequestDialog, DialogNameEntry, {}});
    else if (is(value, "battery"))
        battery(game, text);
    else if (is(value, "test"))
        soundTest(game);
}

// A new game's state: no work variables, no backlog, the debugger's view started afresh
// with every global variable.
void newGame(OCGame& game) {
    RuntimeState& rs = runtimeState(game);
    // Only the work variables go; the globals outlive a new game. The debugger is reset before the
    // globals are reported, so the trace lists them after the fresh start.
    rs.variables.clearWork();
    callSeam(rs.seams.message.clearBacklog);
    callHook(game.hooks.dialogs.resetDebugger);
    if (report::active())
        for (const script::Variable& v : rs.variables.globals())
            report::emit("var", {v.name.view(), v.value.view(), "1"});
}

} // namespace

uint32_t menuMaskFromText(std::string_view text) {
    uint32_t mask = 0;
    // Starting at 1 drops the first character whatever it is, so an empty or one-character text
    // gives 0.
    for (size_t i = 1; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        uint32_t digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'z')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'Z')
            digit = c - 'A' + 10;
        else
            continue;
        // "#1F" gives 1, then 1 * 16 + 15 = 31. A letter past F carries into the place above:
        // "#1G" gives 1 * 16 + 16 = 32, the same as "#20".
        mask = mask * 16 + digit;
    }
    return mask;
}

ProgramChoice chooseProgram(std::string_view name, const std::string& gameFolder,
                            const std::vector<ScanString>& dataFolders) {
    // The checks run from cheap to costly and stop at the first that fails, leaving its reason in
    // `refusal` and hostPath empty. Callers tell the two outcomes apart by whether `refusal` is
    // empty.
    ProgramChoice choice;
    if (name.empty()) {
        choice.refusal = "no program named";
        return choice;
    }
    if (hasParentComponent(name)) {
        choice.refusal = "the name climbs out of its folder with \"..\"";
        return choice;
    }
    const std::optional<ScanString> found = resource::resolveOnDataFolders(name);
    if (!found) {
        choice.refusal = "no such file in the game folder or its data folders";
        return choice;
    }
    std::error_code ec;
    // Making the path canonical resolves symbolic links, so a link in the game folder that leads
    // elsewhere is judged by its target in the folder test below.
    const fs::path file = fs::weakly_canonical(platform::hostPath(found->view()), ec);
    if (ec || !fs::is_regular_file(file, ec)) {
        choice.refusal = "not a file";
        return choice;
    }
    std::vector<fs::path> roots;
    if (!gameFolder.empty())
        roots.push_back(fs::weakly_canonical(gameFolder, ec));
    // A data folder that cannot be resolved or is no directory does not become a root, so nothing
    // is accepted on its account.
    for (const ScanString& folder : dataFolders) {
        const fs::path root = fs::weakly_canonical(platform::hostPath(folder.view()), ec);
        if (!ec && fs::is_directory(root, ec))
            roots.push_back(root);
    }
    if (!inside(file, roots)) {
        choice.refusal = "outside the game folder and its data folders";
        return choice;
    }
    // Tested before the execute permission, so that a Windows program gets this reason even when
    // its file also lacks the permission.
    if (windowsProgram(file)) {
        choice.refusal = "a Windows program, which cannot run here";
        return choice;
    }
    if (::access(file.c_str(), X_OK) != 0) {
        choice.refusal = "not executable";
        return choice;
    }
    choice.hostPath = file.string();
    return choice;
}

std::optional<ScanString> webAddressFor(std::string_view value) {
    if (value.empty())
        return std::nullopt;
    for (const char ch : value) {
        // As unsigned values, bytes from 0x80 up are not mistaken for control characters, so text
        // beyond ASCII is let through.
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c == 0x7F)
            return std::nullopt;
    }
    return ScanString::format("http://%.*s", static_cast<int>(value.size()), value.data());
}

int32_t countSeenListed(const std::vector<ScanString>& listTexts, const std::function<bool(std::string_view name)>& seen) {
    // The set spans all the lists, so a name found in two files is asked about once. Lists holding
    // the lines "a,1", "b" and "a,2" leave the names a and b, and the result is at most 2.
    std::set<std::string> names;
    for (const ScanString& text : listTexts) {
        std::string_view rest = text.view();
        while (!rest.empty()) {
            // Only CR LF ends a line; a last line without it still counts. Empty lines and lines
            // that begin with a comma give no name.
            const size_t end = rest.find("\r\n");
            std::string_view line = rest.substr(0, end);
            rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 2);
            const size_t comma = line.find(',');
            if (comma != std::string_view::npos)
                line = line.substr(0, comma);
            if (!line.empty())
                names.insert(std::string(line));
        }
    }
    int32_t count = 0;
    for (const std::string& name : names)
        count += seen(name) ? 1 : 0;
    return count;
}

void systemTag(OCGame& game, const ScanString& text) {
    RuntimeState& rs = runtimeState(game);
    // `menu` and `init` are read before newGame clears the work variables, while `cmd`, `value`
    // and `VIEW` are read afterwards. Moving these reads changes which variables they can see.
    const ScanString menu = script::runtimeAttribute(text, "menu", rs.variables);
    const ScanString init = script::runtimeAttribute(text, "init", rs.variables);
    if (is(init, "TRUE"))
        newGame(game);
    const ScanString cmd = script::runtimeAttribute(text, "cmd", rs.variables);
    if (!cmd.empty())
        subCommand(game, text, script::runtimeAttribute(text, "value", rs.variables));
    // A non-empty `menu` ends the tag here, so a `VIEW` in the same entry is not carried out.
    if (!menu.empty()) {
        game.menuMask = menuMaskFromText(menu.view());
        return;
    }
    const ScanString view = script::runtimeAttribute(text, "VIEW", rs.variables);
    if (view.empty())
        return;
    // Any non-empty value other than "OPEN" closes the view, and closeView does nothing when none
    // is open.
    if (is(view, "OPEN"))
        openView(game);
    else
        closeView(game);
}

void attachSystemTag(OCGame& game) {
    // The runtime state must exist before this call, since the handler is stored in its dispatch
    // table.
    runtimeState(game).dispatch.set(script::tag::System, systemTag);
    game.hooks.dialogs.openWebAddress = [](const ScanString& address) { openWebAddress(address); };
}

} // namespace runtime
