#pragma once
// Variables set from outside the script (the debugger window's variable request). The
// variables belong to the script thread, so a request from another thread waits here until
// the script thread takes it at its next interpreter step.
#include "base/ScanString.h"

#include <mutex>
#include <utility>
#include <vector>

class OCGame;

namespace runtime {

class VariableRequests {
public:
    // Any thread.
    void add(ScanString name, ScanString value);
    // The script thread: the requests in the order they came, emptied.
    std::vector<std::pair<ScanString, ScanString>> take();

private:
    std::mutex m_lock;
    std::vector<std::pair<ScanString, ScanString>> m_pending;
};

// Any thread: asks for `name` to be set to `value` by the work lookup (a global of that name
// wins, else a work variable, created when missing). An empty name is ignored.
void requestVariable(OCGame& game, const ScanString& name, const ScanString& value);
// The script thread: stores the pending requests (each reported as a variable change).
void applyVariableRequests(OCGame& game);

} // namespace runtime
