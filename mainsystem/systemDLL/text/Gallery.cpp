/*
 * Runs two full-screen screens over the game: a paged thumbnail gallery and a screen with a
 * completion percentage. Free functions turn the list text into entries, the entries into page
 * positions, and a picture's size into a scroll plan; a session object then builds buttons from
 * the positions and loops on the selection wait. Both screens borrow game state through a guard
 * that gives it back on return or unwinding. Apart from an exception, the one way out is to pick a
 * choice whose target is a jump, and that jump runs after the strip layers are gone.
 */
#include "text/Gallery.h"

#include "base/Report.h"
#include "frame/Debugging.h"
#include "frame/OCGame.h"
#include "frame/Settings.h"
#include "graphics/GraphicsState.h"
#include "graphics/PixelOps.h"
#include "graphics/Scene.h"
#include "graphics/StepPacing.h"
#include "graphics/Transition.h"
#include "platform/CodePage.h"
#include "resource/ResourceStream.h"
#include "resource/image/PictureLoader.h"
#include "runtime/ClickWait.h"
#include "runtime/Interpreter.h"
#include "runtime/RuntimeSeams.h"
#include "runtime/RuntimeState.h"
#include "text/ChoiceItems.h"
#include "text/TextState.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace text {

namespace {

constexpr int32_t CompletionX = 578;
constexpr int32_t CompletionY = 564;
constexpr int32_t PageNumberX = 613;
constexpr int32_t PageNumberY = 66;
// Has to be the screen id that FullPictureRecord is shown under: scrolling moves this layer
// directly, beside the record's own x and y.
constexpr int32_t FullPictureLayer = 9;
constexpr int32_t CompletionDigits = 3;
// The fade that opens the gallery (tenths of a second), and the halves of its page changes
// and full pictures: levels 0 to 256 in steps of 2, 4 ms a step.
constexpr std::string_view OpenFadeTime = "8";
// One half is 256 / 2 = 128 steps of 4 ms, about half a second, so a page change fades for about a
// second in all.
constexpr int32_t HalfFadeTop = 256;
constexpr int32_t HalfFadeIncrement = 2;
constexpr uint32_t HalfFadeStepMs = 4;

// The list is split at LF, so a CR LF line still carries its CR here; left in place it would
// become part of a name that has no comma after it.
std::string_view trimmedLine(std::string_view line) {
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

ScanString placeholderName() { return ScanString(platform::fromUtf8("サムネール未表示")); }

} // namespace

// ---- the list and its pages

std::vector<GalleryEntry> readGalleryList(std::string_view text) {
    // Keyed by the folded name, folded once per line: a list may be long.
    std::map<std::string, GalleryEntry> byName;
    // A last line without LF is read too: find gives npos, substr then takes the rest, and text
    // becomes empty, which ends the loop.
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = trimmedLine(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        // Without a comma this is npos, and the substr below takes the whole line as the name.
        const size_t comma = line.find(',');
        const std::string_view name = line.substr(0, comma);
        if (name.empty())
            continue;
        int32_t scroll = 0;
        if (comma != std::string_view::npos) {
            const std::string_view rest = line.substr(comma + 1);
            // Cut at the next comma so that further fields stay out of the number: "ev01,3,x"
            // gives the name ev01 and the code 3.
            scroll = textrules::numberFromText(rest.substr(0, rest.find(',')));
        }
        // try_emplace leaves an existing key alone, which makes the first line win: "EV01,1"
        // followed by "ev01,2" keeps EV01 with code 1. The map's key order is also the order of
        // the result.
        byName.try_emplace(textrules::foldCase(name), GalleryEntry{ScanString(name), scroll});
    }
    std::vector<GalleryEntry> entries;
    entries.reserve(byName.size());
    for (auto& [name, entry] : byName)
        entries.push_back(std::move(entry));
    return entries;
}

// The result has exactly as many positions as entries in both modes, so the page count does not
// depend on how much has been seen.
std::vector<GalleryEntry> shownList(const std::vector<GalleryEntry>& entries,
                                    const std::vector<ScanString>& seen, bool showAll) {
    std::vector<GalleryEntry> shown;
    shown.reserve(entries.size());
    if (showAll) {
        shown = entries;
        return shown;
    }
    // The map points into entries, which stays unchanged for the whole call. Names are folded on
    // both sides, so a seen name matches whatever its case.
    std::map<std::string, const GalleryEntry*> byName;
    for (const GalleryEntry& e : entries)
        byName.emplace(textrules::foldCase(e.name.view()), &e);
    for (const ScanString& name : seen) {
        const auto it = byName.find(textrules::foldCase(name.view()));
        if (it == byName.end())
            continue;
        shown.push_back(*it->second);
        byName.erase(it); // a name the seen set holds twice shows once
    }
    // This can only lengthen the list, because each match above used up one key of the map. With 5
    // entries and 2 of them seen, positions 0 and 1 hold pictures and 2 to 4 get empty names.
    shown.resize(entries.size());
    return shown;
}

// An empty name marks a placeholder; readGalleryList drops lines without a name, so no real entry
// is missed by this test.
int32_t shownPictures(const std::vector<GalleryEntry>& shown) {
    return static_cast<int32_t>(
        std::count_if(shown.begin(), shown.end(), [](const GalleryEntry& e) { return !e.name.empty(); }));
}

// The product is taken in 64 bits so that it cannot overflow. The division cuts off: 2 of 3 gives
// 66, and 100 is not reached until shown equals total.
int32_t completionPercent(int32_t shown, int32_t total) {
    if (total <= 0)
        return 0;
    return static_cast<int32_t>(static_cast<int64_t>(shown) * 100 / total);
}

// Slots run left to right, then down: slot 7 is column 2, row 1, so x = 130 + 220 = 350 and y = 90
// + 85 = 175.
GalleryPlace thumbnailPlace(int32_t slot) { return {130 + (slot % 5) * 110, 90 + (slot / 5) * 85}; }

// Page 0 is the last page for 20 positions but not for 21. An empty list has page 0 as its last
// page, so it offers no next button.
bool lastGalleryPage(int32_t page, int32_t positions) {
    return static_cast<int64_t>(page + 1) * GalleryPageSize >= positions;
}

// The layer moves, not the view, so the offsets are zero or negative. Codes 1 and 2 show the
// picture from its left edge to its right and back the other way; 3 and 4 do the same from top to
// bottom and from bottom to top. A picture 1000 wide on a screen of 800 with code 1 goes from x 0
// to x -200 in 200 steps.
ScrollPlan scrollPlan(int32_t code, int32_t w, int32_t h, int32_t screenW, int32_t screenH) {
    ScrollPlan p;
    const int32_t wider = w - screenW;
    const int32_t taller = h - screenH;
    switch (code) {
    case 1:
        if (wider > 0) {
            p.targetX = -wider;
            p.steps = wider;
        }
        break;
    case 2:
        if (wider > 0) {
            p.startX = -wider;
            p.steps = wider;
        }
        break;
    case 3:
        if (taller > 0) {
            p.targetY = -taller;
            p.steps = taller;
        }
        break;
    case 4:
        if (taller > 0) {
            p.startY = -taller;
            p.steps = taller;
        }
        break;
    default:
        break;
    }
    // Ten pixels take a tenth of a second, so 200 steps take 20 tenths. Fewer than ten steps give
    // 0 tenths, and with that a step time of 0 in scroll.
    p.timeTenths = p.steps / 10;
    return p;
}

// Filled from the right by taking the lowest digit each turn: 7 gives -1, -1, 7 and 100 gives 1,
// 0, 0. The loop tests at its end so that 0 still yields one digit.
std::vector<int32_t> completionDigits(int32_t percent) {
    percent = std::clamp(percent, 0, 999);
    std::vector<int32_t> digits(CompletionDigits, -1);
    int32_t slot = CompletionDigits - 1;
    do {
        digits[static_cast<size_t>(slot--)] = percent % 10;
        percent /= 10;
    } while (percent > 0 && slot >= 0);
    return digits;
}

namespace {

// A thumbnail whose picture is missing is a black one that can still be picked.
class GalleryThumbnail : public ThumbnailButton {
public:
    // The base constructor has already tried the file; a strip that is not empty means it loaded,
    // and nothing more is done. Otherwise a black strip of the standard size stands in, and
    // stripBuilt is called after the fill, once the pixels are final.
    GalleryThumbnail(ChoiceEnvironment& env, std::string_view file, int32_t x, int32_t y)
        : ThumbnailButton(env, file, x, y) {
        if (!m_strip.empty() || !m_strip.create(Width, Height, 24))
            return;
        m_strip.fill(0);
        stripBuilt(1);
    }
};

// The completion strip: the digits of the percentage right-aligned in three digit-widths
// (the width of the first digit picture that loads), transparent where a digit is missing.
// False, with the strip empty, when no digit picture loads.
bool buildCompletionStrip(int32_t percent, graphics::MaskedPicture& strip) {
    // Works in two passes: every digit is loaded first, because the strip can be created only when
    // the cell width and the greatest height are known.
    strip.release();
    std::vector<int32_t> digits = completionDigits(percent);
    std::vector<std::unique_ptr<graphics::MaskedPicture>> pictures(digits.size());
    int32_t width = 0;
    int32_t height = 0;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (digits[i] < 0)
            continue;
        auto p = std::make_unique<graphics::MaskedPicture>();
        const ScanString name = ScanString::format("cg\\mode\\na_0%d.*", digits[i]);
        // A digit that does not load stays null in pictures, and its cell keeps the mask value 0
        // set below.
        if (!resource::image::loadPicture(false, *p, name.view(), false) || p->empty())
            continue;
        if (width == 0)
            width = p->width();
        height = std::max(height, p->height());
        pictures[i] = std::move(p);
    }
    // Releasing on failure matters when the strip was created but its mask was not: the caller
    // must never get a strip without coverage.
    if (width == 0 || !strip.create(width * CompletionDigits, height, 24) ||
        !strip.mask().create(width * CompletionDigits, height, 8)) {
        strip.release();
        return false;
    }
    strip.fill(0);
    strip.mask().fill(0);
    for (size_t i = 0; i < pictures.size(); ++i) {
        if (!pictures[i])
            continue;
        const graphics::MaskedPicture& d = *pictures[i];
        // Each slot has its own cell, empty ones included, which keeps the number right-aligned:
        // with cells 20 wide, a lone 7 is drawn at x 40.
        const int32_t x = static_cast<int32_t>(i) * width;
        // A digit wider than the first one is cut to the cell, or it would run into its neighbour.
        const int32_t w = std::min(d.width(), width);
        graphics::blit(d, strip, x, 0, 0, 0, w, d.height(), 255);
        // The digit's own coverage where it has one, else all of it.
        if (const graphics::Picture* mask = graphics::usableMask(d))
            graphics::blit(*mask, strip.mask(), x, 0, 0, 0, w, d.height(), 255);
        else
            strip.mask().fill({x, 0, x + w, d.height()}, 255);
    }
    return true;
}

// What the gallery and the completion screen change in the game, given back however they
// end (also when a load or a quit unwinds through them): the menu-mask bits, the paused
// presentation, the Screen's activity, the selection object.
class Borrowed {
public:
    // fetch_or hands back the mask as it was before, and of that just the gallery's own bits are
    // remembered. The Screen's activity is likewise read before it is changed.
    Borrowed(OCGame& game, bool inactive) : m_game(game), m_screen(graphics::graphicsState(game).screen) {
        m_mask = m_game.menuMask.fetch_or(GalleryMenuMask) & GalleryMenuMask;
        callHook(m_game.hooks.graphics.pausePresentation);
        m_wasActive = m_screen.active();
        if (inactive)
            m_screen.setActive(false);
    }
    // An exception leaving a destructor during unwinding would end the program, so a failing
    // closeSelection is swallowed and the rest is still given back.
    ~Borrowed() {
        try {
            runtime::closeSelection(m_game);
        } catch (...) {
        }
        m_screen.setActive(m_wasActive);
        callHook(m_game.hooks.graphics.resumePresentation);
        // Just the gallery's bits are put back, and the others keep their present value. If 0x22
        // was set on entry, m_mask is 0x22 and only 0x80 is cleared here.
        m_game.menuMask = (m_game.menuMask & ~GalleryMenuMask) | m_mask;
    }
    Borrowed(const Borrowed&) = delete;
    Borrowed& operator=(const Borrowed&) = delete;

private:
    OCGame& m_game;
    graphics::Screen& m_screen;
    uint32_t m_mask = 0;
    bool m_wasActive = true;
};

// A button whose picture loaded nothing has nothing to hit and is not offered.
bool pickable(const ChoiceItem& item) {
    return item.visible && item.enabled && !item.discard && !item.rect.empty();
}

// The pending choices the script prepared, shown or hidden.
void showPendingChoices(ChoiceMenu& menu, bool show) {
    // itemAt may give null and an item may be marked for discarding; both are passed over. The
    // count is also capped at MaxChoices.
    for (int32_t k = 0; k < std::min(menu.pendingCount(), MaxChoices); ++k) {
        ChoiceItem* item = menu.itemAt(k);
        if (!item || item->discard)
            continue;
        if (show)
            item->show();
        else
            item->hide();
    }
}

// One visit to the gallery. The selection is given raw pointers to the items owned here, so
// waitForJump closes it before a pick can rebuild the page and destroy them.
class GallerySession {
public:
    GallerySession(OCGame& game, const runtime::GalleryRequest& request)
        : m_game(game), m_text(textState(game)), m_graphics(graphics::graphicsState(game)),
          m_screen(m_graphics.screen), m_env(m_text.host), m_request(request) {
        // m_env is the session's own copy, so this setting does not reach the environment kept in
        // the text state.
        m_env.picturesFromGameFolder = true;
    }
    // The layers were added with the addresses of m_completion and m_pageNumber. They are removed
    // in the body, while those members still exist; the members are destroyed after it.
    ~GallerySession() {
        try {
            releaseItems();
            m_screen.removeLayer(CompletionLayer);
            m_screen.removeLayer(PageNumberLayer);
            emptyFullPicture();
            m_text.menu.close();
        } catch (...) {
            // Already leaving through an exception.
        }
    }
    GallerySession(const GallerySession&) = delete;
    GallerySession& operator=(const GallerySession&) = delete;

    // The order matters: makePageButtons and buildPage come before showPageButtons, which uses
    // both buttons and the current page. Everything is in place before the transition, so one fade
    // brings up the whole screen.
    void run() {
        readList();
        makePageButtons();
        buildPage(0);
        showPageButtons();
        showPendingChoices(m_text.menu, true);
        showCompletionStrip();
        showPageNumber();
        graphics::transition(m_game, "fade", OpenFadeTime, "");
        reportPage();

        const ScanString target = waitForJump();
        m_screen.removeLayer(PageNumberLayer);
        m_screen.removeLayer(CompletionLayer);
        if (!target.empty())
            runtime::jump(m_game, target.view());
    }

private:
    // The thumbnail together with its line's scroll code, so that a pick can hand both to
    // showPicture. Placeholders keep code 0.
    struct PageItem {
        std::unique_ptr<ChoiceItem> item;
        int32_t scroll = 0;
    };

    void readList() {
        std::vector<GalleryEntry> entries;
        resource::ResourceStream stream;
        // The two parts are joined with nothing between them, so a separator has to be part of one
        // of them.
        const ScanString file = ScanString::format("%s%s", m_game.dataFolder.c_str(), m_request.list.c_str());
        // With no list name, or a file that does not open, entries stays empty: the gallery then
        // opens with no thumbnails, 0 percent and both page buttons hidden, and the script's
        // choices still lead out.
        if (!m_request.list.empty() && stream.open(file.view(), resource::OpenRead))
            entries = readGalleryList(stream.readAllAsText().view());
        m_total = static_cast<int32_t>(entries.size());
        m_shown = shownList(entries, m_graphics.scene.seen.names(), frame::debugSwitchOn(m_game));
        m_pictures = shownPictures(m_shown);
    }

    // Both buttons are made once and live for the whole visit; page changes just show or hide
    // them. The attached values let the selection tell them from thumbnails and from the script's
    // choices.
    void makePageButtons() {
        m_next = std::make_unique<PictureButton>(m_env, m_request.nextFile.view(), m_request.nextX, m_request.nextY);
        m_next->targetKind = NextPage;
        m_next->href = m_request.nextFile;
        m_next->attach(&m_game.selection, NextPageValue, NextPageValue);
        m_back = std::make_unique<PictureButton>(m_env, m_request.backFile.view(), m_request.backX, m_request.backY);
        m_back->targetKind = PreviousPage;
        m_back->href = m_request.backFile;
        m_back->attach(&m_game.selection, PreviousPageValue, PreviousPageValue);
    }

    bool lastPage() const { return lastGalleryPage(m_page, static_cast<int32_t>(m_shown.size())); }

    void showPageButtons() {
        if (lastPage())
            m_next->hide();
        else
            m_next->show();
        if (m_page == 0)
            m_back->hide();
        else
            m_back->show();
    }

    // Appends to m_items, so the list has to be empty beforehand; changePage releases the old
    // thumbnails first. Page 2 of 45 positions starts at 40 and fills slots 0 to 4.
    void buildPage(int32_t page) {
        m_page = page;
        const size_t first = static_cast<size_t>(page) * GalleryPageSize;
        const ScanString placeholder = placeholderName();
        for (size_t k = first; k < m_shown.size() && k < first + GalleryPageSize; ++k) {
            const auto slot = static_cast<int32_t>(k - first);
            const GalleryPlace at = thumbnailPlace(slot);
            const GalleryEntry& entry = m_shown[k];
            PageItem p;
            if (entry.name.empty()) {
                const ScanString file =
                    ScanString::format("data\\%s.*;data\\%s.*", placeholder.c_str(), placeholder.c_str());
                p.item = std::make_unique<ThumbnailButton>(m_env, file.view(), at.x, at.y);
                // Disabled, so pickable turns it down: a position not yet seen is drawn but cannot
                // be chosen.
                p.item->disable();
            } else {
                // The entry's own thumbnail is named first and the placeholder after it. Unlike a
                // placeholder position, this one stays enabled and keeps its name in href for
                // showPicture.
                const ScanString file =
                    ScanString::format("cg\\mode\\%s.*;data\\%s.*", entry.name.c_str(), placeholder.c_str());
                p.item = std::make_unique<GalleryThumbnail>(m_env, file.view(), at.x, at.y);
                p.item->href = entry.name;
                p.scroll = entry.scroll;
            }
            p.item->targetKind = ThumbnailPick;
            // Values are counted per page, not over the list: slot 0 to 19 becomes 10 to 29 on
            // each page, just below NextPageValue.
            p.item->attach(&m_game.selection, FirstThumbnailValue + slot, slot);
            p.item->show();
            m_items.push_back(std::move(p));
        }
    }

    void releaseThumbnails() {
        for (PageItem& p : m_items)
            p.item->release();
        m_items.clear();
    }

    void releaseItems() {
        releaseThumbnails();
        if (m_next)
            m_next->release();
        if (m_back)
            m_back->release();
    }

    void showCompletionStrip() {
        if (!buildCompletionStrip(completionPercent(m_pictures, m_total), m_completion))
            return;
        // Added hidden, moved, then shown, so that the strip is not visible before it is in its
        // place.
        m_screen.addLayer(CompletionLayer, &m_completion, graphics::ColourKey::none(), 1, graphics::Visible::No);
        m_screen.moveLayer(CompletionLayer, CompletionX, CompletionY);
        m_screen.showLayer(CompletionLayer);
    }

    void showPageNumber() {
        // The layer refers to m_pageNumber, so it goes before the picture is released and loaded
        // anew. If the new picture does not load, the page simply has no number layer.
        m_screen.removeLayer(PageNumberLayer);
        m_pageNumber.release();
        const ScanString name = ScanString::format("cg\\mode\\CG_number%02d.*", m_page + 1);
        if (!resource::image::loadPicture(false, m_pageNumber, name.view(), false) || m_pageNumber.empty())
            return;
        m_screen.addLayer(PageNumberLayer, &m_pageNumber, graphics::ColourKey::none(), 1, graphics::Visible::No);
        m_screen.moveLayer(PageNumberLayer, PageNumberX, PageNumberY);
        m_screen.showLayer(PageNumberLayer);
    }

    void reportPage() {
        report::emit("gallery", {std::to_string(m_page + 1), std::to_string(m_pictures), std::to_string(m_total)});
    }

    // Paired with fadeIn: both are given m_held, and whatever changes on the screen is done
    // between the two calls.
    void fadeOut() {
        graphics::transitionOut(m_game, "fade", HalfFadeTop, HalfFadeIncrement, HalfFadeStepMs, m_held);
    }
    void fadeIn() {
        graphics::transitionIn(m_game, "fade", HalfFadeTop, HalfFadeIncrement, HalfFadeStepMs, m_held, "");
    }

    // The selection wait over the gallery's items and the script's choices until one of
    // those choices is picked; answers its target.
    ScanString waitForJump() {
        // The selection is built again on every turn, because a page change replaces the
        // thumbnails and changes which page buttons are on offer.
        for (;;) {
            runtime::closeSelection(m_game);
            m_text.menu.registerButtons(m_game.selection);
            for (ChoiceItem* item : {static_cast<ChoiceItem*>(m_back.get()), static_cast<ChoiceItem*>(m_next.get())})
                if (pickable(*item))
                    m_game.selection.buttons.push_back(item);
            for (PageItem& p : m_items)
                if (pickable(*p.item))
                    m_game.selection.buttons.push_back(p.item.get());
            runtime::prepareSelection(m_game);
            // Cancelled after prepareSelection, so that a timer started there or earlier does not
            // limit the wait.
            m_game.selection.timer.cancel();
            // Drops input that came in before the wait, during a fade for example, so that it does
            // not count as a pick on the new page.
            m_game.clearInput();
            const int32_t result = m_game.selectionWait(false, false, true, "gallery");
            SelectionButton* chosen = m_game.selection.chosen;
            runtime::closeSelection(m_game);
            // A wait that ends without a pick starts over; cancelling therefore does not leave the
            // gallery.
            if (!chosen || result <= 0)
                continue;
            if (chosen == m_next.get()) {
                changePage(m_page + 1);
                continue;
            }
            if (chosen == m_back.get()) {
                changePage(m_page - 1);
                continue;
            }
            // p points into m_items and its href is passed by reference. That holds because
            // showPicture hides the thumbnails but does not rebuild them.
            if (const PageItem* p = pageItemOf(chosen)) {
                showPicture(p->item->href, p->scroll);
                continue;
            }
            // What remains is one of the script's choices. A target of another kind than a jump is
            // ignored and the loop waits again.
            const runtime::PickTarget t = m_text.menu.targetOf(*chosen);
            if (t.kind == JumpTarget)
                return t.href;
        }
    }

    const PageItem* pageItemOf(const SelectionButton* button) const {
        for (const PageItem& p : m_items)
            if (p.item.get() == button)
                return &p;
        return nullptr;
    }

    void changePage(int32_t page) {
        // Rounded up: 45 positions give (45 + 19) / 20 = 3 pages. An empty list counts as one
        // page, which keeps the clamp's upper bound from falling below 0.
        const int32_t pages = std::max<int32_t>(1, (static_cast<int32_t>(m_shown.size()) + GalleryPageSize - 1) /
                                                       GalleryPageSize);
        page = std::clamp(page, 0, pages - 1);
        fadeOut();
        releaseThumbnails();
        buildPage(page);
        showPageButtons();
        showPageNumber();
        showPendingChoices(m_text.menu, true);
        fadeIn();
        reportPage();
    }

    void setItemsVisible(bool show) {
        for (PageItem& p : m_items)
            show ? p.item->show() : p.item->hide();
        // On showing, the page decides which button comes back; showing both would offer a next
        // button on the last page.
        if (show) {
            showPageButtons();
        } else {
            m_next->hide();
            m_back->hide();
        }
        showPendingChoices(m_text.menu, show);
    }

    void showPicture(const ScanString& name, int32_t code) {
        fadeOut();
        setItemsVisible(false);
        graphics::PictureRecord& record = m_graphics.scene.staged.layers[FullPictureRecord];
        record.clearStaged();
        record.name = name;
        // The picture's size is known only once the scene has been applied, so the scroll plan is
        // worked out after this call and the layer is moved to its start before the fade in.
        graphics::applyScene(m_game);
        const ScrollPlan plan = scrollPlan(code, record.picture.width(), record.picture.height(),
                                           m_game.screenWidth, m_game.screenHeight);
        record.x = plan.startX;
        record.y = plan.startY;
        m_screen.moveLayer(FullPictureLayer, plan.startX, plan.startY);
        m_screen.hideLayer(CompletionLayer);
        m_screen.hideLayer(PageNumberLayer);
        fadeIn();
        if (plan.steps > 0)
            scroll(plan);
        runtime::clickWait(m_game);
        // The way back mirrors the way in: the thumbnails return and the picture is emptied
        // between the two fades, so neither change is seen as a jump.
        fadeOut();
        setItemsVisible(true);
        emptyFullPicture();
        m_screen.showLayer(PageNumberLayer);
        m_screen.showLayer(CompletionLayer);
        fadeIn();
    }

    // Layer 9 from the plan's start to its target one pixel a step, the steps paced over
    // the plan's time; a click ends the scroll at the target.
    void scroll(const ScrollPlan& plan) {
        // Needs plan.steps above 0, as it divides by it; showPicture checks that. The last step is
        // kept out of levels and given as finalLevel, the level a click goes to.
        graphics::StepRun run;
        run.kind = 0;
        for (int32_t level = 1; level < plan.steps; ++level)
            run.levels.push_back(level);
        run.finalLevel = plan.steps;
        // Tenths to milliseconds, shared among the steps: 20 tenths over 200 steps is 20 * 100 /
        // 200 = 10 ms a step.
        run.stepMs = static_cast<uint32_t>(static_cast<int64_t>(plan.timeTenths) * 100 / plan.steps);
        // steps equals the distance, so start plus direction times steps lands on the target: 0 -
        // 1 * 200 = -200.
        const int32_t dx = plan.targetX > plan.startX ? 1 : plan.targetX < plan.startX ? -1 : 0;
        const int32_t dy = plan.targetY > plan.startY ? 1 : plan.targetY < plan.startY ? -1 : 0;
        graphics::StepPacer pacer(graphics::PacingEvents{m_game.quitEvent.event(), m_game.loadEvent.event(),
                                                         m_game.advanceEvent.event()},
                                  nullptr);
        graphics::PacingTally tally;
        graphics::PictureRecord& record = m_graphics.scene.staged.layers[FullPictureRecord];
        pacer.run(run, [&](int32_t level) {
            record.x = plan.startX + dx * level;
            record.y = plan.startY + dy * level;
            m_screen.moveLayer(FullPictureLayer, record.x, record.y);
            // The presentation is paused while the gallery is open, so each step presents the
            // screen itself.
            m_screen.present();
        }, tally);
        if (tally.advanced)
            m_game.clearInput(); // the click that ended the scroll does not also leave the picture
    }

    // Can be called more than once: showPicture calls it and the destructor does again. The id is
    // set to -1 so that the layer is not removed twice, and the layer goes before the picture it
    // shows.
    void emptyFullPicture() {
        graphics::PictureRecord& record = m_graphics.scene.staged.layers[FullPictureRecord];
        if (record.screenId >= 0)
            m_screen.removeLayer(record.screenId);
        record.screenId = -1;
        record.picture.release();
        record.clearStaged();
        record.dirty = false;
    }

    OCGame& m_game;
    TextState& m_text;
    graphics::GraphicsState& m_graphics;
    graphics::Screen& m_screen;
    // Declared before the items, which were constructed with a reference to it, so that it is
    // destroyed after them.
    ChoiceEnvironment m_env;
    // A reference to the caller's request, which has to outlive the session.
    const runtime::GalleryRequest& m_request;

    std::vector<GalleryEntry> m_shown;
    int32_t m_total = 0;
    int32_t m_pictures = 0;
    int32_t m_page = 0;
    graphics::MaskedPicture m_completion;
    graphics::MaskedPicture m_pageNumber;
    graphics::TransitionPicture m_held;
    std::unique_ptr<ChoiceItem> m_next;
    std::unique_ptr<ChoiceItem> m_back;
    std::vector<PageItem> m_items;
};

} // namespace

void openGallery(OCGame& game, const runtime::GalleryRequest& request) {
    // Declared before the session and so destroyed after it: the items and layers are gone before
    // the presentation resumes.
    Borrowed borrowed(game, true);
    GallerySession session(game, request);
    session.run();
}

void showCompletion(OCGame& game, int32_t count, int32_t total) {
    Borrowed borrowed(game, false);
    TextState& text = textState(game);
    graphics::Screen& screen = graphics::graphicsState(game).screen;
    graphics::MaskedPicture strip;
    // Declared after strip, so its destructor runs first and takes the layer off the screen while
    // the picture still exists, also when the wait throws.
    struct Leave {
        graphics::Screen& screen;
        ChoiceMenu& menu;
        ~Leave() {
            try {
                screen.removeLayer(CompletionLayer);
                menu.close();
            } catch (...) {
            }
        }
    } leave{screen, text.menu};
    if (buildCompletionStrip(completionPercent(count, total), strip)) {
        screen.addLayer(CompletionLayer, &strip, graphics::ColourKey::none(), 1, graphics::Visible::No);
        screen.moveLayer(CompletionLayer, CompletionX, CompletionY);
        screen.showLayer(CompletionLayer);
    }
    showPendingChoices(text.menu, true);
    graphics::transition(game, "fade", OpenFadeTime, "");
    ScanString target;
    // The same wait as in the gallery, but with the script's choices alone; it repeats until one
    // with a jump target is picked.
    for (;;) {
        runtime::closeSelection(game);
        text.menu.registerButtons(game.selection);
        runtime::prepareSelection(game);
        game.selection.timer.cancel();
        game.clearInput();
        const int32_t result = game.selectionWait(false, false, true, "completion");
        SelectionButton* chosen = game.selection.chosen;
        runtime::closeSelection(game);
        if (!chosen || result <= 0)
            continue;
        const runtime::PickTarget t = text.menu.targetOf(*chosen);
        if (t.kind == JumpTarget) {
            target = t.href;
            break;
        }
    }
    screen.removeLayer(CompletionLayer);
    if (!target.empty())
        runtime::jump(game, target.view());
}

void attachGallery(OCGame& game) {
    runtime::RuntimeState& rs = runtime::runtimeState(game);
    // The handlers hold game by reference, so it has to live as long as they can be called.
    rs.seams.system.openGallery = [&game](const runtime::GalleryRequest& r) { openGallery(game, r); };
    rs.seams.system.showCompletion = [&game](int32_t count, int32_t total) { showCompletion(game, count, total); };
}

} // namespace text
