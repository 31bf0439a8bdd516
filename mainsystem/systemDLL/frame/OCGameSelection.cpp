// The selection wait: the script thread's one wait for the player, with the popup menu,
// the accelerators and skip started from it.
//
// Reports: a wait that offers buttons first says what the player can pick, one line per
// enabled, visible button in list order,
//   choice<TAB>INDEX<TAB>CLASS<TAB>LEFT<TAB>TOP<TAB>RIGHT<TAB>BOTTOM<TAB>TEXT-OR-HREF
// (INDEX counts the offered buttons from 0, CLASS is the button's kind code, the hit
// rectangle's right and bottom are exclusive); a button the player picks, however he
// picks it, is reported as pick<TAB>INDEX<TAB>LABEL (-1 for a button that was not offered).
#include "base/OCException.h"
#include "base/Report.h"
#include "frame/OCGame.h"
#include "frame/OCGameApplication.h"
#include "frame/Settings.h"
#include "platform/CodePage.h"
#include "platform/MessageBox.h"
#include "platform/WindowThread.h"

// Collects the events the next waitAny listens to. selectionWait calls it again on each pass,
// because the hidden-window flag and the armed flags can change between passes, and it compares
// the entries by address, so the positions may vary.
std::vector<platform::Event*> OCGame::waitList(bool wakeOnVoice, bool wakeOnEffect) {
    std::vector<platform::Event*> events{quitEvent.event(), loadEvent.event(), inputEvent.event()};
    // While this wait hides the message window, the timer waits for the window to return;
    // leaving its event out keeps a fired timer from waking the wait over and over.
    if (!selection.hidMessageWindow)
        events.push_back(&selection.timer.fired());
    events.push_back(acceleratorEvent.event());
    // Auto-advance, an armed voice and the player setting must all hold for a voice to be waited
    // for on its own account; wakeOnVoice adds the event regardless of them. Both ways need the
    // sound hook to have supplied an event, as a null pointer must not enter the list.
    const bool voiceSync = autoAdvance && voiceWaitArmed && playerSettings().VoiceSync != 0;
    if ((voiceSync || wakeOnVoice) && hooks.sound.voiceFinished)
        events.push_back(hooks.sound.voiceFinished);
    if (effectWaitArmed && wakeOnEffect && hooks.sound.effectFinished)
        events.push_back(hooks.sound.effectFinished);
    return events;
}

namespace {

// The position of the button among those the wait offers, -1 when it is not offered.
int32_t offeredIndex(const SelectionObject& s, int32_t listIndex) {
    if (!s.selectable(listIndex))
        return -1;
    // Counts the offered buttons in front of this one. With four buttons of which the second is
    // not selectable, list index 3 gives 2.
    int32_t n = 0;
    for (int32_t i = 0; i < listIndex; ++i)
        n += s.selectable(i) ? 1 : 0;
    return n;
}

// The hit rectangles of the offered buttons, each reported as a choice line.
std::vector<platform::Rect> reportOffered(const SelectionObject& s) {
    std::vector<platform::Rect> offered;
    for (int32_t i = 0; i < static_cast<int32_t>(s.buttons.size()); ++i) {
        if (!s.selectable(i))
            continue;
        const SelectionButton& b = *s.buttons[i];
        const auto text = [](int32_t v) { return std::to_string(v); };
        // Only the line depends on reporting. The rectangles are gathered either way, since
        // selectionWait hands them to PlayerWaitScope. The size before push_back is the button's
        // INDEX.
        if (report::active())
            report::emit("choice", {text(static_cast<int32_t>(offered.size())), text(b.kindCode()),
                                    text(b.rect.left), text(b.rect.top), text(b.rect.right),
                                    text(b.rect.bottom), b.label().str()});
        offered.push_back(b.rect);
    }
    return offered;
}

} // namespace

// Puts the wheel back to its defaults: one direction gives 0, the other the backlog code if
// LogWheel is on. wheel() interprets these values. Callers that set their own wheel results pass
// false and keep them.
void OCGame::resetWheelResults(bool resetWheel) {
    if (!resetWheel)
        return;
    selection.wheelResultToward = 0;
    selection.wheelResultAway = playerSettings().LogWheel ? selection::Backlog : 0;
}

// Blocks the script thread until a handler returns a WaitStep with ended set, the timer fires or a
// sound finishes; quit and load requests leave by exception. The result is a button's value, 0 or
// a selection code. selection.chosen stays null unless chooseButton ran, which tells a pick from
// another ending with the same number.
int32_t OCGame::selectionWait(bool wakeOnVoice, bool wakeOnEffect, bool resetWheel,
                              std::string_view kind) {
    int32_t result = selection::TimerOrMenu;
    selection.chosen = nullptr;
    waiting = 1;
    // Kept so that autoAdvanceAfterDialog can apply the same choice again in the middle of this
    // wait.
    m_resetWheel = resetWheel;
    resetWheelResults(resetWheel);
    // However the wait is left (also by exitException and loadException).
    struct Leave {
        OCGame& game;
        ~Leave() {
            if (game.selection.hidMessageWindow) {
                game.selection.hidMessageWindow = false;
                callHook(game.hooks.text.showMessageWindow);
            }
            game.waiting = 0;
        }
    } leave{*this};

    const std::vector<platform::Rect> offered = reportOffered(selection);
    for (;;) {
        const std::vector<platform::Event*> events = waitList(wakeOnVoice, wakeOnEffect);
        int index;
        {
            // The scope covers the blocking call alone and is closed before the wake-up is
            // handled, so a popup menu opened by the handler registers its own wait rather than
            // nesting in this one.
            PlayerWaitScope scope(playerWaits, kind, events, offered);
            index = platform::waitAny(events);
        }
        platform::Event* woke = index >= 0 ? events[index] : nullptr;
        if (woke == quitEvent.event())
            throw exitException();
        if (woke == loadEvent.event())
            throw loadException();
        if (woke == &selection.timer.fired()) {
            selection.timer.fired().reset();
            selection.timer.startEvent().reset();
            result = selection::TimerOrMenu;
            // Reads the code and clears it in one step, so the same input is not handled again on
            // a later pass.
            const int32_t code = inputCode.exchange(0);
            inputEvent.reset();
            advanceEvent.reset();
            // The input that came with the timer is taken once; a click still decides.
            const WaitStep step = handleInput(mouseX, mouseY, code);
            // With code 0 handleInput only updates the highlight and the timer result stands. With
            // code 1 over a button whose value is 3, the wait returns 3 instead.
            if (step.ended)
                result = step.result;
            return result;
        }
        if (woke == inputEvent.event()) {
            const int32_t x = mouseX;
            const int32_t y = mouseY;
            const int32_t code = inputCode.exchange(0);
            inputEvent.reset();
            advanceEvent.reset();
            // Mouse moves arrive with code 0 and leave the window hidden. Any other code is used
            // up here and does not reach handleInput, so a click that restores the window cannot
            // also pick a button.
            if (selection.hidMessageWindow) {
                // Any key or button only brings the hidden message window back.
                if (code != 0) {
                    selection.hidMessageWindow = false;
                    callHook(hooks.text.showMessageWindow);
                }
                continue;
            }
            const WaitStep step = handleInput(x, y, code);
            if (step.ended)
                return step.result;
            continue;
        }
        if (woke == acceleratorEvent.event()) {
            const WaitStep step = handleAccelerator();
            if (step.ended)
                return step.result;
            continue;
        }
        // The test for null matters: a failed wait leaves woke null, which would equal a hook
        // event that is not set.
        if (woke && woke == hooks.sound.voiceFinished) {
            woke->reset();
            // Disarming keeps voiceSync from listing the event again. Without auto-advance the
            // finished voice is just noted and the wait goes on; a finished effect, below, ends it
            // in either case.
            voiceWaitArmed = 0;
            if (autoAdvance)
                return selection::SoundFinished;
            continue;
        }
        if (woke && woke == hooks.sound.effectFinished) {
            woke->reset();
            effectWaitArmed = 0;
            return selection::SoundFinished;
        }
    }
}

void OCGame::playSound(const ScanString& name) {
    if (!name.empty())
        callHook(hooks.sound.playButtonSound, name);
}

void OCGame::moveHighlight(int32_t to, bool followCursor) {
    SelectionObject& s = selection;
    // The range test covers both -1 for no highlight and an index beyond the present list.
    if (s.highlighted >= 0 && s.highlighted < static_cast<int32_t>(s.buttons.size()))
        s.buttons[s.highlighted]->unhighlight();
    s.highlighted = to;
    if (to < 0)
        return;
    SelectionButton* b = s.buttons[to];
    b->highlight();
    playSound(b->hoverSound);
    // Set for keys and the wheel, where the pointer is elsewhere; a highlight caused by the mouse
    // passes false. The window belongs to the window thread, so the move is queued with the centre
    // copied: edges 100 and 200 give 150.
    if (followCursor && s.cursorFollows && m_app) {
        const platform::Point centre{(b->rect.left + b->rect.right) / 2, (b->rect.top + b->rect.bottom) / 2};
        OCGameApplication* app = m_app;
        app->queue([centre](OCGameApplication& a) {
            if (a.window())
                a.window()->setCursorPos(centre);
        });
    }
}

// The one way a button is picked, by click, Return or wheel. The index must be in range, as it is
// not checked here. The button's value becomes the result of the whole wait.
OCGame::WaitStep OCGame::chooseButton(int32_t i) {
    SelectionButton* b = selection.buttons[i];
    if (report::active())
        report::emit("pick", {std::to_string(offeredIndex(selection, i)), b->target().str()});
    playSound(b->clickSound);
    b->press();
    selection.chosen = b;
    return {true, b->value};
}

// A wheel result of -1 moves the highlight, and so does 0 when there are buttons. Any other value
// names a button to press, as 5 presses the one byIndex finds for 5, or ends the wait with 0 if
// there is none. With no buttons the value itself is returned, which is how the backlog code
// reaches the caller.
OCGame::WaitStep OCGame::wheel(int32_t wheelResult, int step) {
    SelectionObject& s = selection;
    if (wheelResult == -1) {
        moveHighlight(s.neighbour(step), true);
        return {};
    }
    // Taken before the highlight is cleared, while neighbour still has a current position to step
    // from.
    const int32_t next = s.neighbour(step);
    if (s.highlighted >= 0 && s.highlighted < static_cast<int32_t>(s.buttons.size()))
        s.buttons[s.highlighted]->unhighlight();
    s.highlighted = -1;
    if (s.buttons.empty())
        return {true, wheelResult};
    if (wheelResult == 0) {
        moveHighlight(next, true);
        return {};
    }
    const int32_t named = s.byIndex(wheelResult);
    if (named < 0)
        return {true, 0};
    return chooseButton(named);
}

// Codes 1 and 2 are the mouse buttons, 256 and 512 the wheel, 0 a plain move; the others are
// virtual key codes. An empty WaitStep keeps the wait going.
OCGame::WaitStep OCGame::handleInput(int32_t x, int32_t y, int32_t code) {
    SelectionObject& s = selection;
    switch (code) {
    case 0: {
        const int32_t hit = s.hitTest(x, y);
        // Acts only on a change, so the hover sound plays on entering a button and not on each
        // move within it. A hit of -1 removes the highlight.
        if (hit != s.highlighted)
            moveHighlight(hit, false);
        return {};
    }
    case 1: {
        const int32_t hit = s.hitTest(x, y);
        // A click beside the buttons ends the wait with 0.
        if (hit < 0)
            return {true, 0};
        return chooseButton(hit);
    }
    case 2:
    // The keyboard's context-menu key acts like the right mouse button.
    case 93:
        return popupMenuFromWait(x, y);
    case 13:
        // Also the guard for chooseButton, which indexes the list unchecked: highlighted is -1
        // when nothing is highlighted.
        if (s.selectable(s.highlighted))
            return chooseButton(s.highlighted);
        return {true, 0};
    case 16:
        return {true, 0}; // the window thread has started hold-skip
    case 27:
        return {true, selection::Escape};
    case 32:
        return toggleMessageWindow();
    case 37:
    case 38:
        moveHighlight(s.neighbour(-1), true);
        return {};
    case 39:
    case 40:
        moveHighlight(s.neighbour(+1), true);
        return {};
    case 256:
        return wheel(s.wheelResultToward, -1);
    case 512:
        return wheel(s.wheelResultAway, +1);
    default:
        return {};
    }
}

OCGame::WaitStep OCGame::toggleMessageWindow() {
    if (skipIndicatorShown && selection.keepTextBox)
        return {};
    if (callHook(hooks.text.messageWindowShown, false)) {
        callHook(hooks.text.hideMessageWindow);
        // Marks the window as hidden by this wait: the timer is left out, the next key or button
        // restores it, and so does leaving the wait. A window that was already hidden is shown
        // without touching the flag.
        selection.hidMessageWindow = true;
    } else {
        callHook(hooks.text.showMessageWindow);
    }
    return {};
}

OCGame::WaitStep OCGame::toggleAutoAdvance() {
    autoAdvance = autoAdvance ? 0 : 1;
    // Switching on ends the wait with 0 so the script moves on; switching off keeps waiting for
    // the player.
    if (autoAdvance)
        return {true, 0};
    return {};
}

OCGame::WaitStep OCGame::startSkipping() {
    if (playerSettings().SkipMode == 0) {
        startHoldSkip();
        return {true, 0};
    }
    if (callHook(hooks.runtime.startIndicatorSkip, false))
        return {true, 0};
    return {};
}

void OCGame::autoAdvanceAfterDialog() {
    // The settings dialog may have changed LogWheel, so the wheel defaults are read again. The
    // timer then restarts auto-advance, unless an armed voice is still to end the wait.
    resetWheelResults(m_resetWheel);
    if (autoAdvance && !voiceWaitArmed)
        selection.timer.start(10);
}

// Takes accelerator ids. popupMenuFromWait translates its own ids to these, so both routes share
// one implementation.
OCGame::WaitStep OCGame::playerCommand(int32_t accelerator) {
    switch (accelerator) {
    case 40003: // the settings dialog has closed
        callHook(hooks.dialogs.settingsDialogClosed);
        autoAdvanceAfterDialog();
        return {};
    case 40005:
        return startSkipping();
    case 40006:
        callHook(hooks.text.openBacklog);
        autoAdvanceAfterDialog();
        return {};
    case 40008:
        return toggleAutoAdvance();
    default:
        return {};
    }
}

OCGame::WaitStep OCGame::handleAccelerator() {
    const int32_t c = acceleratorCommand;
    // The window thread gets the id as a 16-bit word. A blocked command arrives as -1, is sent as
    // 65535 and then falls to playerCommand's default, which keeps waiting.
    sendUIRequest(UIRequest{4, c & 0xFFFF, {}});
    clearInput();
    // Cleared before the command runs, because a successful slot-99 load leaves by exception and
    // skips the second clearing. That one drops accelerators that came in while a command was
    // being carried out.
    acceleratorCommand = -1;
    acceleratorEvent.reset();
    WaitStep step;
    if (c == 40007) {
        if (callHook(hooks.runtime.loadSlot99, false))
            throw loadException();
    } else {
        step = playerCommand(c);
    }
    acceleratorCommand = -1;
    acceleratorEvent.reset();
    return step;
}

OCGame::WaitStep OCGame::popupMenuFromWait(int32_t x, int32_t y) {
    // Back-to-choice can be picked only when the automatic slot-99 save exists.
    if (callHook(hooks.runtime.slot99Exists, false))
        menuMask &= ~menumask::BackToChoice;
    else
        menuMask |= menumask::BackToChoice;

    // -1 means no choice yet: onButtonUp and onKeyUp set menuEvent while they see it, which
    // releases this wait when the menu closes without a choice. As the value also rests at -1
    // between menus, earlier releases may have left the event set, hence the reset before the
    // request.
    menuCommand = -1;
    menuEvent.reset();
    // Packs the position into one number, y in the high word and x in the low: x 10, y 2 gives
    // 0x0002000A. The masks keep a negative x from spilling into y.
    sendUIRequest(UIRequest{3, static_cast<int32_t>((static_cast<uint32_t>(y & 0xFFFF) << 16) |
                                                    static_cast<uint32_t>(x & 0xFFFF)),
                            {}});
    {
        platform::Event* events[] = {quitEvent.event(), menuEvent.event()};
        int woke;
        {
            PlayerWaitScope scope(playerWaits, "menu", events);
            woke = platform::waitAny(events);
        }
        if (woke == 0)
            throw exitException();
    }
    clearInput();
    const int32_t command = menuCommand;
    WaitStep step;
    switch (command) {
    case 40013:
        step = playerCommand(40003);
        break;
    case 40015:
        step = playerCommand(40005);
        break;
    case 40016:
        step = playerCommand(40006);
        break;
    case 40017:
        if (callHook(hooks.runtime.loadSlot99, false))
            throw loadException();
        // A failed load from the menu ends the wait, whereas the same command as an accelerator
        // goes on waiting.
        step = {true, selection::TimerOrMenu};
        break;
    case 40018:
        if (platform::messageBox(platform::fromUtf8("是否要退出游戏返回操作系统？"), title,
                                 platform::mb::YesNo) == platform::Answer::Yes) {
            // The quit event and closeWithoutAsking are set before the close request is posted, so
            // the window thread finds the player's answer already recorded. Answering No leaves
            // step empty and the wait resumes.
            quitEvent.set();
            closeWithoutAsking = 1;
            if (m_app)
                m_app->postCloseRequest(false);
            step = {true, selection::TimerOrMenu};
        }
        break;
    case 40020:
        callHook(hooks.runtime.returnToMenuScript);
        // Returning to the menu script always leaves the wait this way.
        throw loadException();
    case 40021:
        step = playerCommand(40008);
        break;
    case 40022:
        step = toggleMessageWindow();
        break;
    default:
        break; // 40011, 40012, 40014, 40019, -1: the window thread did their work
    }
    menuCommand = -1;
    menuEvent.reset();
    return step;
}
