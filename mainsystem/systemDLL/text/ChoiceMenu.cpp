/*
 * Collects the choices of a script's CHOICE tags, offers them to the player and jumps to the
 * target of the one picked. A tag with a text or a file goes through admit, which answers the next
 * free position, then through a maker, and place enters the item in the list and the position
 * table. The count of pending choices is kept in the runtime state, not in the menu. SELECT and
 * the implicit menu share showPendingItems, waitForPick and jumpTo, but SELECT leaves its items in
 * place while the implicit menu discards them. Until the makers are filled, as attachChoiceMenu
 * does, no choice is added.
 */
#include "text/ChoiceMenu.h"

#include "base/OCException.h"
#include "frame/Debugging.h"
#include "frame/OCGame.h"
#include "frame/Settings.h"
#include "graphics/GraphicsState.h"
#include "graphics/Scene.h"
#include "graphics/Transition.h"
#include "runtime/ClickWait.h"
#include "runtime/Interpreter.h"
#include "runtime/RuntimeState.h"
#include "script/Attributes.h"
#include "script/Expression.h"
#include "script/TagTable.h"
#include "text/ChoiceItems.h"
#include "text/MessageHost.h"
#include "text/MessageWindow.h"

#include <algorithm>

namespace text {

namespace {

// The two constants give the level step of the fade, 256 / 16 = 16, and the number of parts its
// duration is divided into.
constexpr int32_t FadeSteps = 16;
constexpr int32_t FadeTopLevel = 256;

// What the player can pick: shown, enabled and not given up for a later menu.
bool pickable(const ChoiceItem& item) { return item.visible && item.enabled && !item.discard; }

} // namespace

// The lower bound is applied last, so even a picture of width 0 gives 1 and showCursor never
// divides by zero. With a width of 640, a count of 0 gives 1, 8 stays 8 and 700 gives 640, which
// leaves frames at least one pixel wide.
int32_t clampedCursorFrames(int32_t count, int32_t pictureWidth) {
    return std::max(1, std::min(count, pictureWidth));
}

// The attribute values of one CHOICE as text. An empty value counts as not given, and the numbers
// and expressions are read only where the item is made.
struct ChoiceMenu::Attributes {
    ScanString href;
    ScanString text;
    ScanString file;
    ScanString x;
    ScanString y;
    ScanString type;
    ScanString condition;
    ScanString disable;
    ScanString pushse;
    ScanString onse;
};

ChoiceMenu::ChoiceMenu(OCGame& game, MessageHost& host, MessageWindow& window,
                       const ChoiceLayout& layout)
    : env(host), m_game(game), m_rs(runtime::runtimeState(game)), m_host(host), m_window(window),
      m_layout(layout) {}

ChoiceMenu::~ChoiceMenu() {
    // The items' layers go before their pictures do; the ticker must not outlive the menu.
    removeCursorTicker();
    discardAll();
}

// The count lives in the runtime state, where other code can reach it, so the loops here limit it
// to MaxChoices before they index the arrays.
int32_t ChoiceMenu::pendingCount() const { return m_rs.pendingChoices; }

ChoiceItem* ChoiceMenu::itemAt(int32_t position) const {
    return position >= 0 && position < MaxChoices ? m_positions[static_cast<size_t>(position)] : nullptr;
}

bool ChoiceMenu::debugging() const {
    return frame::debugSwitchOn(m_game);
}

// ---- CHOICE

void ChoiceMenu::choiceTag(std::string_view text) {
    script::Variables& v = m_rs.variables;
    Attributes a;
    a.href = script::runtimeAttribute(text, "href", v);
    a.text = script::runtimeAttribute(text, "text", v);
    a.file = script::runtimeAttribute(text, "file", v);
    a.x = script::runtimeAttribute(text, "x", v);
    a.y = script::runtimeAttribute(text, "y", v);
    // The only attribute with a default: a picture choice without a type is made as type 0.
    a.type = script::runtimeAttribute(text, "type", v, "0");
    a.condition = script::runtimeAttribute(text, "operator", v);
    a.disable = script::runtimeAttribute(text, "disable", v);
    a.pushse = script::runtimeAttribute(text, "pushse", v);
    a.onse = script::runtimeAttribute(text, "onse", v);
    // A text takes precedence over a file. One coordinate is enough to make a text a placed
    // button; without either it becomes a text choice laid out by the menu's layout. A tag with
    // neither text nor file adds nothing and does not reach admit, so it does not end skipping
    // either.
    if (!a.text.empty()) {
        if (!a.x.empty() || !a.y.empty())
            addPlacedChoice(a, true);
        else
            addTextChoice(a);
    } else if (!a.file.empty()) {
        addPlacedChoice(a, false);
    }
}

// Goes through the same path as a tag. The condition stays empty, so admit lets the choice
// through, and the disabled flag becomes the literal TRUE, which addTextChoice accepts without
// evaluating an expression. The position is again the current pending count, so the order of the
// calls decides the order of the menu.
void ChoiceMenu::restoreTextChoice(const ChoiceRecord& record) {
    Attributes a;
    a.href = record.href;
    a.text = record.text;
    a.pushse = record.pushse;
    a.onse = record.onse;
    if (record.disabled != 0)
        a.disable = "TRUE";
    addTextChoice(a);
}

std::optional<ScanString> ChoiceMenu::shownChoiceText() const {
    if (!m_active)
        return std::nullopt;
    // Placed choices leave an empty record with kind 0 and are passed over: with a picture at
    // position 0 and a text at position 1, the text of position 1 is the answer.
    const int32_t pending = std::min(pendingCount(), MaxChoices);
    for (int32_t i = 0; i < pending; ++i) {
        const ChoiceRecord& r = m_records[static_cast<size_t>(i)];
        if (r.kind == TextChoiceRecordKind)
            return r.text;
    }
    return std::nullopt;
}

// Skipping ends before the condition is looked at, so a choice that is then turned down has still
// stopped it. The answer is only a proposal: the count goes up in the callers once an item exists,
// so a maker that answers nothing leaves the position to the next CHOICE. With five pending,
// position 5 is not below MaxChoices and the sixth choice is refused.
int32_t ChoiceMenu::admit(const Attributes& a) {
    if (m_game.holdSkip) {
        // A choice is where skipping stops; the menu may start it again (skipInterrupted).
        m_rs.skipInterrupted = 1;
        runtime::endSkipMode(m_game);
        runtime::skipRepaint(m_game);
    }
    if (!a.condition.empty() && !script::condition(a.condition.view(), m_rs.expression))
        return -1;
    const int32_t position = m_rs.pendingChoices;
    return position < MaxChoices ? position : -1;
}

void ChoiceMenu::addTextChoice(const Attributes& a) {
    const int32_t position = admit(a);
    if (position < 0 || !makers.textChoice)
        return;
    std::unique_ptr<ChoiceItem> item =
        makers.textChoice(m_layout.buttons[static_cast<size_t>(position)], position, a.text.view());
    if (!item)
        return;
    // The literal TRUE is compared first and short-circuits the expression. The record keeps this
    // outcome rather than the expression, so a restored choice does not depend on variables that
    // have changed since.
    const bool disabled = textrules::equalsNoCase(a.disable.view(), "TRUE") ||
                          (!a.disable.empty() && script::condition(a.disable.view(), m_rs.expression));
    if (disabled)
        item->disable();
    place(std::move(item), position, a);
    ChoiceRecord& r = m_records[static_cast<size_t>(position)];
    r.href = a.href;
    r.text = a.text;
    r.condition = a.condition;
    r.disabled = disabled ? 1 : 0;
    r.kind = TextChoiceRecordKind;
    r.pushse = a.pushse;
    r.onse = a.onse;
    ++m_rs.pendingChoices;
}

void ChoiceMenu::addPlacedChoice(const Attributes& a, bool textButton) {
    const int32_t position = admit(a);
    if (position < 0)
        return;
    const BoxLayout& box = m_layout.buttons[static_cast<size_t>(position)].box;
    // Each coordinate falls back on its own: with only x="100" the item stands at x 100 and at the
    // top of the layout box for its position.
    const int32_t x = a.x.empty() ? box.left : textrules::numberFromText(a.x.view());
    const int32_t y = a.y.empty() ? box.top : textrules::numberFromText(a.y.view());
    const bool holds = !a.disable.empty() && script::condition(a.disable.view(), m_rs.expression);
    const int32_t type = textrules::numberFromText(a.type.view());
    std::unique_ptr<ChoiceItem> item;
    if (textButton) {
        if (makers.textButton)
            item = makers.textButton(a.text.view(), x, y);
    } else if (makers.picture) {
        // The maker also gets the result of the disable expression, because a toggle uses it as
        // its state and is not disabled below.
        item = makers.picture(type, a.file.view(), x, y, holds);
    }
    if (!item)
        return; // a type without a class, or nothing to make it with
    // A toggle takes the condition as its state instead; while debugging every picture
    // choice stays pickable.
    const bool toggle = !textButton && type == 17;
    if (holds && !toggle && !debugging())
        item->disable();
    place(std::move(item), position, a);
    // Only text choices have records: whatever an earlier menu left at this position goes.
    m_records[static_cast<size_t>(position)] = {};
    ++m_rs.pendingChoices;
}

// Takes over a non-null item and a position already checked by admit. The caller writes the record
// and raises the pending count afterwards.
void ChoiceMenu::place(std::unique_ptr<ChoiceItem> item, int32_t position, const Attributes& a) {
    ChoiceItem*& slot = m_positions[static_cast<size_t>(position)];
    if (slot) {
        // An earlier menu's item (a SELECT leaves its items on screen) gives way: it goes
        // now, before the new item takes the same layer.
        discard(slot);
    }
    item->hoverSound = a.onse;
    item->clickSound = a.pushse;
    item->href = a.href;
    // The pointer is taken before the move into the list; the object itself stays where it is, so
    // the pointer stays good for attach and the position table until the item is discarded.
    ChoiceItem* raw = item.get();
    {
        ScreenLock lock(m_host);
        m_items.push_back(std::move(item));
    }
    // The selection value is position + 1, so the first choice answers 1: waitForPick takes
    // results of 0 and below as no pick.
    raw->attach(&m_game.selection, position + 1, position);
    slot = raw;
}

// Every plain pointer to the item held by the menu is cleared before release, and the object is
// destroyed only when this method returns. An item that is not in the list changes nothing.
void ChoiceMenu::discard(ChoiceItem* item) {
    std::unique_ptr<ChoiceItem> gone;
    {
        // Out of the list under the Screen's lock, so that no ticker visits it any more;
        // released outside it, so that nothing the item does holds up the presentation.
        ScreenLock lock(m_host);
        auto it = std::find_if(m_items.begin(), m_items.end(),
                               [item](const std::unique_ptr<ChoiceItem>& p) { return p.get() == item; });
        if (it == m_items.end())
            return;
        (*it)->discard = true;
        gone = std::move(*it);
        m_items.erase(it);
    }
    for (ChoiceItem*& p : m_positions) {
        if (p == item)
            p = nullptr;
    }
    if (m_selected == item)
        m_selected = nullptr;
    gone->release();
}

// The list is swapped out under the lock in one step, and the items are released after it. The
// shared layout pictures are forgotten last, once every item has been released. The pending count
// is left alone; callers that end the menu reset it themselves.
void ChoiceMenu::discardAll() {
    std::vector<std::unique_ptr<ChoiceItem>> gone;
    {
        ScreenLock lock(m_host);
        gone.swap(m_items);
    }
    m_positions.fill(nullptr);
    m_selected = nullptr;
    m_records.fill({});
    for (std::unique_ptr<ChoiceItem>& item : gone)
        item->release();
    env.forgetLayoutPictures();
}

// ---- showing

void ChoiceMenu::showPendingItems() {
    const int32_t pending = std::min(pendingCount(), MaxChoices);
    for (int32_t k = 0; k < pending; ++k) {
        if (ChoiceItem* item = m_positions[static_cast<size_t>(k)]; item && !item->discard)
            item->show();
    }
}

void ChoiceMenu::showBackground() {
    if (m_layout.frameName.empty())
        return;
    // The picture is loaded once and kept until close, so a later menu only sets up its layer
    // again. If loading fails, the menu goes on without a background.
    if (m_background.empty() && !m_host.loadPicture(m_background, m_layout.frameName.view()))
        return;
    m_host.addLayer(ChoiceBackgroundLayer, m_background, graphics::ColourKey::none(), 1, false);
    m_host.moveLayer(ChoiceBackgroundLayer, m_layout.frameLeft, m_layout.frameTop);
    m_host.setLayerOpacity(ChoiceBackgroundLayer, m_layout.transparency);
    m_host.showLayer(ChoiceBackgroundLayer, false);
}

void ChoiceMenu::showCursor(std::string_view picture, int32_t frames, bool clamp) {
    // A frame count of 0 means nothing is on the layers, so the picture is loaded even when the
    // name matches. After closeMenu the name and count are still valid: showing the same cursor
    // again skips the loading and the layers, and only sets the size and the ticker.
    if (m_cursorFrames == 0 || !textrules::equalsNoCase(m_cursorName.view(), picture)) {
        if (m_cursorFrames > 0) {
            // Another picture's marks: off the layers before their picture goes.
            removeCursorTicker();
            ScreenLock lock(m_host);
            m_host.removeLayer(CursorLeftLayer);
            m_host.removeLayer(CursorRightLayer);
        }
        m_cursor.release();
        m_cursorName = picture;
        m_cursorFrames = 0;
        if (!m_host.loadPicture(m_cursor, picture))
            m_cursor.release(); // nothing to show: the marks stay off and have no size
    }
    // Without clamp the count is used as given and divides the width below, so the caller must
    // pass at least 1.
    if (clamp)
        frames = clampedCursorFrames(frames, m_cursor.width());
    if (m_cursor.empty()) {
        env.cursorWidth = 0;
        env.cursorHeight = 0;
        return;
    }
    // Already on the layers with these frames: the marks stay where the items put them.
    if (m_cursorFrames != frames) {
        m_host.addLayer(CursorLeftLayer, m_cursor, graphics::ColourKey::none(), frames, false);
        m_host.addLayer(CursorRightLayer, m_cursor, graphics::ColourKey::none(), frames, false);
        m_cursorFrames = frames;
    }
    // The size is that of one frame: a picture 320 wide with 8 frames gives a width of 40.
    env.cursorWidth = m_cursor.width() / frames;
    env.cursorHeight = m_cursor.height();
    // The count lives in the routine: the ticker it replaces may still be running.
    m_host.setTicker(ChoiceCursorTickerSlot, [this, ticks = uint32_t{0}]() mutable { return cursorTick(ticks); });
}

bool ChoiceMenu::cursorTick(uint32_t& ticks) {
    // The counter is raised before the test, so with 3 ticks per frame the marks advance on ticks
    // 3, 6, 9 and so on.
    if (++ticks % CursorTicksPerFrame != 0)
        return false;
    m_host.nextLayerFrame(CursorLeftLayer, false);
    m_host.nextLayerFrame(CursorRightLayer, false);
    return true;
}

void ChoiceMenu::removeCursorTicker() { m_host.clearTicker(ChoiceCursorTickerSlot); }

void ChoiceMenu::fade() {
    if (scene.fadeIn)
        scene.fadeIn(MenuFadeMs);
    else
        m_host.present();
}

// ---- waiting

ChoiceItem* ChoiceMenu::itemOf(const SelectionButton* button) const {
    if (!button)
        return nullptr;
    for (const std::unique_ptr<ChoiceItem>& item : m_items) {
        if (item.get() == button)
            return item.get();
    }
    return nullptr;
}

ChoiceItem* ChoiceMenu::waitForPick(std::string_view kind, bool endOnBacklog) {
    OCGame& game = m_game;
    runtime::closeSelection(game);
    registerButtons(game.selection);
    runtime::prepareSelection(game);
    game.selection.timer.cancel(); // no fire left over from an earlier wait picks nothing here
    game.clearInput();
    // Runs on every way out, including an exception thrown by the wait, so neither the wheel
    // results nor the registered buttons outlast this wait.
    struct Close {
        OCGame& game;
        ~Close() {
            game.selection.wheelResultToward = -1;
            game.selection.wheelResultAway = -1;
            runtime::closeSelection(game);
        }
    } close{game};
    for (;;) {
        const int32_t result = game.selectionWait(false, false, true, kind);
        if (result == selection::Backlog) {
            game.clearInput();
            callHook(game.hooks.text.openBacklog);
            // The implicit menu ends here with no pick, which jumpTo takes as no jump. SELECT goes
            // back to waiting with its items unchanged.
            if (endOnBacklog)
                return nullptr;
            continue;
        }
        // Only a pick of one of the menu's items ends it.
        if (result <= 0)
            continue;
        // A positive result alone is not enough: a term link is registered as a button too, but
        // itemOf finds no item for it and the wait goes on.
        if (ChoiceItem* item = itemOf(game.selection.chosen))
            return item;
    }
}

void ChoiceMenu::jumpTo(const ChoiceItem* picked) {
    // A choice without a target goes on after the menu: a jump to no name would end the
    // script.
    if (!picked || picked->targetKind != JumpTarget || picked->href.empty())
        return;
    const ScanString href = picked->href; // the jump may discard the item
    runtime::jump(m_game, href.view());
}

// ---- the implicit menu

void ChoiceMenu::showMenu() {
    if (m_game.skipIndicatorShown)
        runtime::endSkipMode(m_game);
    // Read after the possible end of skip mode above, so it records what is left of the hold skip.
    // closeMenu uses it to decide whether skipping resumes.
    m_keepSkipping = m_game.holdSkip != 0 && playerSettings().SkipHold != 0;
    callHook(scene.hideFaces);
    // Set before the save hook is called, because shownChoiceText answers nothing while the menu
    // is not active.
    m_active = true;
    if (!m_rs.saveMode)
        callHook(m_game.hooks.runtime.saveGame, ChoiceSaveSlot, ScanString()); // the page text
    runtime::callSeam(m_rs.seams.sound.stopInterfaceSounds);
    showBackground();
    showPendingItems();
    m_window.showBox(m_window.current(), Reveal::Later);
    fade();
    if (!m_layout.cursor.empty())
        showCursor(m_layout.cursor.view(), ChoiceCursorFrames, false);
}

// Layers are hidden but not removed, and the pictures stay loaded, so the next menu can use them
// again. The items go before the fade, so it already shows the screen without them.
void ChoiceMenu::closeMenu() {
    discardAll();
    m_rs.pendingChoices = 0;
    {
        ScreenLock lock(m_host);
        m_host.hideLayer(CursorLeftLayer, false);
        m_host.hideLayer(CursorRightLayer, false);
        m_host.hideLayer(ChoiceBackgroundLayer, false);
    }
    removeCursorTicker();
    fade();
    if (m_keepSkipping) {
        m_game.startHoldSkip();
        m_rs.stopSoundsAtNextStep = 1;
        m_game.skipIndicatorShown = 0;
    } else {
        m_game.clearHoldSkip();
        m_rs.stopSoundsAtNextStep = 0;
    }
    m_keepSkipping = false;
    // Set by admit when a CHOICE ended a running skip. Skipping starts again only if both settings
    // are on, but the flag is cleared either way so that it cannot affect a later menu.
    if (m_rs.skipInterrupted) {
        const PlayerSettings& s = playerSettings();
        if (s.SkipMode != 0 && s.SkipHold != 0)
            callHook(m_game.hooks.runtime.startIndicatorSkip, false);
        m_rs.skipInterrupted = 0;
    }
}

void ChoiceMenu::presentChoices() {
    // A load or a quit out of the wait leaves no menu behind: its items, layers and ticker
    // go at once (the load rebuilds the screen).
    struct Abandon {
        ChoiceMenu& menu;
        bool armed = true;
        ~Abandon() {
            if (!armed)
                return;
            menu.m_active = false;
            menu.m_keepSkipping = false;
            // This destructor can run while an exception is unwinding, and a second one leaving it
            // would end the program.
            try {
                menu.close();
            } catch (...) {
                // Already leaving through an exception.
            }
        }
    } abandon{*this};
    showMenu();
    ChoiceItem* picked = waitForPick("select", true);
    // From here on the ordinary path closes the menu, with its fade and skip handling, so the
    // guard must not close it as well.
    abandon.armed = false;
    m_active = false;
    m_selected = picked;
    // The jump comes before closeMenu, which destroys the item that picked points to.
    jumpTo(picked);
    closeMenu();
}

void ChoiceMenu::close() {
    removeCursorTicker();
    discardAll();
    m_rs.pendingChoices = 0;
    m_active = false;
    ScreenLock lock(m_host);
    m_host.removeLayer(ChoiceBackgroundLayer);
    m_host.removeLayer(CursorLeftLayer);
    m_host.removeLayer(CursorRightLayer);
    // With the layers removed, the count has to be 0 again; otherwise showCursor would take the
    // same picture as still on the layers and not add it.
    m_cursorFrames = 0;
    m_cursorName.clear();
    m_cursor.release();
    m_background.release();
    env.cursorWidth = 0;
    env.cursorHeight = 0;
}

// ---- SELECT

void ChoiceMenu::selectTag(std::string_view text) {
    const ScanString cursorName = script::runtimeAttribute(text, "cursorname", m_rs.variables);
    if (m_game.holdSkip)
        runtime::endSkipMode(m_game);
    callHook(m_game.hooks.text.hideClearedMessagePage);
    runtime::callSeam(m_rs.seams.sound.stopInterfaceSounds);
    showPendingItems();
    if (!cursorName.empty()) {
        const std::string_view name = cursorName.view();
        const size_t hash = name.find('#');
        // "hand#4" gives the name "hand" and 4 frames; a name without # is used whole with 1
        // frame.
        const int32_t count = hash == std::string_view::npos ? 1 : textrules::numberFromText(name.substr(hash + 1));
        showCursor(name.substr(0, hash), count, true);
    } else {
        // Without a cursor the shared size is reset, or the items would go on seeing the size of
        // an earlier menu's cursor.
        env.cursorWidth = 0;
        env.cursorHeight = 0;
    }
    m_host.present();

    // Nothing that could be picked: no wait that only a quit or a load could end.
    if (std::none_of(m_items.begin(), m_items.end(), [](const std::unique_ptr<ChoiceItem>& item) {
            return pickable(*item);
        })) {
        // Only the count is reset, so the next CHOICE starts at position 0 again; the items stay
        // until place replaces them or the menu is closed.
        m_rs.pendingChoices = 0;
        return;
    }
    ChoiceItem* picked = waitForPick("select", false);
    m_selected = picked;
    m_rs.pendingChoices = 0;
    jumpTo(picked);
}

// ---- seams

void ChoiceMenu::registerButtons(SelectionObject& selection) {
    // The order of registration matters: hitTest answers an index into this button list, which is
    // used below to highlight the button already under the mouse without waiting for it to move.
    for (const std::unique_ptr<ChoiceItem>& item : m_items) {
        if (pickable(*item))
            selection.buttons.push_back(item.get());
    }
    // The term links of the page on screen: the values after the box's text layer.
    MessageBox& box = m_window.currentBox();
    box.text().attachLinks(&selection, box.textLayerId() + 1);
    for (ChoiceItem* link : box.text().linkItems()) {
        if (pickable(*link))
            selection.buttons.push_back(link);
    }
    const int32_t under = selection.hitTest(m_game.mouseX, m_game.mouseY);
    if (under >= 0) {
        selection.highlighted = under;
        selection.buttons[static_cast<size_t>(under)]->highlight();
    }
}

runtime::PickTarget ChoiceMenu::targetOf(const SelectionButton& chosen) const {
    // The menu's items are searched first, then the term links of the current box, since
    // registerButtons offers both.
    const ChoiceItem* item = itemOf(&chosen);
    if (!item) {
        for (ChoiceItem* link : m_window.currentBox().text().linkItems()) {
            if (link == &chosen)
                item = link;
        }
    }
    if (!item)
        return {};
    return {item->targetKind, item->href};
}

void ChoiceMenu::sceneApplied(bool cursorsWereVisible) {
    // With a frame count of 0 no cursor picture is on the layers, so there is nothing to show
    // again. The button ticker is installed in either case.
    if (cursorsWereVisible && m_cursorFrames > 0) {
        m_host.showLayer(CursorLeftLayer, false);
        m_host.showLayer(CursorRightLayer, false);
    }
    if (installButtonTicker)
        installButtonTicker();
}

void ChoiceMenu::showChoiceBackground() {
    if (pendingCount() > 0)
        showBackground();
}

// ---- attach

void attachChoiceMenu(OCGame& game, ChoiceMenu& menu) {
    runtime::RuntimeState& rs = runtime::runtimeState(game);
    // All these routines hold the menu by reference, so it must live as long as the game can still
    // call them.
    rs.dispatch.set(script::tag::Choice, [&menu](OCGame&, const ScanString& text) { menu.choiceTag(text.view()); });
    rs.dispatch.set(script::tag::Select, [&menu](OCGame&, const ScanString& text) { menu.selectTag(text.view()); });
    runtime::ChoiceSeams& seams = rs.seams.choices;
    seams.registerButtons = [&menu](SelectionObject& selection) { menu.registerButtons(selection); };
    seams.targetOf = [&menu](const SelectionButton& chosen) { return menu.targetOf(chosen); };
    seams.presentChoices = [&menu] { menu.presentChoices(); };
    seams.closeChoices = [&menu] { menu.close(); };
    menu.makers = choiceItemMakers(menu.env);
    menu.installButtonTicker = [&menu] {
        // Slot 2 visits the items under the Screen's lock, which every change of the item
        // list also holds.
        menu.host().setTicker(AnimatedButtonTickerSlot, [&menu, tick = int32_t{0}]() mutable {
            // The plain pointers are gathered anew on every tick, so an item discarded between two
            // ticks is not visited again. The tick count belongs to the routine and starts over
            // with each installation.
            std::vector<ChoiceItem*> items;
            items.reserve(menu.items().size());
            for (const std::unique_ptr<ChoiceItem>& item : menu.items())
                items.push_back(item.get());
            return advanceAnimatedButtons(items, ++tick);
        });
    };
    TextHooks& hooks = game.hooks.text;
    hooks.showChoiceBackground = [&menu] { menu.showChoiceBackground(); };
    hooks.sceneApplied = [&menu](bool cursorsWereVisible) { menu.sceneApplied(cursorsWereVisible); };

    menu.scene.hideFaces = [&game] { graphics::hideFaces(game); };
    menu.scene.fadeIn = [&game](int32_t durationMs) {
        graphics::Screen& screen = graphics::graphicsState(game).screen;
        // While skipping, or with effects turned off in the settings, the result is shown at once.
        if (graphics::skipping(game) || playerSettings().SkipEffect != 0) {
            screen.present();
            return;
        }
        graphics::TransitionPicture held;
        // Integer division rounds the step time down: 1000 / 16 gives 62 ms, so the 16 steps add
        // up to 992 ms.
        graphics::transitionIn(game, "fade", FadeTopLevel, FadeTopLevel / FadeSteps,
                               static_cast<uint32_t>(durationMs / FadeSteps), held, {});
        screen.present();
    };
}

} // namespace text
