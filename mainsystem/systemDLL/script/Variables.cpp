/*
 * Keeps the script's variables in two deques, one per scope, each paired with a hash index from
 * case-folded name to list position. Lookups fold the name once and try the globals before the
 * work list. Script changes go through create and assign, which report them, while clearing and
 * restoring replace a list and its index together without a report.
 */
#include "script/Variables.h"

#include "base/Report.h"

namespace script {

namespace {

void reportValue(const Variable& v) {
    if (report::active())
        report::emit("var", {v.name.view(), v.value.view(), v.scope == Scope::Global ? "1" : "0"});
}

} // namespace

template <typename List>
auto* Variables::findIn(List& list, const Index& index, const std::string& key) {
    // The index holds positions, not pointers, so list and index must change together. A key left
    // over from an old list would reach a wrong or absent element.
    auto it = index.find(key);
    return it == index.end() ? nullptr : &list[it->second];
}

const Variable* Variables::find(std::string_view name) const {
    std::string key = textrules::foldCase(name);
    if (const Variable* v = findIn(m_globals, m_globalIndex, key))
        return v;
    return findIn(m_work, m_workIndex, key);
}

Variable& Variables::create(std::string_view name, Scope scope) {
    auto& list = scope == Scope::Global ? m_globals : m_work;
    auto& index = scope == Scope::Global ? m_globalIndex : m_workIndex;
    // Appending to a deque leaves references to its existing elements valid, so callers may keep a
    // Variable& while others are created.
    list.push_back(Variable{ScanString(name), ScanString(), scope});
    index.emplace(textrules::foldCase(name), list.size() - 1);
    reportValue(list.back());
    return list.back();
}

Variable& Variables::findOrCreate(std::string_view name, Scope scope) {
    std::string key = textrules::foldCase(name);
    if (Variable* v = findIn(m_globals, m_globalIndex, key))
        return *v;
    // A Work request can return a global, so the result's scope may differ from the one asked for.
    // A Global request skips the work list and may create a global that hides a work variable.
    if (scope == Scope::Work) {
        if (Variable* v = findIn(m_work, m_workIndex, key))
            return *v;
    }
    return create(name, scope);
}

void Variables::assign(Variable& variable, std::string_view value) {
    variable.value = value;
    reportValue(variable);
}

Variable& Variables::set(std::string_view name, std::string_view value, Scope scope) {
    Variable& v = findOrCreate(name, scope);
    assign(v, value);
    return v;
}

void Variables::clearWork() {
    m_work.clear();
    m_workIndex.clear();
}

void Variables::clearGlobals() {
    m_globals.clear();
    m_globalIndex.clear();
}

void Variables::restore(Scope scope, std::deque<Variable> variables) {
    auto& list = scope == Scope::Global ? m_globals : m_work;
    auto& index = scope == Scope::Global ? m_globalIndex : m_workIndex;
    list = std::move(variables);
    index.clear();
    for (size_t i = 0; i < list.size(); ++i) {
        // The scope in the incoming entries is overwritten, because reportValue takes its flag
        // from it.
        list[i].scope = scope;
        index.emplace(textrules::foldCase(list[i].name), i); // the first of a name wins
    }
}

} // namespace script
