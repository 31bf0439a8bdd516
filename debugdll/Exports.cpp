// The exports the engine calls (vn/Debugger.h). Reports are queued and return at once; the
// window, made on the Qt application's thread, takes them from the queue.
//
// Two environment variables serve scripted runs: VN_DEBUGGER_TABLES=FILE writes the
// window's tables as text when the window goes, VN_DEBUGGER_SCREENSHOT=PNG a picture of it.
#include "DebugWindow.h"
#include "ReportQueue.h"
#include "vn/Debugger.h"

#include <QApplication>
#include <QPixmap>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>

#define DEBUGGER_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

debugger::ReportQueue g_queue;
// Reports are kept while a window is made or shown; without one they are dropped.
std::atomic<bool> g_wanted{false};
VnDebugEngine g_engine{};
QPointer<debugger::DebugWindow> g_window;
QPointer<QObject> g_context; // on the application's thread: carries the window's creation

bool onApplicationThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void makeWindow() {
    if (g_window || !g_wanted)
        return;
    g_window = new debugger::DebugWindow(g_queue, &g_engine);
    g_window->show();
}

void push(debugger::Report report) {
    if (g_wanted.load(std::memory_order_relaxed))
        g_queue.push(std::move(report));
}

const char* orEmpty(const char* s) { return s ? s : ""; }

} // namespace

DEBUGGER_EXPORT void attachDebugEngine(const VnDebugEngine* engine) {
    if (!engine)
        return;
    g_engine = VnDebugEngine{};
    std::memcpy(&g_engine, engine, std::min<size_t>(engine->size, sizeof g_engine));
    g_engine.size = sizeof g_engine;
}

DEBUGGER_EXPORT void createDebugWindow(void*, void* game) {
    if (!g_engine.game)
        g_engine.game = game;
    QCoreApplication* app = QCoreApplication::instance();
    if (!qobject_cast<QApplication*>(app))
        return; // no widgets in this process
    g_wanted = true;
    if (onApplicationThread()) {
        makeWindow();
        return;
    }
    auto* context = new QObject;
    context->moveToThread(app->thread());
    g_context = context;
    QMetaObject::invokeMethod(context, [] { makeWindow(); }, Qt::QueuedConnection);
}

DEBUGGER_EXPORT void destroyDebugWindow() {
    if (!onApplicationThread()) {
        // The script has ended; the window stays until the engine's shut-down.
        push({debugger::ReportKind::GameEnded, 0, {}, {}, {}});
        return;
    }
    g_wanted = false;
    if (g_window) {
        g_window->drain();
        if (const char* tables = std::getenv("VN_DEBUGGER_TABLES"))
            std::ofstream(tables, std::ios::binary) << g_window->tablesText();
        if (const char* shot = std::getenv("VN_DEBUGGER_SCREENSHOT"))
            g_window->grab().save(QString::fromLocal8Bit(shot), "PNG");
        delete g_window.data();
    }
    delete g_context.data();
    g_queue.take();
}

DEBUGGER_EXPORT void setDebugCode(uint32_t code, const char* text) {
    push({debugger::ReportKind::Code, code, orEmpty(text), {}, {}});
}

DEBUGGER_EXPORT void setDebugReg(const char* name, const char* value, int32_t global) {
    push({debugger::ReportKind::Reg, global ? 1u : 0u, orEmpty(name), orEmpty(value), {}});
}

DEBUGGER_EXPORT void setDebugTitle(const char* title) {
    push({debugger::ReportKind::Title, 0, orEmpty(title), {}, {}});
}

DEBUGGER_EXPORT void setDebugBackground(const char* picture) {
    push({debugger::ReportKind::Background, 0, orEmpty(picture), {}, {}});
}

DEBUGGER_EXPORT void setDebugBustup(int32_t slot, const char* pictures) {
    push({debugger::ReportKind::Bustup, static_cast<uint32_t>(slot), orEmpty(pictures), {}, {}});
}

DEBUGGER_EXPORT void setDebugGlass(const char* first, const char* second, const char* third) {
    push({debugger::ReportKind::Glass, 0, orEmpty(first), orEmpty(second), orEmpty(third)});
}

DEBUGGER_EXPORT void setDebugReset() { push({debugger::ReportKind::Reset, 0, {}, {}, {}}); }
