// The Qt window system: the QApplication on the window thread, the window-thread
// dispatcher and the message boxes.
#include "platform/CodePage.h"
#include "platform/Event.h"
#include "platform/MessageBox.h"
#include "platform/WindowThread.h"
#include "platform/qt/Dispatcher.h"
#include "platform/qt/QtGameWindow.h"

#include <QApplication>
#include <QDialog>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QThread>
#include <QTranslator>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

QMessageBox::Icon toIcon(uint32_t style) {
    switch (style & mb::IconMask) {
    case mb::IconError:
        return QMessageBox::Critical;
    case mb::IconQuestion:
        return QMessageBox::Question;
    case mb::IconWarning:
        return QMessageBox::Warning;
    case mb::IconInformation:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

struct ButtonSpec {
    QMessageBox::StandardButton button;
    Answer answer;
};

std::vector<ButtonSpec> buttonsOf(uint32_t style) {
    switch (style & mb::ButtonMask) {
    case mb::OkCancel:
        return {{QMessageBox::Ok, Answer::Ok}, {QMessageBox::Cancel, Answer::Cancel}};
    case mb::AbortRetryIgnore:
        return {{QMessageBox::Abort, Answer::Abort},
                {QMessageBox::Retry, Answer::Retry},
                {QMessageBox::Ignore, Answer::Ignore}};
    case mb::YesNoCancel:
        return {{QMessageBox::Yes, Answer::Yes},
                {QMessageBox::No, Answer::No},
                {QMessageBox::Cancel, Answer::Cancel}};
    case mb::YesNo:
        return {{QMessageBox::Yes, Answer::Yes}, {QMessageBox::No, Answer::No}};
    case mb::RetryCancel:
        return {{QMessageBox::Retry, Answer::Retry}, {QMessageBox::Cancel, Answer::Cancel}};
    default:
        return {{QMessageBox::Ok, Answer::Ok}};
    }
}

// Runs on the window thread.
Answer showQtBox(const MessageBoxRequest& request) {
    // A task-modal box has no owner; the others belong to the main window.
    QWidget* owner = (request.style & mb::TaskModal) ? nullptr
                                                      : static_cast<QWidget*>(messageBoxOwner());
    const QString caption = request.caption.empty() ? QStringLiteral("Error")
                                                    : QString::fromStdString(request.caption);
    Qt::WindowFlags flags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint;
    if (request.style & mb::Topmost)
        flags |= Qt::WindowStaysOnTopHint;
    QMessageBox box(toIcon(request.style), caption, QString::fromStdString(request.text),
                    QMessageBox::NoButton, owner, flags);
    // exec() makes it modal; setting the modality here would drop the stay-on-top flag.
    const std::vector<ButtonSpec> buttons = buttonsOf(request.style);
    for (const ButtonSpec& b : buttons)
        box.addButton(b.button);
    box.setDefaultButton(buttons.front().button);
    box.exec();
    const auto clicked = box.standardButton(box.clickedButton());
    for (const ButtonSpec& b : buttons) {
        if (b.button == clicked)
            return b.answer;
    }
    return dismissAnswer(request.style);
}

Answer qtMessageBox(const MessageBoxRequest& request) {
    auto answer = std::make_shared<Answer>(Answer::None);
    runOnWindowThread([request, answer] { *answer = showQtBox(request); }, Dispatch::Blocking);
    return *answer;
}

// Qt wants a private runtime folder; make one when the session has none.
std::string ensureRuntimeFolder() {
    const char* existing = std::getenv("XDG_RUNTIME_DIR");
    if (existing && *existing)
        return {};
    std::string pattern = (std::filesystem::temp_directory_path() / "vnplay-runtime-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        return {};
    chmod(pattern.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", pattern.c_str(), 1);
    return pattern;
}

// The offscreen platform says what it cannot do for a window (raise it, grab the keyboard)
// every time it is asked; a headless run asks for both as a window would. Those lines are
// dropped, everything else goes where it went before.
QtMessageHandler g_previousQtHandler = nullptr;

void headlessQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && message.startsWith(QLatin1String("This plugin does not support")))
        return;
    if (g_previousQtHandler)
        g_previousQtHandler(type, context, message);
    else
        qt_message_output(type, context, message);
}

// Qt's own texts (standard buttons, file dialogs) in the language of the game's code page,
// so that a Chinese or Japanese box does not carry English buttons, or in the player's
// locale's. Nothing when Qt has no translation for it: its English texts stay.
std::unique_ptr<QTranslator> installQtTranslations(QtLanguage language) {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto translator = std::make_unique<QTranslator>();
    const bool loaded =
        language == QtLanguage::Locale
            ? translator->load(QLocale::system(), QStringLiteral("qtbase"), QStringLiteral("_"), folder)
            : translator->load(ansiCodePage() == CodePageJapanese ? QStringLiteral("qtbase_ja") : QStringLiteral("qtbase_zh_CN"),
                               folder);
    if (!loaded)
        return nullptr;
    QCoreApplication::installTranslator(translator.get());
    return translator;
}

int g_argc = 1;
char g_argv0[] = "vnplay";
char* g_argv[] = {g_argv0, nullptr};

class QtWindowSystem : public WindowSystem {
public:
    QtWindowSystem(bool headless, QtLanguage language) : m_headless(headless) {
        if (headless) {
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
            static const bool installed = [] {
                g_previousQtHandler = qInstallMessageHandler(headlessQtMessage);
                return true;
            }();
            (void)installed;
        }
        m_runtimeFolder = ensureRuntimeFolder();
        if (!QApplication::instance())
            m_app = std::make_unique<QApplication>(g_argc, g_argv);
        QGuiApplication::setQuitOnLastWindowClosed(false);
        m_translator = installQtTranslations(language);
        m_dispatcher = std::make_shared<Dispatcher>();
        const Qt::HANDLE windowThread = QThread::currentThreadId();
        auto dispatcher = m_dispatcher;
        setWindowThreadDispatcher(WindowThreadDispatcher{
            [dispatcher](std::function<void()> fn, Dispatch mode) {
                dispatcher->dispatch(std::move(fn), mode);
            },
            [windowThread] { return QThread::currentThreadId() == windowThread; }});
        m_previousHandler = setMessageBoxHandler(qtMessageBox);
    }

    ~QtWindowSystem() override {
        m_dispatcher->giveWay().set();
        setMessageBoxHandler(std::move(m_previousHandler));
        clearWindowThreadDispatcher();
        m_dispatcher->detach();
        if (m_translator)
            QCoreApplication::removeTranslator(m_translator.get());
        m_translator.reset();
        m_app.reset();
        if (!m_runtimeFolder.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(m_runtimeFolder, ec);
        }
    }

    std::unique_ptr<Window> createWindow(WindowListener& listener, int32_t clientWidth,
                                         int32_t clientHeight, DoubleClicks clicks) override {
        return std::make_unique<QtGameWindow>(listener, clientWidth, clientHeight, clicks);
    }

    Rect workArea() override {
        QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen)
            return Rect{};
        const QRect r = screen->availableGeometry();
        return Rect{r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
    }

    FrameMetrics frameMetrics() override {
        // The offscreen platform draws no decoration. Elsewhere the window manager's frame
        // is known only once a window is mapped; the style's title bar and frame are the
        // estimate placement uses before that.
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            return FrameMetrics{};
        QStyle* style = QApplication::style();
        return FrameMetrics{style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth),
                            style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth),
                            style->pixelMetric(QStyle::PM_TitleBarHeight)};
    }

    int runMessageLoop() override { return QApplication::exec(); }

    void quitMessageLoop(int code) override {
        m_dispatcher->dispatch([code] { QCoreApplication::exit(code); }, Dispatch::Queued);
    }

    void requestQuit() override { m_dispatcher->giveWay().set(); }

    bool inNestedLoop() override { return QThread::currentThread()->loopLevel() > 1; }

    void closeModalWindows() override {
        // Each close ends one nested loop once control returns to it.
        for (int guard = 0; guard < 16; ++guard) {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                popup->close();
                continue;
            }
            if (QWidget* modal = QApplication::activeModalWidget()) {
                if (auto* dialog = qobject_cast<QDialog*>(modal))
                    dialog->reject();
                else
                    modal->close();
                if (QApplication::activeModalWidget() == modal)
                    break;
                continue;
            }
            break;
        }
    }

    bool headless() const override { return m_headless; }

private:
    bool m_headless;
    std::string m_runtimeFolder;
    std::unique_ptr<QApplication> m_app;
    std::unique_ptr<QTranslator> m_translator;
    // Shared with callers that may still be inside a dispatch when the system goes away.
    std::shared_ptr<Dispatcher> m_dispatcher;
    MessageBoxHandler m_previousHandler;
};

} // namespace

std::unique_ptr<WindowSystem> createQtWindowSystem(bool headless, QtLanguage language) {
    return std::make_unique<QtWindowSystem>(headless, language);
}

} // namespace platform
