/*
 * Hands each report to the registered sinks on the emitting thread, under the mutex that also
 * guards registration. An atomic copy of the sink count lets an emit without listeners return
 * before it locks or copies anything.
 */
#include "base/Report.h"

#include <atomic>
#include <map>
#include <mutex>

namespace report {

namespace {
std::mutex g_mutex;
std::map<int, Sink> g_sinks;
int g_nextHandle = 1;
std::atomic<int> g_count{0};
} // namespace

bool active() { return g_count.load(std::memory_order_relaxed) > 0; }

void emit(std::string_view kind, const std::vector<std::string>& fields) {
    if (!active())
        return;
    // Reports come from several threads; one lock keeps each line whole and in order.
    std::lock_guard lock(g_mutex);
    // Sinks run in handle order with the non-recursive mutex held, so a sink must not emit, add or
    // remove sinks itself.
    for (auto& [handle, sink] : g_sinks)
        sink(kind, fields);
}

void emit(std::string_view kind, std::initializer_list<std::string_view> fields) {
    if (!active())
        return;
    std::vector<std::string> copy(fields.begin(), fields.end());
    emit(kind, copy);
}

int addSink(Sink sink) {
    std::lock_guard lock(g_mutex);
    int handle = g_nextHandle++;
    g_sinks.emplace(handle, std::move(sink));
    g_count.store(static_cast<int>(g_sinks.size()));
    return handle;
}

void removeSink(int handle) {
    std::lock_guard lock(g_mutex);
    g_sinks.erase(handle);
    g_count.store(static_cast<int>(g_sinks.size()));
}

} // namespace report
