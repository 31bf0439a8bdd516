/*
 * Holds the script until the player, a limit or a sound lets it go on, in two forms: clickWait
 * with the wait cursor and the choice buttons, and the plainer genericWait. Both loop around
 * game.selectionWait: the backlog result opens the backlog and loops, a picked term link shows its
 * file's text and the wait continues, and a picked jump is carried out after the loop. They share
 * game.selection, which is made ready before the wait and closed after it. A local guard object
 * does the closing, so it also happens when an exception leaves the loop.
 */
#include "runtime/ClickWait.h"

#include "base/OCException.h"
#include "frame/OCGame.h"
#include "frame/Settings.h"
#include "platform/Clock.h"
#include "runtime/Interpreter.h"
#include "runtime/RuntimeState.h"
#include "script/ScriptFile.h"

namespace runtime {

namespace {

constexpr int32_t TermLink = 1;
constexpr int32_t JumpChoice = 0;

// Rebuilds the buttons through the choice seam and forgets the last pick. clickWait calls it after
// a pick it has dealt with, because an item left in `chosen` would be looked up again by
// chosenTarget in the next round.
void offerItems(OCGame& game, RuntimeState& rs) {
    game.selection.buttons.clear();
    game.selection.highlighted = -1;
    callSeam(rs.seams.choices.registerButtons, game.selection);
    prepareSelection(game);
}

// Gives an empty target when nothing is chosen or no choice seam is attached, so the callers can
// test the kind without a null check.
PickTarget chosenTarget(OCGame& game, RuntimeState& rs) {
    if (!game.selection.chosen || !rs.seams.choices.targetOf)
        return {};
    return rs.seams.choices.targetOf(*game.selection.chosen);
}

} // namespace

std::optional<ScanString> termText(OCGame& game, const ScanString& href) {
    std::string name = game.scriptFolder.str() + href.str();
    // "sea" is looked up as "sea.*" in the script folder, while "sea.txt" is taken as it stands.
    if (href.find('.') == std::string::npos)
        name += ".*";
    std::string text;
    std::string resolved;
    if (!script::readResourceFile(name, text, resolved))
        return std::nullopt;
    ScanString explanation(text);
    explanation.replaceAll("\r\n", "\r");
    return explanation;
}

namespace {

// What is left on screen and in the selection object however the wait is left, so that a
// load or a quit out of the wait leaves no buttons of items about to go and no ticker.
class WaitScope {
public:
    WaitScope(OCGame& game, RuntimeState& rs) : m_game(game), m_rs(rs) {}
    ~WaitScope() {
        // An exception let out of a destructor would end the program, and this one can run while
        // exitException or loadException is already on its way.
        try {
            finish();
        } catch (...) {
            // Already leaving through an exception: the rest of the clean-up is the load's.
        }
    }
    void setTermOpen(bool open) { m_termOpen = open; }
    bool termOpen() const { return m_termOpen; }
    void finish() {
        // clickWait calls finish itself on its normal way out; the flag turns the destructor's
        // later call into nothing.
        if (m_finished)
            return;
        m_finished = true;
        MessageSeams& m = m_rs.seams.message;
        if (m_termOpen) {
            m_termOpen = false;
            callSeam(m.hideTermBox);
            callSeam(m.setLinksEnabled, true);
        }
        m_game.voiceWaitArmed = 0;
        // Takes back the two wheel results that clickWait sets for the length of its own wait.
        m_game.selection.wheelResultToward = -1;
        m_game.selection.wheelResultAway = -1;
        m_game.selection.timer.cancel();
        closeSelection(m_game);
        callSeam(m.removeCursorTicker);
        callSeam(m.hideWaitCursor);
    }

private:
    OCGame& m_game;
    RuntimeState& m_rs;
    bool m_termOpen = false;
    bool m_finished = false;
};

} // namespace

void prepareSelection(OCGame& game) {
    game.selection.chosen = nullptr;
    game.selection.hidMessageWindow = false;
}

void closeSelection(OCGame& game) {
    game.selection.buttons.clear();
    game.selection.highlighted = -1;
    game.selection.chosen = nullptr;
}

int32_t clickWait(OCGame& game, int32_t timeLimitMs) {
    RuntimeState& rs = runtimeState(game);
    RuntimeSeams& seams = rs.seams;
    const PlayerSettings& settings = playerSettings();

    if (game.holdSkip) {
        callSeam(seams.scene.present);
        return 0;
    }
    if (game.voiceWaitArmed && settings.HitretWait) {
        // Let the voice of the text be heard before the player can go on.
        callSeam(seams.scene.present);
        // Holds the page for one second at most. The wait is on the quit event, so a shut-down
        // cuts it short and leaves at once.
        if (game.quitEvent.event()->wait(1000))
            throw exitException();
    }

    // Built before the cursor is shown and the buttons are offered, so that every way out from
    // here on, exceptions included, takes them away again. The returns and the throw above need no
    // clean-up.
    WaitScope scope(game, rs);
    callSeam(seams.message.showWaitCursor);
    callSeam(seams.message.installCursorTicker);
    game.selection.wheelResultToward = 0;
    // Without LogWheel both directions answer 0, which the loop below takes as going on.
    game.selection.wheelResultAway = settings.LogWheel ? selection::Backlog : 0;
    offerItems(game, rs);
    callSeam(seams.message.presentBoxFrame);
    callSeam(seams.scene.present);

    // Drops a pick made since offerItems, while the page was being presented.
    prepareSelection(game);
    platform::sleepMs(5);
    // Auto-advance comes before the caller's limit. TimeOut counts steps of 50 ms on top of a
    // fixed 100 ms: 20 gives 20 * 50 + 100 = 1100 ms. While the voice wait is armed this timer is
    // not used, and the caller's limit applies if there is one.
    if (game.autoAdvance && settings.AutoHitret && !game.voiceWaitArmed)
        game.selection.timer.start(static_cast<uint32_t>(settings.TimeOut) * 50 + 100);
    else if (timeLimitMs >= 0)
        game.selection.timer.start(static_cast<uint32_t>(timeLimitMs));
    else
        game.selection.timer.cancel(); // no fire left over from an earlier wait ends this one
    // Input from before the page was shown must not end the wait at once.
    game.clearInput();

    PickTarget picked;
    for (;;) {
        const int32_t result = game.selectionWait(false, false, true, "click");
        if (result == selection::Backlog) {
            game.clearInput();
            callHook(game.hooks.text.openBacklog);
            continue;
        }
        // Tested before the pick is looked at: with the box open, a click on an item closes the
        // box and picks nothing.
        if (scope.termOpen() && result >= 0) {
            // Any click closes the explanation and the page waits again.
            scope.setTermOpen(false);
            callSeam(seams.message.hideTermBox);
            callSeam(seams.message.setLinksEnabled, true);
            offerItems(game, rs);
            callSeam(seams.scene.messageWipe, 8);
            callSeam(seams.message.installCursorTicker);
            continue;
        }
        const PickTarget target = result >= 0 ? chosenTarget(game, rs) : PickTarget{};
        if (target.kind == TermLink) {
            const std::optional<ScanString> explanation = termText(game, target.href);
            if (!explanation) {
                // Nothing to explain: the page waits on as it was.
                offerItems(game, rs);
                continue;
            }
            callSeam(seams.message.removeCursorTicker);
            callSeam(seams.message.showTermText, *explanation);
            // Noted before the links are disabled, so that a wait left by an exception from here
            // on hides the box and enables the links again.
            scope.setTermOpen(true);
            callSeam(seams.message.setLinksEnabled, false);
            offerItems(game, rs);
            callSeam(seams.scene.messageWipe, 8);
            continue;
        }
        // Escape does not end a page. Backlog was handled above, so the other negative results end
        // the wait with an empty target.
        if (result == selection::Escape)
            continue;
        picked = target;
        break;
    }

    game.voiceWaitArmed = 0;
    callSeam(seams.sound.stopVoice);
    // The clean-up comes before the jump, so the old page's buttons and cursor are gone when the
    // next script is loaded.
    scope.finish();
    if (picked.kind == JumpChoice) {
        jump(game, picked.href);
        callSeam(seams.scene.present);
        return 1;
    }
    callSeam(seams.scene.present);
    return 0;
}

void genericWait(OCGame& game, int32_t timeLimitMs, bool keySkip, bool sync, bool effect) {
    RuntimeState& rs = runtimeState(game);
    RuntimeSeams& seams = rs.seams;
    if (game.holdSkip) {
        if (!game.skipIndicatorShown)
            callSeam(seams.scene.present);
        return;
    }
    prepareSelection(game);
    if (timeLimitMs >= 0)
        game.selection.timer.start(static_cast<uint32_t>(timeLimitMs));
    else
        game.selection.timer.cancel(); // no fire left over from an earlier wait ends this one

    // The timer is cancelled and the selection closed however the wait is left.
    struct Cleanup {
        OCGame& game;
        ~Cleanup() {
            game.selection.timer.cancel();
            closeSelection(game);
        }
    } cleanup{game};

    PickTarget picked;
    bool textShown = false;
    for (;;) {
        const int32_t result = game.selectionWait(sync, effect, false, "wait");
        const PickTarget target = result >= 0 ? chosenTarget(game, rs) : PickTarget{};
        // Stands before the term-link test, so with keySkip set a result of 0 ends the wait
        // whatever was picked.
        if (keySkip && result == 0) {
            picked = target;
            break;
        }
        if (result == selection::Backlog) {
            game.clearInput();
            callHook(game.hooks.text.openBacklog);
            continue;
        }
        if (target.kind == TermLink) {
            if (const std::optional<ScanString> explanation = termText(game, target.href)) {
                callSeam(seams.message.showTermText, *explanation);
                textShown = true;
            }
            // Forgets the link just served, or the next round could serve it again.
            prepareSelection(game);
            continue;
        }
        if (result >= 0) {
            picked = target;
            callSeam(seams.message.finishPageChange);
            break;
        }
        // Negative results alone get this far. Those below Escape end the wait with nothing
        // picked; the others go round again.
        if (result < selection::Escape)
            break;
    }
    if (textShown)
        callSeam(seams.message.hideTermBox);
    if (picked.kind == JumpChoice)
        jump(game, picked.href);
}

} // namespace runtime
