/*
 * Connects two requests of the game to runNameDialog: the openDialog hook for NameDialogId and the
 * NAMEENTRY tag. Both fill a NameRecord, let the dialog change it, and write the result to global
 * script variables unless the run is quitting. The hook path holds the game still through
 * PausedGame, while the tag handler simply does not return until the dialog has ended.
 */
#include "dialogs/NameEntryAttach.h"

#include "dialogs/NameEntryDialog.h"
#include "frame/GameHooks.h"
#include "frame/OCGame.h"
#include "platform/CodePage.h"
#include "runtime/RuntimeState.h"
#include "script/Attributes.h"
#include "script/TagTable.h"

#include <cstdio>
#include <optional>

namespace dialogs {

namespace {

using script::Scope;

// The script and the presentation held still while the dialog is open.
class PausedGame {
public:
    // Undone in reverse order by the destructor, so the presentation runs again before the script
    // is released. As a destructor it also does so when the dialog throws.
    explicit PausedGame(OCGame& game) : m_game(game) {
        m_game.runEvent.reset();
        callHook(m_game.hooks.graphics.pausePresentation);
    }
    ~PausedGame() {
        callHook(m_game.hooks.graphics.resumePresentation);
        m_game.runEvent.set();
    }
    PausedGame(const PausedGame&) = delete;
    PausedGame& operator=(const PausedGame&) = delete;

private:
    OCGame& m_game;
};

void nameEntryWithDefaults(OCGame& game) {
    NameRecord record;
    record.first = ScanString(platform::fromUtf8(DefaultFamilyNameUtf8));
    record.second = ScanString(platform::fromUtf8(DefaultGivenNameUtf8));
    NameDialogEnd end;
    {
        PausedGame paused(game);
        end = runNameDialog(game, record);
    }
    if (end == NameDialogEnd::Quit)
        return;
    // The script thread waits in the request that asked for this, so its variables hold still.
    script::Variables& variables = runtime::runtimeState(game).variables;
    // The order is crossed here: record.first is the family name and goes to "@2", record.second
    // is the given name and goes to "@1". The tag below does not cross them.
    variables.set("@1", record.second.view(), Scope::Global);
    variables.set("@2", record.first.view(), Scope::Global);
}

bool usableName(const ScanString& name) {
    const std::string_view n = name.view();
    return !n.empty() && n.find_first_of("{}") == std::string_view::npos;
}

void nameEntryTag(OCGame& game, const ScanString& text) {
    script::Variables& variables = runtime::runtimeState(game).variables;
    const ScanString name1 = script::runtimeAttribute(text, "name1", variables);
    const ScanString name2 = script::runtimeAttribute(text, "name2", variables);
    const ScanString def1 = script::runtimeAttribute(text, "def1", variables);
    const ScanString def2 = script::runtimeAttribute(text, "def2", variables);
    const bool use1 = usableName(name1);
    const bool use2 = usableName(name2);
    if (!use1 || !use2)
        std::fprintf(stderr,
                     "korvane: NAMEENTRY: a variable name is empty or holds a brace (name1 \"%s\", "
                     "name2 \"%s\")%s\n",
                     platform::toUtf8(name1.view()).c_str(), platform::toUtf8(name2.view()).c_str(),
                     use1 || use2 ? "" : ": nothing to ask for");
    if (!use1 && !use2)
        return;

    NameRecord record;
    // A null pointer stands for an unusable name and counts as empty in the test below, so the
    // other variable alone decides whether defaults are used.
    script::Variable* first = use1 ? &variables.findOrCreate(name1.view(), Scope::Global) : nullptr;
    script::Variable* second =
        use2 ? &variables.findOrCreate(name2.view(), Scope::Global) : nullptr;
    // If only one of two usable variables is empty, no default is applied and its field opens
    // empty. The defaults are written before the dialog opens, so they remain in the variables
    // even when a quit ends it.
    if ((!first || first->value.empty()) && (!second || second->value.empty())) {
        if (first)
            variables.assign(*first, def1.view());
        if (second)
            variables.assign(*second, def2.view());
    }
    if (first)
        record.first = first->value;
    if (second)
        record.second = second->value;

    // An end without confirmation goes on: the record is then unchanged, and the variables get
    // back the values the dialog opened with.
    if (runNameDialog(game, record) == NameDialogEnd::Quit)
        return;
    // Found again: the lists may have changed while the player typed.
    if (use1)
        variables.set(name1.view(), record.first.view(), Scope::Global);
    if (use2)
        variables.set(name2.view(), record.second.view(), Scope::Global);
}

} // namespace

void attachNameEntry(OCGame& game) {
    DialogHooks& dialogs = game.hooks.dialogs;
    // The handler present at this moment is copied into the new one and still gets all other
    // codes. A handler assigned later without such a copy would cut off the name entry.
    dialogs.openDialog = [&game, others = dialogs.openDialog](int32_t code) {
        if (code == NameDialogId)
            nameEntryWithDefaults(game);
        else
            callHook(others, code);
    };
    runtime::runtimeState(game).dispatch.set(script::tag::NameEntry, nameEntryTag);
}

} // namespace dialogs
