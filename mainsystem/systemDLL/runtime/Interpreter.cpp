/*
 * Runs the script one entry per call of step. Requests left by others are served first, then skip
 * mode is settled for the entry about to come, and then that entry is taken and either goes to its
 * handler or gives way to a pending menu. The script and the position in it belong to the reader
 * in RuntimeState; jump loads into it at once, while loadScriptFile leaves a name there for the
 * next step. A handler ends the script by setting endRequested, which step turns into its answer.
 */
#include "runtime/Interpreter.h"

#include "base/OCException.h"
#include "base/Report.h"
#include "frame/OCGame.h"
#include "frame/Settings.h"
#include "platform/CodePage.h"
#include "runtime/RuntimeState.h"
#include "script/TagTable.h"

#include <cstdio>

namespace runtime {

namespace {

// The codes that may stand between the CHOICE tags and their menu without bringing it up.
bool runsBeforeTheMenu(uint32_t code) {
    return code == script::tag::Wipe || code == script::tag::Choice || code == script::tag::Select ||
           code == script::tag::System;
}

void reportTag(uint32_t code, const ScanString& text) {
    if (!report::active())
        return;
    // The low 16 bits count, as in the dispatch: code 0x2A is reported as 002a. Four digits and
    // the closing zero fit the buffer.
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04x", code & 0xFFFF);
    report::emit("tag", {std::string_view(hex), text.view()});
}

// Gives what follows the first '#': "file#top" gives "top", while "file" and "file#" give an empty
// label.
std::string_view labelOf(std::string_view target) {
    const size_t hash = target.find('#');
    return hash == std::string_view::npos ? std::string_view() : target.substr(hash + 1);
}

void endSkipModeAndRepaint(OCGame& game) {
    endSkipMode(game);
    skipRepaint(game);
}

} // namespace

bool step(OCGame& game) {
    RuntimeState& rs = runtimeState(game);
    if (rs.reader.unloaded())
        throw exitException(); // the game is shutting down
    applyVariableRequests(game);
    ScanString dropped;
    // The file is exchanged here, between two entries, so no handler has the script replaced while
    // it is running.
    if (rs.reader.takePendingFile(dropped)) {
        callSeam(rs.seams.scene.droppedScriptStarts);
        reportTitle(rs.reader.loadFile(dropped, rs.readFlags), {});
        // The target has no file part, so the label is looked up in the file just loaded.
        const ScanString label = rs.requests.takeLabel();
        if (!label.empty())
            jump(game, "#" + label.str());
    }

    // Skip mode was switched off elsewhere, but its indicator is still up.
    if (!game.holdSkip && game.skipIndicatorShown)
        endSkipModeAndRepaint(game);
    // Has to be asked before nextEntry below, which marks the entry as read and would make unseen
    // text look seen.
    if (!rs.reader.currentRead() && !playerSettings().SkipMessage) {
        // Skipping stops at text the player has never seen.
        game.clearHoldSkip();
        rs.stopSoundsAtNextStep = 0;
        if (game.skipIndicatorShown)
            endSkipModeAndRepaint(game);
    }
    if (rs.stopSoundsAtNextStep) {
        callSeam(rs.seams.sound.stopSkippedSounds);
        rs.stopSoundsAtNextStep = 0;
    }

    script::TagEntry entry;
    // Choices at the very end of a script still get their menu. The answer is true, so that
    // another step follows and finds either the place the choice led to or the end.
    if (!rs.reader.nextEntry(entry)) {
        if (rs.pendingChoices > 0) {
            presentChoices(game);
            return true;
        }
        return false;
    }
    reportTag(entry.code, entry.text);
    if (rs.pendingChoices > 0 && !runsBeforeTheMenu(entry.code)) {
        // The entry that brings the menu up is consumed without being executed.
        presentChoices(game);
        return true;
    }
    // Cleared first, so that only a request made during this dispatch counts. The exchange reads
    // the flag and resets it in one operation.
    rs.endRequested = false;
    rs.dispatch.dispatch(game, static_cast<uint16_t>(entry.code), entry.text);
    return !rs.endRequested.exchange(false);
}

void jump(OCGame& game, std::string_view target) {
    RuntimeState& rs = runtimeState(game);
    const std::string request = script::loadRequest(target, game.scriptFolder);
    const ScanString file = rs.reader.load(request, rs.readFlags);
    reportTitle(file, labelOf(target));
}

void loadScriptFile(OCGame& game, std::string_view fileName) {
    runtimeState(game).reader.setPendingFile(fileName);
}

bool nextEntry(OCGame& game) {
    script::TagEntry entry;
    return runtimeState(game).reader.nextEntry(entry);
}

bool stepBack(OCGame& game) { return runtimeState(game).reader.stepBack(); }

bool currentEntryRead(OCGame& game) { return runtimeState(game).reader.currentRead(); }

void requestScriptEnd(OCGame& game) { runtimeState(game).endRequested = true; }

// Also called when skip mode is already off and only the indicator is left; clearing the flags
// again does no harm.
void endSkipMode(OCGame& game) {
    RuntimeState& rs = runtimeState(game);
    game.clearHoldSkip();
    rs.stopSoundsAtNextStep = 0;
    game.skipIndicatorShown = 0;
    callSeam(rs.seams.scene.hideSkipIndicator);
    callSeam(rs.seams.scene.present);
}

void skipRepaint(OCGame& game) { callHook(game.hooks.graphics.transition, "fade", "7"); }

void resetGameState(OCGame& game) {
    RuntimeState& rs = runtimeState(game);
    game.clearHoldSkip();
    game.skipIndicatorShown = 0;
    rs.skipInterrupted = 0;
    rs.stopSoundsAtNextStep = 0;
    rs.pendingChoices = 0;
    rs.saveMode = 0;
    rs.reservedWord = 0;
    rs.messageFontName = platform::fromUtf8("ＭＳ Ｐゴシック");
    callSeam(rs.seams.message.resetMessageWindows);
    callSeam(rs.seams.scene.loadSkipIndicator);
}

void startPlay(OCGame& game, std::string_view startScript) {
    if (startScript.empty())
        return; // no script runs
    // The reset does not touch the reader, so the position set by the jump survives it.
    jump(game, startScript);
    resetGameState(game);
}

void presentChoices(OCGame& game) {
    RuntimeState& rs = runtimeState(game);
    if (rs.seams.choices.presentChoices)
        rs.seams.choices.presentChoices();
    else
        rs.pendingChoices = 0; // nothing can show them: the script goes on without a menu
}

void reportTitle(std::string_view fileName, std::string_view label) {
    if (!report::active())
        return;
    std::string title(fileName);
    if (!label.empty()) {
        title += '[';
        title += label;
        title += ']';
    }
    report::emit("title", {std::string_view(title)});
}

} // namespace runtime
