#include "text/TextArea.h"

#include "frame/Settings.h"
#include "platform/CodePage.h"
#include "script/TagTable.h"
#include "text/ChoiceItems.h"
#include "text/GlyphDraw.h"
#include "text/MessageHost.h"

#include <algorithm>
#include <climits>

namespace text {

namespace {

constexpr size_t npos = std::string_view::npos;

bool isLineBreak(char c) { return c == '\r' || c == '\n'; }

// Where a tag that starts at `lt` ends (one past its '>'); a '>' inside quotes does not
// end it, and a tag without an end runs to the end of the text.
size_t tagEnd(std::string_view text, size_t lt) {
    bool quoted = false;
    for (size_t i = lt + 1; i < text.size(); ++i) {
        if (text[i] == '"')
            quoted = !quoted;
        else if (text[i] == '>' && !quoted)
            return i + 1;
    }
    return text.size();
}

std::string_view tagName(std::string_view tagText) {
    std::string_view content = tagText.substr(1);
    if (!content.empty() && content.back() == '>')
        content.remove_suffix(1);
    const size_t end = content.find_first_of(" \t\r\n");
    return end == npos ? content : content.substr(0, end);
}

} // namespace

// A text being laid out: a piece with its markup, or a variable's value (plain characters).
// Only text[0, end) is laid out; what lies beyond is the text that follows the piece in the
// script, there for the line-breaking look-ahead to measure.
struct TextArea::Source {
    std::string_view text;
    bool markup = true;
    size_t end = text.size();

    std::string_view laidOut() const { return text.substr(0, end); }
    // A character never spans the end of the piece.
    std::string_view scopeOf(size_t p) const { return p < end ? laidOut() : text; }

    // The start of the character at or after p, stepping over tags of a marked-up text;
    // npos at a line break or the end.
    size_t characterAt(size_t p) const {
        while (p < text.size()) {
            if (markup && text[p] == '<') {
                p = tagEnd(scopeOf(p), p);
                continue;
            }
            return isLineBreak(text[p]) ? npos : p;
        }
        return npos;
    }
    size_t after(size_t p) const { return p + platform::charLength(scopeOf(p), p); }
    std::string_view character(size_t p) const {
        return text.substr(p, platform::charLength(scopeOf(p), p));
    }
    uint32_t code(size_t p) const {
        return platform::charCode(scopeOf(p), p, platform::ansiCodePage());
    }
};

TextArea::TextArea(MessageHost& host)
    : m_host(host), m_linkEnvironment(std::make_unique<ChoiceEnvironment>(host)) {}

TextArea::~TextArea() { dropLinks(); }

void TextArea::dropLinks() {
    for (const std::unique_ptr<TermLink>& link : m_linkItems)
        link->detach();
    m_linkItems.clear();
    m_links.clear();
}

std::vector<ChoiceItem*> TextArea::linkItems() const {
    std::vector<ChoiceItem*> items;
    items.reserve(m_linkItems.size());
    for (const std::unique_ptr<TermLink>& link : m_linkItems)
        items.push_back(link.get());
    return items;
}

void TextArea::attachLinks(SelectionObject* selection, int32_t firstValue) {
    int32_t n = 0;
    for (const std::unique_ptr<TermLink>& link : m_linkItems) {
        link->attach(selection, firstValue + n, firstValue + n);
        ++n;
    }
}

void TextArea::setLinksShown(bool shown) {
    m_linksShown = shown;
    for (const std::unique_ptr<TermLink>& link : m_linkItems) {
        if (shown)
            link->show();
        else
            link->hide();
    }
}

void TextArea::setLinksEnabled(bool enabled) {
    m_linksEnabled = enabled;
    for (const std::unique_ptr<TermLink>& link : m_linkItems) {
        if (enabled)
            link->enable();
        else
            link->disable();
    }
}

void TextArea::create(int32_t width, int32_t height, int32_t screenLeft, int32_t screenTop) {
    m_width = width;
    m_height = height;
    m_screenLeft = screenLeft;
    m_screenTop = screenTop;
    m_picture.release();
    // A box of no size (a layout file without it) has no picture: its text is not drawn.
    const int64_t pictureWidth = int64_t(width) + PictureExtraWidth;
    if (pictureWidth <= graphics::MaxPictureSide &&
        m_picture.create(static_cast<int32_t>(pictureWidth), height, 24))
        m_picture.mask().create(static_cast<int32_t>(pictureWidth), height, 8);
    clearPage();
}

platform::Rect TextArea::screenRect() const {
    auto sum = [](int64_t a, int64_t b) {
        return static_cast<int32_t>(std::clamp<int64_t>(a + b, INT32_MIN, INT32_MAX));
    };
    return {m_screenLeft, m_screenTop, sum(m_screenLeft, m_width), sum(m_screenTop, m_height)};
}

void TextArea::clearPage() {
    dropLinks();
    m_pageText.clear();
    m_placed.clear();
    if (!m_picture.empty()) {
        ScreenLock lock(m_host);
        m_picture.fill(0);
        m_picture.mask().fill(0);
        m_host.invalidate({m_screenLeft, m_screenTop, m_screenLeft + m_picture.width(),
                           m_screenTop + m_picture.height()},
                          false);
    }
    m_x = 0;
    m_y = FirstLineY;
    m_lineHeight = 0;
    m_previous = 0;
    m_progressive = true;
    m_newPagePending = false;
}

void TextArea::newLine() {
    m_x = 0;
    if (m_lineHeight != 0)
        m_y += m_lineHeight + LineGap;
    m_lineHeight = 0;
    m_previous = 0;
}

void TextArea::resetPen() {
    m_x = 0;
    m_y = FirstLineY;
    m_lineHeight = 0;
    m_previous = 0;
    m_font.setColour(White);
}

AddResult TextArea::addText(std::string_view piece, Waiting waiting, std::string_view following) {
    // The piece may be this area's own page text, which a page end clears.
    ScanString text(piece);
    text.append(following);
    m_waiting = waiting;
    m_full = false;
    if (m_newPagePending)
        clearPage();
    m_piece = text.view().substr(0, piece.size());
    m_pageText.append(m_piece);
    m_resume = 0;
    struct PieceScope {
        TextArea& area;
        ~PieceScope() { area.m_piece = {}; }
    } scope{*this};

    Source source{text.view(), true, piece.size()};
    layoutText(source);
    if (m_unpresented && waiting == Waiting::ForPlayer)
        m_host.presentDirect();
    m_unpresented = false;
    return m_full ? AddResult::Full : AddResult::Done;
}

TextArea::Step TextArea::layoutText(Source& source) {
    const std::string_view text = source.laidOut();
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (isLineBreak(c)) {
            if (i + 1 < text.size() && isLineBreak(text[i + 1])) {
                i += 2;
                resumeAt(source, i);
                pageEnd(WaitKind::Page);
            } else {
                ++i;
                newLine();
            }
            continue;
        }
        if (source.markup && c == '<') {
            const size_t end = tagEnd(text, i);
            const std::string_view tag = text.substr(i, end - i);
            i = end;
            resumeAt(source, i);
            if (applyTag(tag) == Step::Stop)
                return Step::Stop;
            continue;
        }
        if (source.markup && c == '{') {
            const size_t close = text.find('}', i + 1);
            if (close != npos) {
                resumeAt(source, i);
                const ScanString value = m_host.variableValue(text.substr(i + 1, close - i - 1));
                Source valueSource{value.view(), false};
                if (layoutText(valueSource) == Step::Stop)
                    return Step::Stop;
                i = close + 1;
                continue;
            }
        }
        resumeAt(source, i);
        const size_t length = platform::charLength(text, i);
        if (layoutChar(source, i, length) == Step::Stop)
            return Step::Stop;
        i += length;
    }
    return Step::Go;
}

void TextArea::resumeAt(const Source& source, size_t at) {
    // Only the piece itself knows where the text after a page clear starts; inside a
    // variable the page starts again at the variable.
    if (source.markup)
        m_resume = at;
}

bool TextArea::lastLine(int32_t h) const { return m_y + h >= m_height - m_lineHeight - LineGap; }

int32_t TextArea::widthOf(std::string_view character) const {
    return measure(m_font.mainFont(), character).cx;
}

bool TextArea::breakBefore(const Source& source, size_t at, uint32_t code, int32_t w,
                           bool last) const {
    // A character that may not begin a line stays on it, past the edge if need be.
    if (m_noStart.contains(code))
        return false;
    const int32_t W = m_width;

    // No-end: the run of such characters and the one after it move together.
    if (m_noEnd.contains(code)) {
        int32_t width = w;
        size_t p = source.characterAt(source.after(at));
        while (p != npos && m_noEnd.contains(source.code(p))) {
            width += widthOf(source.character(p));
            p = source.characterAt(source.after(p));
        }
        if (p != npos)
            width += widthOf(source.character(p));
        if (m_x + width >= W)
            return true;
    }

    // Words after a space move whole.
    if (m_previous == ' ') {
        int32_t width = 0;
        for (size_t p = at; p != npos && source.text[p] != ' ';
             p = source.characterAt(source.after(p)))
            width += widthOf(source.character(p));
        if (m_x + width >= (last ? W - LastLineReserve : W))
            return true;
    }

    // No-start followers ride along, and may take 8 pixels past the edge.
    int32_t width = w;
    bool followers = false;
    for (size_t p = source.characterAt(source.after(at)); p != npos && m_noStart.contains(source.code(p));
         p = source.characterAt(source.after(p))) {
        width += widthOf(source.character(p));
        followers = true;
    }
    return m_x + width >= (followers ? W + 8 : W);
}

void TextArea::keepSpanTogether(const Source& source, size_t at, int32_t h) {
    // The base of a ruby or link up to the next tag stays on one line when it can.
    int32_t width = 0;
    for (size_t p = at; p < source.end && source.text[p] != '<' && !isLineBreak(source.text[p]);
         p = source.after(p))
        width += widthOf(source.character(p));
    if (m_x == 0 || m_x + width < m_width)
        return;
    if (lastLine(h))
        overflow();
    else
        newLine();
}

TextArea::Step TextArea::layoutChar(Source& source, size_t at, size_t length) {
    const std::string_view character = source.text.substr(at, length);
    const uint32_t code = source.code(at);
    m_font.select();
    const platform::Font* font = m_font.mainFont();
    const platform::Extent extent = measure(font, character);
    const int32_t w = extent.cx;
    const int32_t h = extent.cy;

    const bool spanStart = m_spanStart;
    m_spanStart = false;
    if (spanStart) {
        keepSpanTogether(source, at, h);
        if (m_full)
            return Step::Stop;
    }

    // A box of no size (no layout) shows nothing: it has no pages to fill and wait at.
    if (m_picture.empty())
        return place(code, w, h, nullptr);

    // At the start of a line a break gains nothing: the character goes here.
    const bool last = lastLine(h);
    const bool brk = m_x > 0 && breakBefore(source, at, code, w, last);
    if (brk && !last) {
        newLine();
    } else if (m_x > 0 && last &&
               (brk || (!m_noStart.contains(code) && m_x + w >= m_width - LastLineReserve))) {
        if (!overflow())
            return Step::Stop;
    }
    if (m_y + h >= m_height && !m_placed.empty()) {
        if (!overflow())
            return Step::Stop;
    }

    if (spanStart) {
        // The span starts where its first character lands.
        if (m_ruby.active) {
            m_ruby.x = m_x;
            m_ruby.y = m_y;
        }
        if (m_link.active) {
            m_link.x = m_x;
            m_link.y = m_y;
        }
    }

    return place(code, w, h, font);
}

TextArea::Step TextArea::place(uint32_t code, int32_t w, int32_t h, const platform::Font* font) {
    const uint16_t speed = playerSettings().MessageSpeed;
    const bool progressive = m_progressive && m_waiting == Waiting::ForPlayer && speed > 0 &&
                             !m_picture.empty() && !m_host.skipping();
    if (font)
        drawPair(*font, m_x, m_y, code, progressive);
    m_placed.push_back({code, m_x, m_y, w, h});
    if (progressive && m_host.pauseText((speed - 1) * 10))
        m_progressive = false;

    m_x += w;
    m_lineHeight = std::max(m_lineHeight, h);
    if (m_ruby.active)
        m_ruby.width += w;
    if (m_link.active)
        m_link.width += w;
    m_previous = code;
    return Step::Go;
}

void TextArea::drawPair(const platform::Font& font, int32_t x, int32_t y, uint32_t code,
                        bool present) {
    const Antialias aa = playerSettings().Antialiasing ? Antialias::On : Antialias::Off;
    platform::Rect dirty;
    {
        ScreenLock lock(m_host);
        const DrawnChar shadow = drawChar(m_picture, font, x + 2, y + 2, code, ShadowColour, aa);
        const DrawnChar shown = drawChar(m_picture, font, x, y, code, m_font.colour(), aa);
        dirty = shadow.dirty.united(shown.dirty);
        if (!dirty.empty())
            m_host.invalidate({dirty.left + m_screenLeft, dirty.top + m_screenTop,
                               dirty.right + m_screenLeft, dirty.bottom + m_screenTop},
                              false);
    }
    // Presenting hands pixels to the window: never with the Screen's lock held here.
    if (present)
        m_host.presentDirect();
    else if (!dirty.empty())
        m_unpresented = true;
}

bool TextArea::overflow() {
    if (m_waiting == Waiting::No) {
        m_full = true;
        return false;
    }
    pageEnd(WaitKind::Page);
    return true;
}

void TextArea::pageEnd(WaitKind kind) {
    if (m_waiting == Waiting::No) {
        newLine();
        return;
    }
    if (m_waiting == Waiting::ForPlayer) {
        // A saved game taken during the wait knows the page is over.
        m_newPagePending = true;
        if (m_unpresented) {
            m_host.presentDirect();
            m_unpresented = false;
        }
        waitForPlayer(kind, -1);
    }
    clearPage();
    if (!m_piece.empty())
        m_pageText = m_piece.substr(std::min(m_resume, m_piece.size()));
    m_host.presentDirect();
}

int32_t TextArea::waitForPlayer(WaitKind kind, int32_t limitMs) {
    return m_wait ? m_wait(kind, limitMs) : m_host.clickWait(limitMs);
}

TextArea::Step TextArea::applyTag(std::string_view tagText) {
    const script::TagInfo* info = script::lookupTextTag(tagName(tagText));
    if (!info)
        return Step::Go;
    auto attribute = [&](std::string_view name) { return m_host.attribute(tagText, name, {}); };
    switch (info->code) {
    case script::tag::K:
        if (m_waiting == Waiting::ForPlayer) {
            const ScanString time = attribute("time");
            if (m_unpresented) {
                m_host.presentDirect();
                m_unpresented = false;
            }
            waitForPlayer(WaitKind::Key, time.empty() ? -1 : time.toNumber());
            m_progressive = true;
        }
        break;
    case script::tag::Font: {
        const ScanString face = attribute("face");
        const ScanString size = attribute("size");
        int32_t points = size.empty() ? -1 : size.toNumber();
        if (points <= 0)
            points = -1; // no font has a size of nothing
        m_font.setFont(face.empty() ? std::nullopt : std::optional<std::string_view>(face.view()),
                       points);
        if (const auto colour = colourFromText(attribute("color")))
            m_font.setColour(*colour);
        break;
    }
    case script::tag::FontEnd:
        m_font.endFont();
        break;
    case script::tag::Bold:
    case script::tag::BoldEnd:
        m_font.setBold(info->code == script::tag::Bold);
        break;
    case script::tag::Italic:
    case script::tag::ItalicEnd:
        m_font.setItalic(info->code == script::tag::Italic);
        break;
    case script::tag::Ruby: {
        ScanString ruby = attribute("text");
        if (ruby.empty())
            ruby = attribute("alt");
        m_ruby = PendingSpan{true, ruby, m_x, m_y, 0};
        m_spanStart = true;
        break;
    }
    case script::tag::RubyEnd:
        if (m_ruby.active) {
            m_ruby.active = false;
            drawRuby();
        }
        break;
    case script::tag::Term:
        if (playerSettings().terminologyExplanation) {
            m_link = PendingSpan{true, attribute("href"), m_x, m_y, 0};
            m_spanStart = true;
        }
        break;
    case script::tag::TermEnd:
        endLink();
        break;
    case script::tag::Page:
        pageEnd(WaitKind::Page);
        break;
    default:
        break;
    }
    return m_full ? Step::Stop : Step::Go;
}

void TextArea::drawRuby() {
    m_font.select();
    const platform::Font* ruby = m_font.rubyFont();
    const std::string_view text = m_ruby.text.view();
    if (!ruby || text.empty())
        return;
    int32_t n = 0;
    for (size_t i = 0; i < text.size(); i += platform::charLength(text, i))
        ++n;
    const int32_t W = ruby->extent(text).cx;
    const int32_t B = m_ruby.width;
    int32_t step;
    int32_t x;
    if (B < W) {
        step = W / n;
        x = m_ruby.x - (W - B) / 2;
    } else {
        step = B / n;
        x = m_ruby.x + (B / n - W / n) / 2;
    }
    x = std::max(x, 0);
    int32_t y = m_ruby.y - RubyHeight;
    const bool present = m_progressive && m_waiting == Waiting::ForPlayer &&
                         playerSettings().MessageSpeed > 0 && !m_host.skipping();
    for (size_t i = 0; i < text.size();) {
        const size_t length = platform::charLength(text, i);
        const std::string_view character = text.substr(i, length);
        if (x + ruby->extent(character).cx > m_width) {
            // Past the edge: on over the base's next line.
            x = 0;
            y += m_lineHeight + LineGap;
        }
        drawPair(*ruby, x, y, platform::charCode(text, i, platform::ansiCodePage()), present);
        x += step;
        i += length;
    }
}

void TextArea::endLink() {
    if (!m_link.active)
        return;
    m_link.active = false;
    if (m_links.size() >= MaxTermLinks)
        return;
    // A link that wrapped covers its part on the line the pen is on.
    const bool sameLine = m_link.y == m_y;
    const int32_t left = sameLine ? m_link.x : 0;
    if (m_x <= left)
        return;
    const platform::Rect span{left, m_y, m_x, m_y + m_lineHeight + 14};
    m_links.push_back({m_link.text, span});
    // The link takes the colour the player has set now.
    m_linkEnvironment->termColour = playerSettings().terminologyColour;
    m_linkItems.push_back(std::make_unique<TermLink>(*m_linkEnvironment, m_picture, m_screenLeft,
                                                     m_screenTop, m_link.text.view(), span));
    if (m_linksShown) {
        m_linkItems.back()->show(); // its words turn to the terminology colour
        m_unpresented = true;
    }
}

} // namespace text
