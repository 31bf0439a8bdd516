#pragma once
// A text area: the part of a message box text is laid out in. It owns the text picture (a
// masked picture that is a Screen layer with the top-left colour key), the pen, the font
// state and the line-breaking sets, and lays pieces of script text out character by
// character, waiting for the player at page ends.
//
// Coordinates are those of the text picture; W and H are the area's width and height (the
// picture is 32 pixels wider, so characters allowed past the edge still show). Lines start
// 12 pixels down and are 12 pixels apart: ruby sits in that gap, 10 pixels above its base.
#include "base/ScanString.h"
#include "graphics/MaskedPicture.h"
#include "text/CharSet.h"
#include "text/TextFont.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

class SelectionObject;

namespace text {

class ChoiceItem;
class MessageHost;
class TermLink;
struct ChoiceEnvironment;

enum class AddResult {
    Done,
    Full, // without waiting: the text would have overflowed the box, and laying out stopped
};

enum class Waiting {
    ForPlayer, // page ends and K wait for the player; characters may appear one by one
    No,        // page ends only start a new line; a full page stops the text (Full)
    Never,     // page ends clear the page and go on at once, as every wait does while skipping
};

// Why the area waits for the player: a K tag, or the end of a page.
enum class WaitKind { Key, Page };

// A character laid out on the current page (its cell, in picture coordinates).
struct PlacedChar {
    uint32_t code = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// The span of a term link made by T ... /T.
struct TermSpan {
    ScanString href;
    platform::Rect rect; // picture coordinates
};

inline constexpr int32_t FirstLineY = 12;
inline constexpr int32_t LineGap = 12;
inline constexpr int32_t PictureExtraWidth = 32;
inline constexpr int32_t LastLineReserve = 24;
inline constexpr size_t MaxTermLinks = 6;

class TextArea {
public:
    explicit TextArea(MessageHost& host);
    ~TextArea();
    TextArea(const TextArea&) = delete;
    TextArea& operator=(const TextArea&) = delete;

    // The area's size and where its picture's top-left corner is on the screen; the text
    // picture is (width + 32) x height, black with an all-zero mask, and the page is new.
    void create(int32_t width, int32_t height, int32_t screenLeft, int32_t screenTop);
    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }
    int32_t screenLeft() const { return m_screenLeft; }
    int32_t screenTop() const { return m_screenTop; }
    // The area on the screen.
    platform::Rect screenRect() const;
    graphics::MaskedPicture& picture() { return m_picture; }

    TextFont& font() { return m_font; }
    void setNoStart(CharSet set) { m_noStart = std::move(set); }
    void setNoEnd(CharSet set) { m_noEnd = std::move(set); }
    const CharSet& noStart() const { return m_noStart; }
    const CharSet& noEnd() const { return m_noEnd; }

    // How the area waits for the player (the message window shows its cursor and runs the
    // click wait); the host's click wait when none is set.
    void setWaitForPlayer(std::function<int32_t(WaitKind, int32_t limitMs)> wait) {
        m_wait = std::move(wait);
    }

    // Lays a piece of script text out from the pen: characters, line breaks, {variable}
    // text and the inline tags. Without waiting, page ends only start a new line and a
    // page that would overflow stops the piece (Full). `following` is the text the script
    // has after the piece (text and inline tags arriving as later pieces): it is never laid
    // out, only measured, so that a character the line-breaking rules keep with its
    // neighbours (「 with the character after it, a character with the 。 after it, a word)
    // sees them across the piece's end.
    AddResult addText(std::string_view piece, Waiting waiting = Waiting::ForPlayer,
                      std::string_view following = {});

    // Removes the links, forgets the page text, clears the picture, puts the pen at the top
    // and restores progressive display.
    void clearPage();
    void newLine();
    // The pen back to the top of a page and the colour to white, as restoring a saved box
    // does (the picture and the page text stay).
    void resetPen();

    int32_t penX() const { return m_x; }
    int32_t penY() const { return m_y; }
    int32_t lineHeight() const { return m_lineHeight; }
    bool progressive() const { return m_progressive; }
    const ScanString& pageText() const { return m_pageText; }
    void setPageText(std::string_view text) { m_pageText = text; }
    const std::vector<PlacedChar>& placed() const { return m_placed; }
    const std::vector<TermSpan>& links() const { return m_links; }
    // The term links of the page as items the player picks (one per span of links(), in
    // the same order), in the terminology colour of the settings when they were made.
    // They go with the page: a page clear detaches and destroys them.
    std::vector<ChoiceItem*> linkItems() const;
    // Joins every link to the selection object, value and index firstValue + its place on
    // the page (firstValue: the text layer's id + 1).
    void attachLinks(SelectionObject* selection, int32_t firstValue);
    // The next text clears the page first (a page end whose wait has begun).
    bool newPagePending() const { return m_newPagePending; }
    void setNewPagePending(bool pending) { m_newPagePending = pending; }
    bool linksShown() const { return m_linksShown; }
    bool linksEnabled() const { return m_linksEnabled; }
    // Shown, the links draw their words in the terminology colour again (the box shows
    // them); hidden they are not hit. Enabled, they react to the pointer.
    void setLinksShown(bool shown);
    void setLinksEnabled(bool enabled);

private:
    struct Source;
    enum class Step { Go, Stop };

    Step layoutText(Source& source);
    Step layoutChar(Source& source, size_t at, size_t length);
    // Draws the character at the pen (none without a font) and moves the pen on.
    Step place(uint32_t code, int32_t w, int32_t h, const platform::Font* font);
    Step applyTag(std::string_view tagText);
    void resumeAt(const Source& source, size_t at);
    // A page end: wait (or without waiting, only a new line), then a fresh page.
    void pageEnd(WaitKind kind);
    // The overflow of a full page: false when laying out must stop (without waiting).
    bool overflow();
    int32_t waitForPlayer(WaitKind kind, int32_t limitMs);
    // Whether the current line is the page's last for a character of height h.
    bool lastLine(int32_t h) const;
    bool breakBefore(const Source& source, size_t at, uint32_t code, int32_t w, bool last) const;
    int32_t widthOf(std::string_view character) const;
    void drawPair(const platform::Font& font, int32_t x, int32_t y, uint32_t code, bool present);
    void drawRuby();
    void endLink();
    void dropLinks();
    void keepSpanTogether(const Source& source, size_t at, int32_t h);

    MessageHost& m_host;
    std::function<int32_t(WaitKind, int32_t)> m_wait;
    graphics::MaskedPicture m_picture;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_screenLeft = 0;
    int32_t m_screenTop = 0;

    TextFont m_font;
    CharSet m_noStart;
    CharSet m_noEnd;

    int32_t m_x = 0;
    int32_t m_y = FirstLineY;
    int32_t m_lineHeight = 0;
    bool m_progressive = true;
    Waiting m_waiting = Waiting::ForPlayer;
    bool m_full = false;
    ScanString m_pageText;
    std::vector<PlacedChar> m_placed;
    bool m_newPagePending = false;
    bool m_unpresented = false; // drawn without presenting
    uint32_t m_previous = 0;     // the character before the pen on this line
    // The piece being laid out, and where the text after a page clear inside it starts.
    std::string_view m_piece;
    size_t m_resume = 0;

    struct PendingSpan {
        bool active = false;
        ScanString text; // the ruby text, or the link's href
        int32_t x = 0;
        int32_t y = 0;
        int32_t width = 0; // of the base laid out so far, as if the line went on
    };
    PendingSpan m_ruby;
    PendingSpan m_link;
    bool m_spanStart = false; // the next character starts a ruby or link span
    std::vector<TermSpan> m_links;
    std::unique_ptr<ChoiceEnvironment> m_linkEnvironment;
    std::vector<std::unique_ptr<TermLink>> m_linkItems;
    bool m_linksShown = false;
    bool m_linksEnabled = false;
};

} // namespace text
