/*
 * Takes one run of the engine from the launch record to its outcome. runEngine reads the options,
 * loads the autoplay script, opens the trace, asks for a folder if told to and settles the code
 * page, and playGame then runs the application until its message loop ends. Failures, the end
 * reason and a signal are noted in a run status shared by these steps, and writeOutcome turns it
 * into the record's fields. The order matters: the folder and code page must be settled before the
 * game's window system and application exist.
 */
#include "frame/Run.h"

#include "automation/Autoplay.h"
#include "base/ErrorBox.h"
#include "base/OCException.h"
#include "fontshim/FontShim.h"
#include "frame/OCGameApplication.h"
#include "frame/RecentGames.h"
#include "base/Report.h"
#include "automation/RunStatus.h"
#include "automation/Trace.h"
#include "platform/CodePage.h"
#include "platform/FileLookup.h"
#include "platform/MessageBox.h"
#include "platform/TerminationSignals.h"
#include "platform/Window.h"
#include "platform/WindowThread.h"
#include "resource/GameCodePage.h"
#include "vn/Run.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

namespace frame {

namespace {

// The getter hands out a reference to this string, so a later set also changes what an earlier
// caller sees through it.
std::string g_debuggerLibraryPath;

struct LaunchOptions {
    std::string iconPath;
    bool headless = false;
    std::string autoplayPath;
    std::string tracePath;
    std::string screenshotOnExit;
    std::optional<platform::ScaleQuality> scaleQuality;
    bool guessCodePage = false;
    bool chooseGame = false;
    std::string debuggerPath;
};

// A null record, one too small for the current layout or one of another version is refused whole
// and gives the defaults. The strings are copied, so the options don't depend on the record's
// pointers. Besides filling the options this also sets the process's ANSI code page.
LaunchOptions readLaunch(const VnLaunch* launch) {
    LaunchOptions o;
    if (!launch || launch->size < sizeof(VnLaunch) || launch->version != VN_LAUNCH_VERSION)
        return o;
    // Building a std::string from a null pointer is undefined, so an absent text becomes an empty
    // one, which the code below reads as "not asked for".
    auto text = [](const char* s) { return s ? std::string(s) : std::string(); };
    o.iconPath = text(launch->iconPath);
    o.headless = launch->headless != 0;
    o.autoplayPath = text(launch->autoplayPath);
    o.tracePath = text(launch->tracePath);
    o.screenshotOnExit = text(launch->screenshotOnExit);
    if (launch->scaleQuality)
        o.scaleQuality = platform::parseScaleQuality(launch->scaleQuality);
    o.debuggerPath = text(launch->debuggerPath);
    // An unsupported number leaves the current code page as it is.
    if (platform::isSupportedCodePage(launch->codePage))
        platform::setAnsiCodePage(launch->codePage);
    o.guessCodePage = launch->codePage == VN_CODEPAGE_AUTO;
    o.chooseGame = launch->chooseGame != 0;
    return o;
}

// The code page from the game's own files, told to the player (who can override it) and
// to the trace.
void chooseCodePage() {
    const base::CodePageGuess guess = resource::guessGameCodePage();
    platform::setAnsiCodePage(static_cast<int>(guess.codePage));
    std::fprintf(stderr, "vnplay: code page %u (%s) found from the game's files (Shift-JIS scored %d, GBK %d); "
                         "--codepage 932|936 chooses one\n",
                 guess.codePage, guess.codePage == 932 ? "Shift-JIS, Japanese" : "GBK, Chinese", guess.score932,
                 guess.score936);
    report::emit("codepage", {std::to_string(guess.codePage), "auto"});
}

// Checks the size but not the version, so a record that readLaunch refused for its version still
// gets an outcome.
void writeOutcome(VnLaunch* launch) {
    if (!launch || launch->size < sizeof(VnLaunch))
        return;
    launch->exitStatus = runFailed() ? 1 : 0;
    std::string message = runFailureMessage();
    // A signal outranks the plain 0 or 1 and follows the shell's convention: signal 15 gives 143.
    // Its text goes in front of a failure already noted, as in "stopped by signal 15 (Terminated);
    // cannot write ...".
    if (const int number = endSignal()) {
        launch->exitStatus = 128 + number;
        const std::string stopped = "stopped by signal " + std::to_string(number) + " (" + ::strsignal(number) + ")";
        message = message.empty() ? stopped : stopped + "; " + message;
    }
    // snprintf cuts a long message to the field and still terminates it. The "%s" keeps percent
    // signs in the message from being taken as a format.
    std::snprintf(launch->exitMessage, sizeof launch->exitMessage, "%s", message.c_str());
    launch->startProblem = static_cast<int>(startProblem());
    std::snprintf(launch->startMessage, sizeof launch->startMessage, "%s", startProblemMessage().c_str());
}

void noteError(const OCException& e) {
    noteEndReason("error");
    noteRunFailure(platform::toUtf8(errorBoxText(e).view()));
}

// The game joins the chooser's recent games (a list the player's own runs fill).
void rememberGame(const OCGame& game) {
    const ScanString& title = game.title.empty() ? game.name : game.title;
    recordRecentGame({platform::hostCurrentDirectory(), platform::toUtf8(title.view()), nowForRecentGames()});
}

// The player picks the game: the chooser on a window system of its own (the game's is made
// once the code page is known), then the game folder becomes the current one and fontshim
// reads its font.ini. False when nothing is to be played.
bool chooseGameFolder(VnLaunch* launch, GameChooser chooser, std::vector<Act>& acts, bool headless) {
    // Stays empty both when no chooser was passed and when the player closed it; the two cases end
    // alike below.
    std::optional<std::string> folder;
    if (chooser) {
        // No game yet, so no game language: Qt's own texts (the folder dialog) follow the locale.
        auto windowSystem = platform::createQtWindowSystem(headless, platform::QtLanguage::Locale);
        folder = chooser(acts, headless);
    }
    if (!folder) {
        // Closing the chooser is a normal end: a reason is noted but no failure.
        noteEndReason("chooser");
        return false;
    }
    // launch can't be null here, since chooseGame is true only after readLaunch accepted a record.
    // The folder is reported before it is opened, so the launcher learns the choice even if the
    // next step fails.
    std::snprintf(launch->chosenFolder, sizeof launch->chosenFolder, "%s", folder->c_str());
    std::error_code ec;
    // The current directory belongs to the whole process. The error_code form reports a bad folder
    // through ec instead of throwing, so the message can name it.
    std::filesystem::current_path(*folder, ec);
    if (ec) {
        noteRunFailure("cannot open the game folder " + *folder + ": " + ec.message());
        noteEndReason("startup");
        return false;
    }
    VnFontShimReadSettings(folder->c_str());
    return true;
}

// One game: the application on this thread's stack, from start-up to the end of the loop.
void playGame(platform::WindowSystem& windowSystem, const LaunchOptions& options, int nCmdShow,
              const char* title, AttachFunction attach, AnswerQueue& answers,
              std::vector<Act> acts) {
    // The application lives on this stack frame while theApplication() points at it, so runEngine
    // clears that pointer after this function returns.
    OCGameApplication app(windowSystem, nCmdShow);
    app.setIconPath(options.iconPath);
    app.setInitialTitle(title ? title : "");
    app.setScaleQualityOverride(options.scaleQuality);
    setTheApplication(&app);
    if (attach)
        attach(app.game());
    if (!options.screenshotOnExit.empty()) {
        // The callback is kept past this block, so it holds its own copy of the path. The window
        // is tested because shut-down can come without one.
        app.setBeforeShutDown([&app, path = options.screenshotOnExit] {
            if (app.window() && !app.window()->saveScreenshot(path))
                noteRunFailure("cannot write the screenshot " + path);
        });
    }
    // Answers and captures before the first act are there for start-up too.
    RunCaptures captures(app);
    takeLeadingActs(acts, answers);
    bool started = false;
    try {
        started = app.start();
    } catch (const OCException& e) {
        // Any engine exception out of start-up is an error; the quit and load hand-overs
        // cannot come this early.
        endWithEngineError(e);
    }
    // Two ways of not starting: with a startup error text the run counts as failed, without one it
    // ends as "nostart" and no failure is noted. Either way the window isn't shown and the loop
    // isn't entered.
    if (!started) {
        if (!app.game().startupError().empty()) {
            noteRunFailure(app.game().startupError());
            noteEndReason("startup");
        } else {
            noteEndReason("nostart");
        }
        return;
    }
    // A game that came up with a start problem is kept out of the recent games.
    if (startProblem() == StartProblem::None)
        rememberGame(app.game());
    app.showGameWindow();
    // A headless run gets a driver even without a script. It takes over the acts that remain, so
    // acts must not be used after this block.
    std::unique_ptr<AutoplayDriver> driver;
    if (options.headless || !options.autoplayPath.empty()) {
        driver = std::make_unique<AutoplayDriver>(app, std::move(acts), answers, options.headless);
        driver->start();
    }
    app.runMessageLoop();
    // Stopped while the application and the captures still exist; both are destroyed when this
    // function returns.
    if (driver)
        driver->stop();
}

} // namespace

const std::string& debuggerLibraryPath() { return g_debuggerLibraryPath; }
void setDebuggerLibraryPath(std::string path) { g_debuggerLibraryPath = std::move(path); }

int runEngine(VnLaunch* launch, int nCmdShow, const char* title, AttachFunction attach, GameChooser chooser) {
    // Comes before anything that can note a failure, so that an earlier run in the same process
    // doesn't leak into this outcome.
    resetRunStatus();
    const LaunchOptions options = readLaunch(launch);
    setDebuggerLibraryPath(options.debuggerPath);
    setHeadlessRun(options.headless);

    // The script and the trace file are opened before the chooser changes the current directory,
    // so relative paths to them count from where the launcher stood.
    std::vector<Act> acts;
    if (!options.autoplayPath.empty()) {
        std::string error;
        if (!loadAutoplay(options.autoplayPath, acts, error)) {
            noteRunFailure(error);
            writeOutcome(launch);
            return 0;
        }
    }
    TraceWriter trace;
    if (!options.tracePath.empty() && !trace.open(options.tracePath)) {
        noteRunFailure("cannot write the trace file " + options.tracePath);
        writeOutcome(launch);
        return 0;
    }
    if (options.chooseGame) {
        bool chosen = false;
        try {
            // The chooser gets the acts by reference and may use up the leading ones; the rest go
            // on to playGame.
            chosen = chooseGameFolder(launch, chooser, acts, options.headless);
        } catch (const std::exception& e) {
            noteRunFailure(e.what());
            noteEndReason("error");
        }
        if (!chosen) {
            // The end record has to be emitted before the trace is closed.
            report::emit("end", {platform::fromUtf8(endReason())});
            trace.close();
            writeOutcome(launch);
            return 0;
        }
    }
    // Waits until the folder is chosen, because the guess is made from the game's files.
    if (options.guessCodePage)
        chooseCodePage();

    try {
        auto windowSystem = platform::createQtWindowSystem(options.headless);
        AnswerQueue answers;
        // Installing an empty handler is the way to get hold of the present one. The new chain is
        // then built around it: reporting outermost, then the automated answers if the run has
        // them, then the original handler. Line by line the original is kept in shown, to be put
        // back after the game.
        platform::MessageBoxHandler shown = platform::setMessageBoxHandler({});
        platform::MessageBoxHandler handler = shown;
        if (options.headless || !options.autoplayPath.empty())
            handler = automationBoxHandler(answers, options.headless, shown);
        platform::setMessageBoxHandler(reportingBoxHandler(handler));
        // A termination signal closes the game as a close without the question does: the
        // shut-down order, the window position saved, the last screen written.
        const platform::TerminationSignals signals([](int number) {
            // The number is noted at once, but the close is queued to the window thread, which
            // owns the application. By the time it runs the application may be gone, hence the
            // null test.
            noteSignal(number);
            platform::runOnWindowThread(
                [] {
                    if (OCGameApplication* app = theApplication())
                        app->postShutdown();
                },
                platform::Dispatch::Queued);
        });
        playGame(*windowSystem, options, nCmdShow, title, attach, answers, std::move(acts));
        // playGame's application no longer exists here; a close still waiting in the queue now
        // finds null and does nothing.
        setTheApplication(nullptr);
        platform::setMessageBoxHandler(shown);
    } catch (const OCException& e) {
        noteError(e);
    } catch (const std::exception& e) {
        noteRunFailure(e.what());
        noteEndReason("error");
    }
    // Reached after a caught exception too, so failed runs also get their end record and outcome.
    report::emit("end", {platform::fromUtf8(endReason())});
    trace.close();
    writeOutcome(launch);
    return 0;
}

} // namespace frame
