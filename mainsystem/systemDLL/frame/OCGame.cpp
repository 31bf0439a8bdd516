// The game object's start-up and shut-down: game.ini, SYSTEM.INI, the order in which the
// subsystems start and stop.
#include "frame/OCGame.h"

#include "automation/RunStatus.h"
#include "base/ErrorBox.h"
#include "base/OCException.h"
#include "base/Report.h"
#include "frame/OCGameApplication.h"
#include "frame/Settings.h"
#include "frame/SystemReport.h"
#include "platform/CodePage.h"
#include "platform/MessageBox.h"
#include "platform/SystemInfo.h"
#include "platform/WindowThread.h"
#include "resource/ResourceLookup.h"
#include "resource/ResourceStream.h"
#include "resource/SettingsFile.h"
#include "script/LoadedScript.h"

#include <cstdio>
#include <filesystem>

namespace {

// What the player needs to mend a game.ini without a start script: what was read, in UTF-8.
std::string describeMissingStartKey(std::string_view text) {
    // Builds a single message of bounded length: the cause first, then the lines of game.ini as
    // they were read, cut off with "..." where a limit is reached.
    const int codePage = platform::ansiCodePage();
    std::string out = "game.ini names no start script: no start key in its section [設定] read as code page " +
                      std::to_string(codePage) + (codePage == 932 ? " (Shift-JIS)" : " (GBK)");
    if (text.empty())
        return out + "; game.ini is empty";
    out += "; game.ini holds:";
    constexpr size_t MaxLines = 30;
    // Counted against the whole message, opening sentence included, not only against the quoted
    // lines.
    constexpr size_t MaxBytes = 3000;
    size_t lines = 0;
    size_t start = 0;
    while (start < text.size()) {
        // A last line without a newline ends at text.size(); start then becomes text.size() + 1
        // and the loop ends.
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // Converted before the limits are tested, because the UTF-8 or escaped form can be longer
        // than the raw bytes.
        const std::string shown = platform::toUtf8(line, codePage, platform::Unconvertible::Escape);
        // Tested before the append, so a file of exactly 30 lines is shown whole and only a 31st
        // line brings the "...".
        if (lines == MaxLines || out.size() + shown.size() > MaxBytes) {
            out += "\n    ...";
            break;
        }
        out += "\n    " + shown;
        ++lines;
        start = end + 1;
    }
    return out;
}

// The start script as the first jump opens it (the script folder, ".*" when it has no dot, no label).
std::string startScriptStreamName(std::string_view startScript, std::string_view scriptFolder) {
    // The script name must not be empty, since front() is read below; start() returns before this
    // call when it is.
    std::string request = script::loadRequest(startScript, scriptFolder);
    // The search starts behind the folder, so that a '#' in the folder name is not taken for the
    // label: with "script\" it starts at position 7. For a name that itself begins with '#' it
    // starts at 1 and passes over that first character.
    const size_t label = request.find('#', startScript.front() == '#' ? 1 : scriptFolder.size());
    if (label != std::string::npos)
        request.erase(label);
    return request;
}

} // namespace

// These folders stay in force when SYSTEM.INI cannot be opened; dataFolder is also what the search
// for SYSTEM.INI itself is given.
OCGame::OCGame()
    : scriptFolder("script\\"), pictureFolder("cg\\"), dataFolder("data\\"), bgmFolder("sound\\"),
      seFolder("sound\\"), voiceFolder("sound\\"), movieFolder("mpeg\\") {}

OCGame::~OCGame() {
    // The timer thread ends before the states go, so that it does not run while they are
    // destroyed. After a normal shutdown() this is a second call.
    selection.timer.stopThread();
    // Subsystem states go in the reverse of the order they build on each other.
    for (auto it = m_states.rbegin(); it != m_states.rend(); ++it)
        it->reset();
}

void OCGame::signalQuit() { quitEvent.set(); }

// The order matters: the name from game.ini selects the settings, the DataPath folders are added
// before SYSTEM.INI is looked for, and the hooks at the end come after both files have been read.
bool OCGame::loadGameSettings() {
    m_startupError.clear();
    resource::setMissingFilePrompt(true);
    const std::string section = platform::fromUtf8("設定");
    try {
        if (!resource::openIniFile(gameIni, "game.ini")) {
            std::error_code ec;
            m_startupError = "cannot open game.ini in the game folder " +
                             std::filesystem::current_path(ec).string();
            frame::noteStartProblem(frame::StartProblem::NoGameIni,
                                    m_startupError + " (a game folder is the one that holds game.ini)");
            return false;
        }
        name = gameIni.get(section, "name");
        // The name must not stay empty, because shutdown() takes an empty name to mean that there
        // is nothing to stop.
        if (name.empty())
            name = std::string_view("GAME");
        title = gameIni.get(section, "title");
        if (title.empty())
            title = platform::fromUtf8("タイトル");
        dataPath = gameIni.get(section, "DataPath");
        startScript = gameIni.get(section, "start");
        menuScript = gameIni.get(section, "menu");
        // Without a menu key the start script serves as the menu script too.
        if (menuScript.empty())
            menuScript = startScript;
        version = gameIni.get(section, "version");
        if (version.empty())
            version = std::string_view("1.00");
        // A missing start key is only noted here; loading goes on and returns true, and it is
        // start() that later answers false.
        if (startScript.empty())
            frame::noteStartProblem(frame::StartProblem::NoStartKey, describeMissingStartKey(gameIni.text().view()));
    } catch (const OCException&) {
        signalQuit();
        throw;
    }
    resource::setMissingFilePrompt(false);

    // Each optical drive's DataPath folder joins the data-folder list.
    resource::addOpticalDataFolders(dataPath);

    loadSettings(playerSettings(), name, machineClassOf(frame::processorInfo()));
    readSystemIni();
    // The layout hooks receive this object, so the folders and screen size from SYSTEM.INI have to
    // be in it by now.
    callHook(hooks.text.readLayoutFiles, *this);
    callHook(hooks.graphics.readLayoutFiles, *this);
    callHook(hooks.sound.readVoiceSections, gameIni);
    return true;
}

// Expects positive sides: a negative one would become a huge number in the unsigned arithmetic
// below. applySystemIni() sorts those out first.
bool screenSizeFits(int32_t width, int32_t height) {
    if (width > MaxScreenSide || height > MaxScreenSide)
        return false;
    // The back buffer holds 24-bit rows padded to four bytes.
    const uint64_t stride = (static_cast<uint64_t>(width) * 3 + 3) & ~uint64_t{3};
    // A width of 801 gives 2403 bytes, padded to 2404. Both limits are needed: 16384 x 16384
    // passes the side test, but its 49152-byte rows add up to 805306368 bytes, above the 268435456
    // allowed.
    return stride * static_cast<uint64_t>(height) <= MaxBackBufferBytes;
}

void OCGame::readSystemIni() {
    IniFile ini;
    if (!resource::openGameSettingsFile(ini, "SYSTEM.INI", dataFolder))
        return; // the defaults stay
    applySystemIni(ini);
}

// The folders are overwritten whether or not their keys are present, so what an empty value turns
// into is decided by folderValue(), not by the constructor's defaults.
void OCGame::applySystemIni(IniFile& ini) {
    const std::string sys = platform::fromUtf8("システム");
    screenWidth = ini.getNumber(sys, "width");
    screenHeight = ini.getNumber(sys, "height");
    // One bad side replaces both: 1024 x 0 becomes 800 x 600, not 1024 x 600.
    if (screenWidth <= 0 || screenHeight <= 0) {
        // A window and pictures of no size help no one: the engine's own size instead.
        screenWidth = 800;
        screenHeight = 600;
    } else if (!screenSizeFits(screenWidth, screenHeight)) {
        // Built before the two fields are overwritten, because the message quotes the size that
        // was asked for.
        const std::string line = "SYSTEM.INI asks for a screen of " + std::to_string(screenWidth) + " x " +
                                 std::to_string(screenHeight) + "; 800 x 600 is used instead";
        std::fprintf(stderr, "vnplay: %s\n", line.c_str());
        report::emit("warning", {platform::fromUtf8(line)});
        screenWidth = 800;
        screenHeight = 600;
    }
    scriptFolder = resource::folderValue(ini.get(sys, "script"));
    pictureFolder = resource::folderValue(ini.get(sys, "image"));
    dataFolder = resource::folderValue(ini.get(sys, "data"));
    bgmFolder = resource::folderValue(ini.get(sys, "bgm"));
    seFolder = resource::folderValue(ini.get(sys, "se"));
    voiceFolder = resource::folderValue(ini.get(sys, "voice"));
    movieFolder = resource::folderValue(ini.get(sys, "movie"));

    const std::string msg = platform::fromUtf8("メッセージ");
    startup.fontName = ini.get(msg, "fontName");
    startup.fontSize = ini.getNumber(msg, "fontSize");
    startup.noStart = ini.get(msg, "start");
    startup.noEnd = ini.get(msg, "end");
    startup.blink1 = ini.get(msg, "blink1");
    startup.blink2 = ini.get(msg, "blink2");
    const ScanString blinkTime = ini.get(msg, "blinkTime");
    // Only an empty value means 10; a written 0 is kept as 0.
    startup.blinkTime = blinkTime.empty() ? 10 : blinkTime.toNumber();

    const std::string snd = platform::fromUtf8("サウンド");
    // Keeps an absent volume apart from a written zero: no se_volume gives 50, while se_volume=0
    // gives 0.
    auto volume = [&](const char* key, int32_t absent) {
        const ScanString v = ini.get(snd, key);
        return v.empty() ? absent : v.toNumber();
    };
    startup.bgmVolume = volume("bgm_volume", 80);
    startup.seVolume = volume("se_volume", 50);
    startup.voiceVolume = volume("voice_volume", 100);
}

// Returning false does not undo anything: the device, threads and sound started up to then stay
// until shutdown() takes them down.
bool OCGame::start(OCGameApplication& app) {
    m_app = &app;
    platform::setMessageBoxOwner(app.window() ? app.window()->nativeHandle() : nullptr);
    callHook(hooks.graphics.createDisplayDevice);
    // Set only after the hook has returned, so that releaseDisplayDevice() does not release a
    // device whose creation threw.
    m_displayDevice = true;
    // Created before the script thread starts, so that the thread cannot meet an event that does
    // not exist yet.
    loadEvent.create(true, false);
    startThread(&app);
    selection.timer.startThread(quitEvent.event());
    if (app.backBuffer() && app.window())
        callHook(hooks.graphics.startScreen, *app.backBuffer(), *app.window());
    callHook(hooks.dialogs.loadDebugger);
    if (callHook(hooks.dialogs.debuggerLoaded, false))
        app.acceptDroppedFiles(true);
    callHook(hooks.sound.setupSound);
    try {
        callHook(hooks.runtime.loadPersistentData);
    } catch (const OCException&) {
        // Persistent data that cannot be read is no reason not to play.
    }
    if (startScript.empty())
        return false;
    // The game still starts (and ends at once) as it always did; the launcher is told why.
    if (const std::string request = startScriptStreamName(startScript.view(), scriptFolder.view());
        startScript.view().front() != '#' && !resource::ResourceStream().open(request)) {
        // Reached when a trial opening on a temporary stream failed. The problem is only recorded,
        // and startPlay is still given the script. Names with a leading '#' skip the trial.
        frame::noteStartProblem(frame::StartProblem::StartScriptMissing,
                                "the start script " + platform::toUtf8(startScript.view()) + " (game.ini start) resolves to nothing: " +
                                    resource::describeSearch(request));
    }
    // The start script is handed over before run(), so that it is in place when the script thread
    // goes on.
    callHook(hooks.runtime.startPlay, startScript);
    run();
    return true;
}

// Goes from output to storage to threads to display. The persistent data has to be saved while the
// script is still loaded, and the name is cleared last, which turns a second call into a no-op.
void OCGame::shutdown() {
    if (name.empty())
        return;
    callHook(hooks.graphics.pausePresentation);
    callHook(hooks.sound.stopAllSound);
    if (callHook(hooks.runtime.scriptLoaded, false)) {
        // The exit and load hand-overs are dropped here without a report; an engine error is
        // reported, and the script is unloaded in each of these cases.
        try {
            callHook(hooks.runtime.savePersistentData);
        } catch (const exitException&) {
        } catch (const loadException&) {
        } catch (const OCException& e) {
            frame::endWithEngineError(e); // the rest of the shut-down still runs
        }
        callHook(hooks.runtime.unloadScript);
    }
    // The answer is kept because it decides below whether the events may be closed.
    const bool stopped = stopThread(5000);
    selection.timer.stopThread();
    callHook(hooks.dialogs.unloadDebugger);
    callHook(hooks.graphics.destroyGamePictures);
    callHook(hooks.graphics.stopScreen);
    // A thread that would not stop may still wait on the events: they stay.
    if (stopped)
        closeEvents();
    // Not tied to the thread having stopped: the device is released in either case.
    releaseDisplayDevice();
    if (stopped)
        loadEvent.close();
    name.clear();
}

void OCGame::releaseDisplayDevice() {
    if (!m_displayDevice)
        return;
    // Cleared before the hook runs, so that a repeated call does nothing. That matters because
    // both shutdown() and the application's shutDown() call this.
    m_displayDevice = false;
    callHook(hooks.graphics.releaseDisplayDevice);
}

void OCGame::startHoldSkip() { holdSkip = 1; }

// Also clears the companion flag, which startHoldSkip() leaves as it is.
void OCGame::clearHoldSkip() {
    holdSkip = 0;
    holdSkipCompanion = 0;
}

void OCGame::clearInput() {
    inputCode = 0;
    inputEvent.reset();
    advanceEvent.reset();
}

int32_t OCGame::sendUIRequest(const UIRequest& request) {
    OCGameApplication* app = m_app;
    if (!app)
        return 0;
    // The lambda holds result and request by reference, which works only because the blocking
    // dispatch keeps this call waiting until it has run. The answer is 0 when there is no
    // application or the request yields no value.
    int32_t result = 0;
    platform::runOnWindowThread([&] { result = app->onUIRequest(request); },
                                platform::Dispatch::Blocking);
    // The settings dialog asked for by the script thread (Ctrl+T in a wait, the SYSTEM
    // command) has closed: what it changed is shown now, on this thread.
    if (request.code == 4 && (request.argument & 0xFFFF) == 40003 && !platform::onWindowThread())
        callHook(hooks.dialogs.settingsDialogClosed);
    return result;
}

void OCGame::postUIRequest(UIRequest request) {
    if (OCGameApplication* app = m_app) {
        // The request is moved into the lambda because the caller does not wait, and the handler's
        // result is dropped.
        app->queue([request = std::move(request)](OCGameApplication& a) { a.onUIRequest(request); });
    }
}
