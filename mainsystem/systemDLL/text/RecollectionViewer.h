#pragma once
// The recollection viewer: the backlog shown again page by page in a full-screen box over
// the darkened game screen, with five buttons (one page older, one newer, six older, six
// newer, back to the game), the wheel (toward the player: newer, away: older) and Escape.
// It runs on the script thread inside the selection wait until the player leaves it, and
// leaves the scene, the message window and the game's selection object as it found them,
// also when a load or a quit unwinds through it.
#include "base/ScanString.h"
#include "text/Backlog.h"
#include "text/ChoiceItem.h"
#include "text/LayoutFiles.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <memory>
#include <vector>

class OCGame;

namespace text {

class MessageBox;
class MessageHost;
class TextArea;

inline constexpr int32_t ViewerFrameLayer = 870;
inline constexpr int32_t ViewerTextLayer = 873;
inline constexpr uint32_t ViewerMenuMask = 0x4A2; // save, skip, recollection, hide the window
inline constexpr int32_t ViewerOlder = 801;
inline constexpr int32_t ViewerNewer = 802;
inline constexpr int32_t ViewerSixOlder = 803;
inline constexpr int32_t ViewerSixNewer = 804;
inline constexpr int32_t ViewerReturn = 805;

// The viewer's box: the whole screen, text insets 37, 45, 167, 61, a black frame at
// opacity 75.
BoxLayout viewerBoxLayout(int32_t screenWidth, int32_t screenHeight);

// What the viewer asks of the game besides the Screen (the host) and the selection wait.
// An empty seam is skipped (or gives nothing).
struct RecollectionSeams {
    // The message boxes and faces leave the screen while the viewer is open (nothing is
    // presented), and come back when it closes.
    std::function<void()> hideMessageWindow;
    std::function<void()> showMessageWindow;
    // Reveals what is composed now with the second half of "fade": levels 0 to 256 in
    // steps of 16, 37 ms a step. Throws exitException and loadException.
    std::function<void()> fadeIn;
    // The term links the viewer's box made for the text it shows (owned by the box).
    std::function<std::vector<ChoiceItem*>(TextArea& area)> linkItems;
    // A term link's explanation: the text of the file it names, and the term box.
    std::function<std::optional<ScanString>(const ScanString& href)> termText;
    std::function<void(const ScanString& text)> showTermText;
    std::function<void()> hideTermBox;
};

// The face and size of the viewer's text (the message window's); its line-breaking sets are
// its own.
struct ViewerText {
    ScanString fontName;
    int32_t fontSize = 0;
};

class RecollectionViewer {
public:
    // The buttons are made by makers.picture (type 0); without it, or for a button it
    // does not make, the viewer has fewer buttons and the wheel and Escape still work.
    RecollectionViewer(OCGame& game, MessageHost& host, const Backlog& backlog,
                       const ChoiceItemMakers& makers, const RecollectionSeams& seams,
                       const ViewerText& look);
    ~RecollectionViewer();
    RecollectionViewer(const RecollectionViewer&) = delete;
    RecollectionViewer& operator=(const RecollectionViewer&) = delete;

    // Runs the viewer until the player leaves it. Throws exitException and loadException
    // out of its waits, after putting everything back.
    void openRecollection();

    // ---- what the viewer shows (for the trace and the tests)
    struct Page {
        ScanString text;
        size_t start = 0; // the backlog index the page starts at
    };
    const std::deque<Page>& pages() const { return m_pages; }
    bool termOpen() const { return m_termOpen; }
    // The viewer's box while it is open (null otherwise).
    const MessageBox* box() const { return m_box.get(); }

private:
    class Session;

    void makeButtons();
    void releaseSelection();
    void show();
    void offerButtons();
    bool pushOlder();
    bool dropFront();
    void openTerm(const ChoiceItem& link);
    void closeTerm();
    void setEnabled(bool enabled);
    void setWheel(int32_t toward, int32_t away);

    OCGame& m_game;
    MessageHost& m_host;
    const Backlog& m_backlog;
    const ChoiceItemMakers& m_makers;
    const RecollectionSeams& m_seams;
    ViewerText m_look;

    std::unique_ptr<MessageBox> m_box;
    std::vector<std::unique_ptr<ChoiceItem>> m_buttons;
    std::vector<ChoiceItem*> m_links;
    std::deque<Page> m_pages;
    bool m_termOpen = false;
};

} // namespace text
