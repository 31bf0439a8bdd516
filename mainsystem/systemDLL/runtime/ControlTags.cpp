#include "runtime/ControlTags.h"

#include "frame/GameHooks.h"
#include "frame/OCGame.h"
#include "frame/Settings.h"
#include "platform/CodePage.h"
#include "platform/MessageBox.h"
#include "runtime/ClickWait.h"
#include "runtime/Interpreter.h"
#include "runtime/RuntimeState.h"
#include "script/Attributes.h"

#include <algorithm>

namespace runtime {

void calcTag(OCGame& game, const ScanString& text) {
    RuntimeState& rs = runtimeState(game);
    script::calc(text, rs.expression);
}

void waitTag(OCGame& game, const ScanString& text) {
    RuntimeState& rs = runtimeState(game);
    const ScanString time = script::runtimeAttribute(text, "time", rs.variables);
    const int32_t limit = !time.empty() && textrules::isNumberText(time.view())
                              ? std::max(textrules::numberFromText(time.view()), int32_t{0})
                              : NoTimeLimit;
    const ScanString keySkip = script::runtimeAttribute(text, "keyskip", rs.variables);
    const ScanString sync = script::runtimeAttribute(text, "sync", rs.variables);
    genericWait(game, limit, !textrules::equalsNoCase(keySkip.view(), "FALSE"),
                textrules::equalsNoCase(sync.view(), "TRUE"), false);
}

void markerTag(OCGame& game, const ScanString& text) {
    RuntimeState& rs = runtimeState(game);
    const ScanString name = script::runtimeAttribute(text, "name", rs.variables);
    reportTitle(rs.reader.fileName(), name);
}

void aTag(OCGame& game, const ScanString& text) {
    RuntimeState& rs = runtimeState(game);
    // The tag after A counts as read, whichever way the branch goes; the position stays.
    if (nextEntry(game))
        stepBack(game);
    const ScanString href = script::runtimeAttribute(text, "href", rs.variables);
    const ScanString condition = script::runtimeAttribute(text, "operator", rs.variables);
    if (condition.empty()) {
        jump(game, href);
        return;
    }
    bool taken;
    if (callHook(game.hooks.dialogs.debuggerLoaded, false) && playerSettings().debugMode) {
        // While debugging, the developer decides each branch.
        ScanString question = ScanString::format("[%s]\n", condition.c_str());
        question.appendFormat(platform::fromUtf8("[%s]に分岐しますか？").c_str(), href.c_str());
        taken = platform::messageBox(question, platform::fromUtf8("分岐"),
                                     platform::mb::YesNo | platform::mb::Topmost) == platform::Answer::Yes;
    } else {
        taken = script::condition(condition, rs.expression);
    }
    if (taken)
        jump(game, href);
}

void closeChoices(OCGame& game) {
    RuntimeState& rs = runtimeState(game);
    callSeam(rs.seams.choices.closeChoices);
    rs.pendingChoices = 0;
}

} // namespace runtime
