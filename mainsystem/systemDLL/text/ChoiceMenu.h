#pragma once
// The choice menu: the choices CHOICE collects (up to five, in the order of their tags),
// the records a saved game keeps of the text choices, and the two ways they are offered to
// the player — SELECT, and the implicit menu the interpreter brings up at the first tag
// after the choices that is not WIPE, CHOICE, SELECT or SYSTEM (or at the end of the
// script). The menu makes its items through ChoiceItemMakers, filled by whoever builds it.
//
// Threads: everything runs on the script thread, except the cursor ticker (ticker slot 1,
// the presentation thread, under the Screen's lock). The item list changes only under the
// Screen's lock, so a ticker that visits the items (the animated buttons of slot 2) may
// read it under that lock.
#include "base/ScanString.h"
#include "graphics/MaskedPicture.h"
#include "runtime/RuntimeSeams.h"
#include "text/ChoiceItem.h"
#include "text/LayoutFiles.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

class OCGame;
class SelectionButton;
class SelectionObject;

namespace runtime {
struct RuntimeState;
}

namespace text {

class MessageWindow;

inline constexpr int32_t MaxChoices = 5;
// The frames of the CHOICE.INI cursor picture, and the ticks between two of them.
inline constexpr int32_t ChoiceCursorFrames = 8;
inline constexpr uint32_t CursorTicksPerFrame = 3;
inline constexpr int32_t ChoiceCursorTickerSlot = 1;
// The animated buttons' ticker.
inline constexpr int32_t AnimatedButtonTickerSlot = 2;
// The fade that shows the menu and takes it away again.
inline constexpr int32_t MenuFadeMs = 1000;
// The automatic save before every implicit menu.
inline constexpr int32_t ChoiceSaveSlot = 99;

// The kind a record has when it holds a text choice; an empty record has 0.
inline constexpr int32_t TextChoiceRecordKind = 0xFFFF;

// What a saved game keeps of one text choice, by its position in the menu.
struct ChoiceRecord {
    ScanString href;      // the jump target
    ScanString text;      // the choice's text
    ScanString condition; // the `operator` expression (not saved)
    int32_t disabled = 0; // 1 when the choice was added disabled
    int32_t kind = 0;     // TextChoiceRecordKind for a text choice, 0 for none
    ScanString pushse;    // click sound
    ScanString onse;      // hover sound
    friend bool operator==(const ChoiceRecord&, const ChoiceRecord&) = default;
};
using ChoiceRecords = std::array<ChoiceRecord, MaxChoices>;

// The frames of SELECT's cursor "picture#N": N clamped to 1 .. the picture's width (a
// count that is missing or not a number reads 0, and gives 1 like a negative one).
int32_t clampedCursorFrames(int32_t count, int32_t pictureWidth);

// What the menu asks of the scene. attachChoiceMenu fills them with the game's.
struct ChoiceMenuScene {
    // Every face picture hidden, nothing presented. Absent: no face is there.
    std::function<void()> hideFaces;
    // The second half of "fade" over the whole screen: levels 0 to 256 in 16 steps lasting
    // durationMs together. Absent: the screen is presented at once.
    std::function<void(int32_t durationMs)> fadeIn;
};

class ChoiceMenu {
public:
    // host: the Screen the items, the background and the cursor marks are layers of;
    // window: the message window shown with the menu; layout: CHOICE.INI, read at start-up
    // (the menu keeps the reference).
    ChoiceMenu(OCGame& game, MessageHost& host, MessageWindow& window, const ChoiceLayout& layout);
    ~ChoiceMenu();
    ChoiceMenu(const ChoiceMenu&) = delete;
    ChoiceMenu& operator=(const ChoiceMenu&) = delete;

    // What every item shares (the cursor size is the frame size of the shown cursor).
    ChoiceEnvironment env;
    // How the items are made; an empty maker makes nothing, and the CHOICE adds nothing.
    ChoiceItemMakers makers;
    ChoiceMenuScene scene;
    // Installs the animated buttons' ticker (slot 2) over the items; called whenever a
    // scene has been applied. Absent: nothing animates.
    std::function<void()> installButtonTicker;

    // ---- the tags (script thread)
    void choiceTag(std::string_view text);
    void selectTag(std::string_view text);

    // ---- the implicit menu
    // The whole menu: shown, the pick waited for and carried out, everything taken away
    // and skip mode set as the menu leaves it. Throws exitException and loadException out
    // of its wait, leaving no item behind.
    void presentChoices();
    // Its first part, for the benchmarks: the menu built and shown (skip mode ended when
    // its indicator shows, faces hidden, the automatic save, the interface sounds stopped,
    // background, items, message window, the fade, the cursor and its ticker), no wait.
    void showMenu();
    // Its last part: every item discarded, the pending count cleared, the background and
    // cursor layers hidden, the cursor ticker removed and the fade; then skip mode.
    void closeMenu();

    // END: every item discarded, the pending choices dropped, the cursor ticker removed
    // and layers 267, 268 and 269 removed, without any fade.
    void close();

    // ---- the seams of the click wait and the frame
    // The shown, enabled, not discarded items as buttons; the one under the mouse cursor
    // is highlighted.
    void registerButtons(SelectionObject& selection);
    // The target of a picked item; kind -1 when the button is not one of the menu's.
    runtime::PickTarget targetOf(const SelectionButton& chosen) const;
    // After applyScene hid layers 268 and 269 and stopped ticker slot 2.
    void sceneApplied(bool cursorsWereVisible);
    // After a load: the choice background again when choices are pending.
    void showChoiceBackground();

    // ---- saved games
    // A pending text choice of a saved game again: its href, text and sounds, no condition,
    // disabled when the record says so.
    void restoreTextChoice(const ChoiceRecord& record);
    // The text of the first pending text choice while the menu is shown; nothing otherwise.
    std::optional<ScanString> shownChoiceText() const;

    // ---- state, for the save files and tests
    const ChoiceRecords& records() const { return m_records; }
    int32_t pendingCount() const;
    // The item at a menu position (null when none), and the whole item list.
    ChoiceItem* itemAt(int32_t position) const;
    const std::vector<std::unique_ptr<ChoiceItem>>& items() const { return m_items; }
    ChoiceItem* selected() const { return m_selected; }
    MessageHost& host() const { return m_host; }
    bool active() const { return m_active; }

private:
    struct Attributes;
    // The steps every CHOICE takes before its item is made: skip mode ended, the condition,
    // the limit. Answers the position for the item, -1 when nothing is to be added.
    int32_t admit(const Attributes& a);
    void addTextChoice(const Attributes& a);
    void addPlacedChoice(const Attributes& a, bool textButton);
    // Joins the item to the menu at the position: an earlier menu's item there discarded,
    // sounds and href stored, attached with value position + 1.
    void place(std::unique_ptr<ChoiceItem> item, int32_t position, const Attributes& a);
    void discard(ChoiceItem* item);
    void discardAll();
    void showPendingItems();
    void showBackground();
    // The cursor picture on layers 268 and 269 with the frames and its ticker.
    void showCursor(std::string_view picture, int32_t frames, bool clamp);
    void removeCursorTicker();
    // The menu's wait: until a pick (answered), or the recollection result (null).
    ChoiceItem* waitForPick(std::string_view kind, bool endOnBacklog);
    ChoiceItem* itemOf(const SelectionButton* button) const;
    // The jump of a picked jump choice (none for an empty href).
    void jumpTo(const ChoiceItem* picked);
    bool debugging() const;
    // The cursor ticker's routine (the presentation thread): on every third of its ticks,
    // both cursor layers to their next frame. Answers whether it changed them.
    bool cursorTick(uint32_t& ticks);
    void fade();

    OCGame& m_game;
    runtime::RuntimeState& m_rs;
    MessageHost& m_host;
    MessageWindow& m_window;
    const ChoiceLayout& m_layout;

    std::vector<std::unique_ptr<ChoiceItem>> m_items; // the game's items, under the Screen lock
    std::array<ChoiceItem*, MaxChoices> m_positions{}; // the latest menu's item per position
    ChoiceRecords m_records;
    ChoiceItem* m_selected = nullptr;
    std::atomic<bool> m_active{false};
    bool m_keepSkipping = false;

    graphics::MaskedPicture m_background;
    graphics::MaskedPicture m_cursor;
    ScanString m_cursorName;
    int32_t m_cursorFrames = 0; // 0: no cursor picture on the layers
};

// Registers CHOICE and SELECT, fills the runtime's choice seams (registerButtons,
// targetOf, presentChoices, closeChoices) and the frame's text hooks showChoiceBackground
// and sceneApplied, and the menu's scene with the game's faces and fade.
void attachChoiceMenu(OCGame& game, ChoiceMenu& menu);

} // namespace text
