/*
 * Carries out the tags that steer the script: calculating, waiting, branching and ending. Apart
 * from calcTag, which hands its whole text to the expression evaluator, the handlers read their
 * attributes with the variables of RuntimeState and pass the work on to genericWait, jump,
 * reportTitle or requestScriptEnd. END has two ways out: a flag that the running step turns into
 * its answer, or returnToMenuScript, which clears the play state and leaves by exception.
 */
#include "runtime/ControlTags.h"

#include "base/OCException.h"
#include "frame/Debugging.h"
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
    // "1500" gives a limit of 1500 ms. A negative number is raised to 0, because -1 is NoTimeLimit
    // and would leave the wait without a limit.
    const int32_t limit = !time.empty() && textrules::isNumberText(time.view())
                              ? std::max(textrules::numberFromText(time.view()), int32_t{0})
                              : NoTimeLimit;
    const ScanString keySkip = script::runtimeAttribute(text, "keyskip", rs.variables);
    const ScanString sync = script::runtimeAttribute(text, "sync", rs.variables);
    // The two flags have opposite defaults: a missing keyskip counts as set, a missing sync as
    // off.
    genericWait(game, limit, !textrules::equalsNoCase(keySkip.view(), "FALSE"),
                textrules::equalsNoCase(sync.view(), "TRUE"), false);
}

void endTag(OCGame& game, const ScanString& text) {
    RuntimeState& rs = runtimeState(game);
    const ScanString option = script::runtimeAttribute(text, "option", rs.variables);
    if (textrules::equalsNoCase(option.view(), "close")) {
        // The step answers that the script has ended; the idle wait then writes the
        // persistent data and the game ends.
        requestScriptEnd(game);
        return;
    }
    returnToMenuScript(game);
}

void returnToMenuScript(OCGame& game) {
    RuntimeState& rs = runtimeState(game);
    RuntimeSeams& seams = rs.seams;
    rs.saveMode = 0;
    closeChoices(game);
    for (const int32_t layer : {267, 268, 269})
        callSeam(seams.scene.removeLayer, layer);
    callSeam(seams.sound.stopAllSound);
    callSeam(seams.message.clearMessageWindows);

    rs.variables.clearWork();
    callHook(game.hooks.dialogs.resetDebugger);
    callSeam(seams.scene.resetScene);

    // Has to be set before the exception leaves, since a slot number kept from earlier could
    // otherwise be loaded when loadException is served.
    game.slotToLoad = -1;
    jump(game, game.menuScript.empty() ? game.startScript.view() : game.menuScript.view());
    // A set bit blocks its command, so clearing the three bits makes them available; the other
    // bits keep their state.
    game.menuMask &= ~(menumask::Save | menumask::Skip | menumask::Recollection);

    callSeam(seams.message.clearBacklog);
    callHook(game.hooks.dialogs.resetDebugger);
    // No slot to load: the script thread only shows the cleared scene and goes on at the
    // new position.
    throw loadException();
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
    // Without an operator, A is an unconditional jump, and the debugging question is not asked
    // either.
    if (condition.empty()) {
        jump(game, href);
        return;
    }
    bool taken;
    // The condition is only shown here, not evaluated: the answer Yes takes the branch, and
    // another answer lets the script go on behind A.
    if (frame::debugSwitchOn(game)) {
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
    // step brings up a menu while this count is above 0, so a count left standing would raise one
    // in the next script.
    rs.pendingChoices = 0;
}

} // namespace runtime
