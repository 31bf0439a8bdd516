#include "fontshim/FontShim.h"

#include "Companion.h"
#include "FontIni.h"
#include "FontShimTesting.h"
#include "LogicalFont.h"
#include "Shim.h"
#include "hookdll/HookDLL.h"
#include "platform/CodePage.h"
#include "platform/Font.h"
#include "platform/Module.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QVariant>

#include <dlfcn.h>
#include <filesystem>
#include <mutex>
#include <optional>

namespace fontshim {

namespace {

namespace fs = std::filesystem;

struct Settings {
    std::mutex mutex;
    std::string path;                // font.ini of the game folder
    std::optional<std::string> face;    // from font.ini or the player; absent: by code page
    std::optional<int> replacement;     // font.ini's FONT_charset; absent: by code page
};

Settings& settings() {
    static auto* s = new Settings; // outlives every font the engine releases at exit
    return *s;
}

// The game window taken over on the first show, its companion and the hook's remover.
struct Session {
    bool installed = false;
    QPointer<QWidget> gameWindow;
    QPointer<Companion> companion;
    VnUnhookMsgProc unhook = nullptr;
    std::string hookLibrary; // empty: libHookDLL.so beside the program
};

Session& session() {
    static Session s;
    return s;
}

// font.ini in the folder, in whatever case the file has on disk (the exact name first).
std::string settingsFile(const fs::path& folder) {
    std::error_code ec;
    if (fs::exists(folder / "font.ini", ec))
        return (folder / "font.ini").string();
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        std::string name = entry.path().filename().string();
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (name == "font.ini")
            return entry.path().string();
    }
    return (folder / "font.ini").string();
}

void loadSettings(const fs::path& folder) {
    Settings& s = settings();
    std::lock_guard lock(s.mutex);
    s.path = settingsFile(folder);
    s.face.reset();
    s.replacement.reset();
    const auto text = ini::readFile(s.path);
    if (!text)
        return;
    s.face = ini::read(*text, "FONT", "FONT_name");
    if (auto charset = ini::read(*text, "FONT", "FONT_charset")) {
        char* end = nullptr;
        const long value = std::strtol(charset->c_str(), &end, 10);
        if (end != charset->c_str() && *end == '\0' && value >= 0 && value <= 255)
            s.replacement = static_cast<int>(value);
    }
}

} // namespace

void readSettingsOf(const fs::path& folder) { loadSettings(folder); }

namespace {

// Loading the library reads font.ini of the current folder: the launcher has changed into
// the game folder by then.
__attribute__((constructor)) void onLoad() {
    std::error_code ec;
    loadSettings(fs::current_path(ec));
}

bool showWindow(QWidget* w, int showCommand) {
    // ShowWindow: the answer is whether the window was visible before. 0 hides, 2/6/7
    // minimise, 3 maximises, the others show.
    const bool wasVisible = w->isVisible();
    switch (showCommand) {
    case 0:
        w->hide();
        break;
    case 2:
    case 6:
    case 7:
        w->showMinimized();
        break;
    case 3:
        w->showMaximized();
        break;
    default:
        w->show();
        break;
    }
    return wasVisible;
}

// The hook library is taken from the program folder only: the game folder holds
// downloaded data, not code.
std::string hookLibraryPath() {
    const Session& s = session();
    if (!s.hookLibrary.empty())
        return s.hookLibrary;
    return (fs::path(platform::programFolder()) / "libHookDLL.so").string();
}

bool installHook(QWidget* window, QObject* label) {
    if (!window || window->property(hookdll::WindowMark).isValid())
        return false;
    using hookdll::WindowMessageEvent;
    static const bool reserved =
        QEvent::registerEventType(WindowMessageEvent::Type) == WindowMessageEvent::Type;
    if (!reserved)
        return false;
    // RTLD_NODELETE: the hook's code stays mapped after the handle is released, as a
    // Windows hook keeps its DLL loaded.
    void* library = dlopen(hookLibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!library)
        return false;
    auto install = reinterpret_cast<VnGetMsgProc>(dlsym(library, "GetMsgProc"));
    auto unhook = reinterpret_cast<VnUnhookMsgProc>(dlsym(library, "UnhookMsgProc"));
    void* hook = install && unhook ? install(window) : nullptr;
    dlclose(library);
    if (!hook)
        return false;
    session().unhook = unhook;
    QCoreApplication::postEvent(window, new WindowMessageEvent(hookdll::MessageForward,
                                                               reinterpret_cast<uintptr_t>(label),
                                                               hookdll::WmCommand));
    QCoreApplication::postEvent(window, new WindowMessageEvent(hookdll::MessageHookHandle, 1,
                                                               reinterpret_cast<intptr_t>(hook)));
    return true;
}

// The companion is going: ask the window for its hook, tell the hook to forget and remove it.
void uninstallHook() {
    using hookdll::WindowMessageEvent;
    Session& s = session();
    QWidget* window = s.gameWindow;
    if (!window)
        return;
    // Messages still queued name the label, which lives until this returns: deliver them.
    QCoreApplication::sendPostedEvents(window, WindowMessageEvent::Type);
    WindowMessageEvent query(hookdll::MessageQueryHook, 0, 0);
    QCoreApplication::sendEvent(window, &query);
    void* hook = reinterpret_cast<void*>(query.result);
    if (!hook)
        return;
    WindowMessageEvent forget(hookdll::MessageHookHandle, 0, 0);
    QCoreApplication::sendEvent(window, &forget);
    if (s.unhook)
        s.unhook(hook);
    s.unhook = nullptr;
}

int trackPopupMenu(QWidget* w, int showCommand) {
    Session& s = session();
    if (!s.installed) {
        s.installed = true;
        s.gameWindow = w;
        auto* companion = new Companion(w, uninstallHook);
        s.companion = companion;
        installHook(w, companion->label());
    }
    return showWindow(w, showCommand) ? 1 : 0;
}

} // namespace

std::string currentFace() {
    Settings& s = settings();
    std::lock_guard lock(s.mutex);
    if (s.face)
        return *s.face;
    const int codePage = platform::ansiCodePage();
    return platform::fromUtf8(codePage == platform::CodePageJapanese ? "ＭＳ Ｐゴシック" : "宋体", codePage);
}

int replacementCharset() {
    Settings& s = settings();
    std::lock_guard lock(s.mutex);
    if (s.replacement)
        return *s.replacement;
    return platform::ansiCodePage() == platform::CodePageJapanese ? 128 : DefaultReplacementCharset;
}

bool chooseFace(const std::string& face) {
    Settings& s = settings();
    std::string path;
    {
        std::lock_guard lock(s.mutex);
        s.face = face;
        path = s.path;
    }
    const std::string text = ini::readFile(path).value_or(std::string());
    return ini::writeFile(path, ini::write(text, "FONT", "FONT_name", face));
}

namespace testing {

void reset(const std::string& gameFolder) {
    Session& s = session();
    delete s.companion.data(); // removes the hook
    s.installed = false;
    s.gameWindow = nullptr;
    s.unhook = nullptr;
    loadSettings(gameFolder);
}

void setHookLibrary(const std::string& path) { session().hookLibrary = path; }
QWidget* companion() { return session().companion; }
QTimer* companionTimer() {
    return session().companion ? session().companion->timer() : nullptr;
}
bool hookInstalled() { return session().unhook != nullptr; }
std::string currentFace() { return fontshim::currentFace(); }
int japaneseReplacement() { return replacementCharset(); }
std::string settingsPath() {
    std::lock_guard lock(settings().mutex);
    return settings().path;
}

} // namespace testing

} // namespace fontshim

extern "C" VnFontHandle CreateFontIndirect(const VnLogFont* record) {
    if (!record)
        return nullptr;
    // Field for field; the record's own face name is never used.
    platform::LogicalFont font = fontshim::logicalFontOf(*record);
    if (record->charSet == 128)
        font.charSet = static_cast<uint8_t>(fontshim::replacementCharset());
    font.face = fontshim::currentFace();
    return reinterpret_cast<VnFontHandle>(platform::createFont(font).release());
}

extern "C" void VnDeleteFont(VnFontHandle font) { delete vnPlatformFont(font); }

extern "C" void VnFontShimReadSettings(const char* folder) {
    std::error_code ec;
    fontshim::readSettingsOf(folder ? std::filesystem::path(folder) : std::filesystem::current_path(ec));
}

extern "C" int TrackPopupMenuA(VnWindowHandle window, int showCommand) {
    auto* w = static_cast<QWidget*>(window);
    if (!w)
        return 0;
    // Widgets live on the window thread; a show from elsewhere is carried there.
    if (QThread::currentThread() != w->thread()) {
        int result = 0;
        QMetaObject::invokeMethod(
            w, [&] { result = fontshim::trackPopupMenu(w, showCommand); },
            Qt::BlockingQueuedConnection);
        return result;
    }
    return fontshim::trackPopupMenu(w, showCommand);
}
