/*
 * Holds variable and label requests under a lock until they are taken, each take emptying what it
 * returns. Variable requests queue up, while a new label replaces the one waiting.
 */
#include "runtime/ScriptRequests.h"

#include "runtime/RuntimeState.h"

namespace runtime {

void ScriptRequests::addVariable(ScanString name, ScanString value) {
    std::lock_guard lock(m_lock);
    m_variables.emplace_back(std::move(name), std::move(value));
}

void ScriptRequests::setLabel(ScanString label) {
    std::lock_guard lock(m_lock);
    m_label = std::move(label);
}

std::vector<std::pair<ScanString, ScanString>> ScriptRequests::takeVariables() {
    std::lock_guard lock(m_lock);
    return std::exchange(m_variables, {});
}

ScanString ScriptRequests::takeLabel() {
    std::lock_guard lock(m_lock);
    return std::exchange(m_label, ScanString());
}

void requestVariable(OCGame& game, const ScanString& name, const ScanString& value) {
    if (name.empty())
        return;
    runtimeState(game).requests.addVariable(name, value);
}

void requestLabelAfterLoad(OCGame& game, const ScanString& label) { runtimeState(game).requests.setLabel(label); }

void applyVariableRequests(OCGame& game) {
    RuntimeState& rs = runtimeState(game);
    // The list is taken out whole, so the request lock is already free while the variables are
    // set. Two requests for one name are applied in order and the later value stays.
    for (auto& [name, value] : rs.requests.takeVariables())
        rs.variables.set(name.view(), value.view(), script::Scope::Work);
}

} // namespace runtime
