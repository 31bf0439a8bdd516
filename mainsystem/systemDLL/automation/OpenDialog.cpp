/*
 * Keeps a mutex-guarded list of dialog pointers it does not own, so a dialog must unregister
 * before it is destroyed. Erasing by value lets dialogs close in any order.
 */
#include "automation/OpenDialog.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace frame {

namespace {

std::mutex g_mutex;
std::vector<OpenDialog*> g_open; // oldest first: a dialog may open another

} // namespace

void registerOpenDialog(OpenDialog* dialog) {
    std::lock_guard lock(g_mutex);
    g_open.push_back(dialog);
}

void unregisterOpenDialog(OpenDialog* dialog) {
    std::lock_guard lock(g_mutex);
    std::erase(g_open, dialog);
}

OpenDialog* openDialog() {
    std::lock_guard lock(g_mutex);
    return g_open.empty() ? nullptr : g_open.back();
}

} // namespace frame
