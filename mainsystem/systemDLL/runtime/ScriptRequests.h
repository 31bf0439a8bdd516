#pragma once
// What the debugger window asks of the running script from another thread: variables to
// set, and the label to go to once a script file chosen there is loaded. The variables
// belong to the script thread, so a request waits here until the script thread takes it at
// its next interpreter step.
#include "base/ScanString.h"

#include <mutex>
#include <utility>
#include <vector>

class OCGame;

namespace runtime {

class ScriptRequests {
public:
    // Any thread.
    void addVariable(ScanString name, ScanString value);
    void setLabel(ScanString label);
    // The script thread: the variable requests in the order they came, emptied; the label.
    std::vector<std::pair<ScanString, ScanString>> takeVariables();
    ScanString takeLabel();

private:
    std::mutex m_lock;
    std::vector<std::pair<ScanString, ScanString>> m_variables;
    ScanString m_label;
};

// Any thread: asks for `name` to be set to `value` by the work lookup (a global of that name
// wins, else a work variable, created when missing). An empty name is ignored.
void requestVariable(OCGame& game, const ScanString& name, const ScanString& value);
// Any thread: the label to jump to in the next dropped or chosen script file (empty: its
// start).
void requestLabelAfterLoad(OCGame& game, const ScanString& label);
// The script thread: stores the pending variable requests (each reported as a change).
void applyVariableRequests(OCGame& game);

} // namespace runtime
