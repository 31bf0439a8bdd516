#pragma once
// Script variables: named texts in two lists kept in order of creation. Global variables
// are shared by all saved games; work variables belong to the game in progress. Names
// compare without case (textrules::foldCase). A work lookup sees a global variable of the
// same name first, so a global shadows a work variable.
//
// Every creation and every assignment is reported as
//   report::emit("var", {name, value, flag})   flag "1" for a global, "0" for a work variable.
//
// Not synchronised: the game's lock guards it where another thread (the debugger's variable
// request) reaches it.
#include "base/ScanString.h"

#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

namespace script {

enum class Scope { Work, Global };

struct Variable {
    ScanString name;
    ScanString value;
    Scope scope = Scope::Work;
};

class Variables {
public:
    Variables() = default;
    Variables(const Variables&) = delete;
    Variables& operator=(const Variables&) = delete;

    // Global: searches the global variables and creates an empty global when none matches.
    // Work: searches the globals, then the work variables, and creates an empty work variable
    // when neither has the name. References stay valid until the list holding them is cleared.
    Variable& findOrCreate(std::string_view name, Scope scope);
    // The variable of that name (global first), or nullptr; never creates.
    const Variable* find(std::string_view name) const;
    bool exists(std::string_view name) const { return find(name) != nullptr; }

    // Stores a value and reports it.
    void assign(Variable& variable, std::string_view value);
    // findOrCreate followed by assign.
    Variable& set(std::string_view name, std::string_view value, Scope scope);

    const std::deque<Variable>& globals() const { return m_globals; }
    const std::deque<Variable>& work() const { return m_work; }

    // Replacing a whole list (a saved game being restored, the return to the menu script)
    // reports nothing: these are not changes made by the script.
    void clearWork();
    void clearGlobals();
    void restore(Scope scope, std::deque<Variable> variables);

private:
    using Index = std::unordered_map<std::string, size_t>;
    Variable& create(std::string_view name, Scope scope);
    template <typename List>
    static auto* findIn(List& list, const Index& index, const std::string& key);

    std::deque<Variable> m_globals;
    std::deque<Variable> m_work;
    // Folded name -> index of the first variable of that name in its list.
    Index m_globalIndex;
    Index m_workIndex;
};

} // namespace script
