#pragma once
// The message window: the ten message boxes of TEXTBOX.INI (one of them current), the box
// of term explanations, the system text line, the skip indicator and the two wait cursors.
// Script text reaches it piece by piece from the interpreter; everything runs on the
// script thread, except the wait-cursor ticker, which the presentation thread runs.
#include "base/ScanString.h"
#include "text/LayoutFiles.h"
#include "text/MessageBox.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace resource {
class ResourceStream;
}

namespace text {

class MessageHost;

// The "メッセージ" values of SYSTEM.INI.
struct MessageSettings {
    ScanString fontName;  // empty: "ＭＳ Ｐゴシック"
    int32_t fontSize = 0; // 0 or less (or -1): 24
    ScanString noStart;
    ScanString noEnd;
    ScanString blink1; // "picture#frames"
    ScanString blink2;
    int32_t blinkTime = 10;
};

// A wait-cursor value: the picture name before "#" and the frame count after it (1 when
// there is no "#" or the count is below 1).
struct CursorValue {
    ScanString picture;
    int32_t frames = 1;
};
CursorValue parseCursor(std::string_view value);

inline constexpr int32_t TermFrameLayer = 390;
inline constexpr int32_t TermTextLayer = 391;
inline constexpr int32_t SystemLineFrameLayer = 900;
inline constexpr int32_t SystemLineTextLayer = 901;
inline constexpr int32_t SkipShadeLayer = 902;
inline constexpr int32_t SkipPictureLayer = 903;
inline constexpr int32_t CursorTickerSlot = 0;

class MessageWindow {
public:
    explicit MessageWindow(MessageHost& host);
    ~MessageWindow();
    MessageWindow(const MessageWindow&) = delete;
    MessageWindow& operator=(const MessageWindow&) = delete;

    // SYSTEM.INI's values (before the layouts; the cursors are loaded here).
    void configure(const MessageSettings& settings);
    // The layout files, then the game-state reset's work: every box built.
    void setLayouts(const TextBoxLayouts& boxes, const BoxLayout& termBox);
    const TextBoxLayouts& layouts() const { return m_layouts; }

    // Style 0 and the default frames: every box rebuilt from its layout, hidden, with a
    // new page and the configured font and sets.
    void reset();

    MessageBox& box(int k) { return *m_boxes[static_cast<size_t>(k)]; }
    int current() const { return m_current; }
    MessageBox& currentBox() { return box(m_current); }
    MessageBox& termBox() { return *m_term; }
    MessageBox& systemLine() { return *m_systemLine; }

    // A new style (BOX): nothing when it is the current one; otherwise every box is hidden
    // and cleared (revealed with a wipe when any was visible) and k becomes current.
    // Numbers outside 0-9 are ignored.
    void selectBox(int k);

    // A text piece or inline tag from the interpreter: recorded in the backlog, then,
    // unless skipping without drawing, laid out in the current box, which is shown first
    // (with its face) when hidden. `following` is the script's text after the entry, only
    // measured by the line-breaking look-ahead (TextArea::addText).
    void arrive(std::string_view entry, std::string_view following = {});

    // The boxes as the scene and the player change them: visible boxes other than `except`
    // hidden (answers whether any was), every box hidden and cleared (CLEAR), one shown.
    bool hideVisibleBoxes(int except, Reveal reveal);
    void clearAll();
    void showBox(int k, Reveal reveal);

    // The current box (Space in a wait, the popup menu).
    bool currentShown() { return currentBox().visible(); }
    // The whole window goes and comes back: the box, the face tied to it and the wait
    // cursor the page may be showing.
    void hideCurrent();
    void showCurrent();
    // The layer of a wait cursor the page shows, hidden while something covers the window
    // (the recollection viewer) and shown again; nothing when no cursor shows.
    void setWaitCursorLayerShown(bool shown);
    // The shown boxes drawn and revealed again (after a load).
    void revealShown();

    // ---- the click wait's pieces (the interpreter calls them)
    void showWaitCursor();
    void hideWaitCursor();
    void installCursorTicker();
    void removeCursorTicker();
    void presentBoxFrame();
    // The term box: cleared, the text written into it without waiting, shown (the caller
    // reveals it); hidden again.
    void showTermText(std::string_view text);
    void hideTermBox();
    void setLinksEnabled(bool enabled);

    // ---- the skip indicator
    // "data\skip.png" loaded again (the game-state reset).
    void loadSkipIndicator();
    bool skipPictureLoaded() const { return !m_skipPicture.empty(); }
    // The picture over a darkened screen, else " スキップ中" in the system text line;
    // answers whether the indicator is shown.
    bool showSkipIndicator();
    void hideSkipIndicator();

    // ---- the saved form (the message window record of a saved game, file version v)
    // The record with the history given (the backlog).
    MessageWindowRecord record(std::vector<ScanString> history) const;
    // The boxes rebuilt from the record (the wait cursor hidden first); the history is
    // the caller's to restore.
    void restore(const MessageWindowRecord& record);
    // The current box's page text drawn again from the top, without waiting, and the box
    // shown (revealed later) when it has text: a restored page looks as it did.
    void redrawCurrentPage();
    // Both through a stream of file version v, for the tests and tools.
    void write(resource::ResourceStream& stream, uint32_t version,
               const std::vector<ScanString>& history) const;
    std::vector<ScanString> read(resource::ResourceStream& stream, uint32_t version);

    // Which cursor the next wait shows: blink1 at K, blink2 at a page end.
    WaitKind cursorKind() const { return m_cursorKind; }

private:
    void configureArea(TextArea& area);
    int32_t cursorLayer() { return currentBox().textLayerId() + 1; }

    MessageHost& m_host;
    MessageSettings m_settings;
    TextBoxLayouts m_layouts{};
    BoxLayout m_termLayout;
    std::array<std::unique_ptr<MessageBox>, MessageBoxCount> m_boxes;
    std::unique_ptr<MessageBox> m_term;
    std::unique_ptr<MessageBox> m_systemLine;
    int m_current = 0;

    struct Cursor {
        graphics::MaskedPicture picture;
        int32_t frames = 1;
    };
    std::array<Cursor, 2> m_cursors;
    WaitKind m_cursorKind = WaitKind::Page;
    int32_t m_cursorShownOn = -1; // the layer the cursor shows on, -1 when hidden

    graphics::MaskedPicture m_skipPicture;
    graphics::Picture m_skipShade;
    bool m_skipShown = false;
};

} // namespace text
