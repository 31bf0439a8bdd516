#include "frame/Run.h"

#include "automation/Autoplay.h"
#include "base/ErrorBox.h"
#include "base/OCException.h"
#include "frame/OCGameApplication.h"
#include "base/Report.h"
#include "automation/RunStatus.h"
#include "automation/Trace.h"
#include "platform/CodePage.h"
#include "platform/MessageBox.h"
#include "platform/TerminationSignals.h"
#include "platform/Window.h"
#include "platform/WindowThread.h"
#include "vn/Run.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace frame {

namespace {

std::string g_debuggerLibraryPath;

struct LaunchOptions {
    std::string iconPath;
    bool headless = false;
    std::string autoplayPath;
    std::string tracePath;
    std::string screenshotOnExit;
    std::string debuggerPath;
};

LaunchOptions readLaunch(const VnLaunch* launch) {
    LaunchOptions o;
    if (!launch || launch->size < sizeof(VnLaunch) || launch->version != VN_LAUNCH_VERSION)
        return o;
    auto text = [](const char* s) { return s ? std::string(s) : std::string(); };
    o.iconPath = text(launch->iconPath);
    o.headless = launch->headless != 0;
    o.autoplayPath = text(launch->autoplayPath);
    o.tracePath = text(launch->tracePath);
    o.screenshotOnExit = text(launch->screenshotOnExit);
    o.debuggerPath = text(launch->debuggerPath);
    if (platform::isSupportedCodePage(launch->codePage))
        platform::setAnsiCodePage(launch->codePage);
    return o;
}

void writeOutcome(VnLaunch* launch) {
    if (!launch || launch->size < sizeof(VnLaunch))
        return;
    launch->exitStatus = runFailed() ? 1 : 0;
    std::string message = runFailureMessage();
    if (const int number = endSignal()) {
        launch->exitStatus = 128 + number;
        const std::string stopped = "stopped by signal " + std::to_string(number) + " (" + ::strsignal(number) + ")";
        message = message.empty() ? stopped : stopped + "; " + message;
    }
    std::snprintf(launch->exitMessage, sizeof launch->exitMessage, "%s", message.c_str());
}

void noteError(const OCException& e) {
    noteEndReason("error");
    noteRunFailure(platform::toUtf8(errorBoxText(e).view()));
}

// One game: the application on this thread's stack, from start-up to the end of the loop.
void playGame(platform::WindowSystem& windowSystem, const LaunchOptions& options, int nCmdShow,
              const char* title, AttachFunction attach, AnswerQueue& answers,
              std::vector<Act> acts) {
    OCGameApplication app(windowSystem, nCmdShow);
    app.setIconPath(options.iconPath);
    app.setInitialTitle(title ? title : "");
    setTheApplication(&app);
    if (attach)
        attach(app.game());
    if (!options.screenshotOnExit.empty()) {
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
    if (!started) {
        if (!app.game().startupError().empty()) {
            noteRunFailure(app.game().startupError());
            noteEndReason("startup");
        } else {
            noteEndReason("nostart");
        }
        return;
    }
    app.showGameWindow();
    std::unique_ptr<AutoplayDriver> driver;
    if (options.headless || !options.autoplayPath.empty()) {
        driver = std::make_unique<AutoplayDriver>(app, std::move(acts), answers, options.headless);
        driver->start();
    }
    app.runMessageLoop();
    if (driver)
        driver->stop();
}

} // namespace

const std::string& debuggerLibraryPath() { return g_debuggerLibraryPath; }
void setDebuggerLibraryPath(std::string path) { g_debuggerLibraryPath = std::move(path); }

int runEngine(VnLaunch* launch, int nCmdShow, const char* title, AttachFunction attach) {
    resetRunStatus();
    const LaunchOptions options = readLaunch(launch);
    setDebuggerLibraryPath(options.debuggerPath);
    setHeadlessRun(options.headless);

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

    try {
        auto windowSystem = platform::createQtWindowSystem(options.headless);
        AnswerQueue answers;
        platform::MessageBoxHandler shown = platform::setMessageBoxHandler({});
        platform::MessageBoxHandler handler = shown;
        if (options.headless || !options.autoplayPath.empty())
            handler = automationBoxHandler(answers, options.headless, shown);
        platform::setMessageBoxHandler(reportingBoxHandler(handler));
        // A termination signal closes the game as a close without the question does: the
        // shut-down order, the window position saved, the last screen written.
        const platform::TerminationSignals signals([](int number) {
            noteSignal(number);
            platform::runOnWindowThread(
                [] {
                    if (OCGameApplication* app = theApplication())
                        app->postShutdown();
                },
                platform::Dispatch::Queued);
        });
        playGame(*windowSystem, options, nCmdShow, title, attach, answers, std::move(acts));
        setTheApplication(nullptr);
        platform::setMessageBoxHandler(shown);
    } catch (const OCException& e) {
        noteError(e);
    } catch (const std::exception& e) {
        noteRunFailure(e.what());
        noteEndReason("error");
    }
    report::emit("end", {platform::fromUtf8(endReason())});
    trace.close();
    writeOutcome(launch);
    return 0;
}

} // namespace frame
