/*
 * Queues variable changes under a mutex until the script thread applies them in order, so the last
 * request for a name wins.
 */
#include "runtime/VariableRequests.h"

#include "runtime/RuntimeState.h"

namespace runtime {

void VariableRequests::add(ScanString name, ScanString value) {
    std::lock_guard lock(m_lock);
    m_pending.emplace_back(std::move(name), std::move(value));
}

std::vector<std::pair<ScanString, ScanString>> VariableRequests::take() {
    std::lock_guard lock(m_lock);
    // Swaps in an empty list, so the lock is free again while the variables are set.
    return std::exchange(m_pending, {});
}

void requestVariable(OCGame& game, const ScanString& name, const ScanString& value) {
    if (name.empty())
        return;
    runtimeState(game).variableRequests.add(name, value);
}

void applyVariableRequests(OCGame& game) {
    RuntimeState& rs = runtimeState(game);
    for (auto& [name, value] : rs.variableRequests.take())
        rs.variables.set(name.view(), value.view(), script::Scope::Work);
}

} // namespace runtime
