// Input: byte 0 picks the code page (bit 0) and whether skip mode is on while the choices
// collect (bit 1); the rest is up to four files separated by "\0\0": script\main.txt, then
// script\a.txt, script\b.txt, script\c.txt for INCLUDE to find. The A, CHOICE and SELECT
// tags of the loaded script then run through their handlers, in script order.
#include "frame/OCGame.h"
#include "platform/CodePage.h"
#include "resource/ResourceStream.h"
#include "runtime/Attach.h"
#include "runtime/ControlTags.h"
#include "runtime/RuntimeState.h"
#include "script/Attributes.h"
#include "script/LoadedScript.h"
#include "script/TagTable.h"
#include "script/Variables.h"
#include "text/ChoiceMenu.h"
#include "text/MessageWindow.h"
#include "text/NullMessageHost.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace {

// A game with its runtime and a choice menu on a host that shows nothing. Its items can
// never be picked, so that SELECT does not wait for a player who is not there.
struct ChoiceRig {
    ChoiceRig() : window(host), menu(game, host, window, layout) {
        resource::setMissingFilePrompt(false); // A's jump to a missing file asks nobody
        runtime::attachRuntime(game);
        text::attachChoiceMenu(game, menu);
        menu.scene = {};
        auto unpickable = [this] {
            auto item = std::make_unique<text::ChoiceItem>(menu.env);
            item->enabled = false;
            return item;
        };
        // Type 5 has no class: the menu is handed nothing.
        menu.makers.picture = [unpickable](int32_t type, std::string_view, int32_t, int32_t,
                                           bool) -> std::unique_ptr<text::ChoiceItem> {
            return type == 5 ? nullptr : unpickable();
        };
        menu.makers.textButton = [unpickable](std::string_view, int32_t, int32_t) { return unpickable(); };
        menu.makers.textChoice = [unpickable](const text::ChoiceButtonLayout&, int32_t, std::string_view) {
            return unpickable();
        };
    }
    OCGame game;
    text::NullMessageHost host;
    text::ChoiceLayout layout;
    text::MessageWindow window;
    text::ChoiceMenu menu;
};

// Jumps read the disk: a bounded number of them per input keeps the target fast.
constexpr int MaxJumps = 16;

void runChoiceTags(const script::LoadedScript& loaded, bool skipping) {
    static ChoiceRig rig;
    runtime::RuntimeState& rs = runtime::runtimeState(rig.game);
    rs.variables.set("x", "5", script::Scope::Work);
    int jumps = 0;
    for (const script::TagEntry& e : loaded.entries()) {
        rig.game.holdSkip = skipping ? 1 : 0;
        if (e.code == script::tag::Choice)
            rig.menu.choiceTag(e.text.view());
        else if (e.code == script::tag::Select)
            rig.menu.selectTag(e.text.view());
        else if (e.code == script::tag::A && jumps++ < MaxJumps)
            runtime::aTag(rig.game, e.text);
    }
    runtime::closeChoices(rig.game);
    rig.game.holdSkip = 0;
    rs.skipInterrupted = 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    platform::setAnsiCodePage(data[0] & 1 ? 932 : 936);
    std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    static const std::array<std::string, 4> names = {"script\\main.txt", "script\\a.txt",
                                                     "script\\b.txt", "script\\c.txt"};
    std::array<std::string, 4> files;
    size_t file = 0;
    for (size_t start = 0; file < files.size();) {
        size_t cut = input.find(std::string_view("\0\0", 2), start);
        files[file++] = std::string(input.substr(start, cut == std::string_view::npos ? cut : cut - start));
        if (cut == std::string_view::npos)
            break;
        start = cut + 2;
    }
    script::LoadOptions options;
    options.maxSize = 1 << 16; // big enough for every rule, small enough to stay fast
    options.source = [&](std::string_view name, std::string& text, std::string& resolved) {
        for (size_t i = 0; i < names.size(); ++i) {
            if (textrules::equalsNoCase(name, names[i])) {
                text = files[i];
                resolved = names[i];
                return true;
            }
        }
        return false;
    };
    // DEFINEs in one pass must equal DEFINEs in turn whenever the one pass answers.
    script::PreprocessOptions pre;
    pre.fileName = names[0];
    pre.source = options.source;
    pre.maxSize = options.maxSize;
    std::string included = files[0];
    script::normalizeLineEnds(included);
    included = script::expandIncludes(std::move(included), pre);
    std::string onePass;
    if (script::applyDefinesInOnePass(included, pre, onePass) &&
        onePass != script::applyDefinesInTurn(included, pre))
        __builtin_trap();

    script::LoadedScript loaded;
    loaded.load("script\\main.txt#start", options);
    script::Variables variables;
    for (const script::TagEntry& e : loaded.entries()) {
        (void)script::runtimeAttribute(e.text, "file", variables, "d");
        (void)script::runtimeAttribute(e.text, "name", variables);
        (void)script::directiveAttribute(e.text, "name");
    }
    loaded.findLabel("#top");
    script::TagEntry entry;
    while (loaded.nextEntry(entry)) {
    }
    while (loaded.stepBack(entry)) {
    }
    runChoiceTags(loaded, (data[0] & 2) != 0);
    return 0;
}
