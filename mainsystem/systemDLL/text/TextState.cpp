/*
 * Ties the message window to the game around it, in both directions. Outward, a host passes the
 * window's drawing, waits, picture loading and variable look-ups on to the Screen, the runtime and
 * the resource code. Inward, attachText fills hooks and seams with lambdas that share one
 * TextState, and registers script handlers that hand text runs and inline tags to the window.
 * Recorded pieces come back through the host into the backlog, from which pageText and the
 * recollection viewer work. Layout files are read later, when their hook is called.
 */
#include "text/TextState.h"

#include "base/OCException.h"
#include "frame/Settings.h"
#include "graphics/GraphicsState.h"
#include "graphics/Scene.h"
#include "graphics/ScenePictures.h"
#include "graphics/Transition.h"
#include "platform/Event.h"
#include "resource/image/PictureLoader.h"
#include "runtime/ClickWait.h"
#include "runtime/RuntimeState.h"
#include "script/Attributes.h"
#include "script/TagTable.h"
#include "text/ChoiceItems.h"
#include "text/Gallery.h"

#include <array>
#include <utility>

namespace text {

namespace {

// Looked up again at each call, so building a GameMessageHost stores only the game reference and
// does not touch the graphics state.
graphics::Screen& screenOf(OCGame& game) { return graphics::graphicsState(game).screen; }

graphics::PresentNow now(bool present) {
    return present ? graphics::PresentNow::Yes : graphics::PresentNow::No;
}

// The input codes that finish a page shown character by character: the left button,
// Enter and Space.
constexpr int32_t LeftClick = 1;
constexpr int32_t EnterKey = 13;
constexpr int32_t SpaceKey = 32;

// Message text and the inline tags inside it: the entries the script cuts one message into.
bool inMessage(uint32_t code) {
    // Relies on the inline tag codes from Font to TermEnd being contiguous; attachText registers
    // its handlers over the same range. Page is left out on purpose of the range test, so a page
    // end stops the look-ahead.
    return code == script::tag::Text || code == script::tag::K ||
           (code >= script::tag::Font && code <= script::tag::TermEnd);
}

// The script's message text after the entry being executed, for the line-breaking
// look-ahead: the text runs and inline tags that follow, up to the end of the line, a page
// end or any other tag. The look-ahead reaches a few characters, a word at most; the bound
// keeps a long run of text from being copied at every piece.
constexpr size_t LookAheadBytes = 256;

// Starts at the reader's current position, which must already be past the entry being executed, or
// that entry would be counted as its own following text.
ScanString followingText(runtime::ScriptReader& reader) {
    return reader.withScript([](const script::LoadedScript& s) {
        ScanString out;
        const std::vector<script::TagEntry>& entries = s.entries();
        // The bound is tested before an entry is added and entries are added whole, so the result
        // can pass it: with 250 bytes collected, a 40-byte entry still goes in and gives 290.
        for (size_t i = s.position(); i < entries.size() && out.size() < LookAheadBytes; ++i) {
            const script::TagEntry& e = entries[i];
            if (!inMessage(e.code))
                break;
            out.append(e.text.view());
            // Tested after the append, so the line break itself is part of the result and the
            // line-breaking code can see where the line ends.
            if (e.code == script::tag::Text && e.text.findAnyOf("\r\n") != ScanString::npos)
                break;
        }
        return out;
    });
}

} // namespace

GameMessageHost::GameMessageHost(OCGame& game) : m_game(game) {}

// The lock is taken and released by two separate calls with no scope object between them, so each
// lockScreen needs its own unlockScreen on every path.
void GameMessageHost::lockScreen() { screenOf(m_game).lock().acquire(); }
void GameMessageHost::unlockScreen() { screenOf(m_game).lock().release(); }

void GameMessageHost::addLayer(int32_t id, graphics::Picture& picture, graphics::ColourKey key,
                               int32_t frames, bool visible) {
    screenOf(m_game).addLayer(id, &picture, key, frames,
                              visible ? graphics::Visible::Yes : graphics::Visible::No);
}
void GameMessageHost::removeLayer(int32_t id) { screenOf(m_game).removeLayer(id); }
void GameMessageHost::moveLayer(int32_t id, int32_t left, int32_t top) {
    screenOf(m_game).moveLayer(id, left, top);
}
void GameMessageHost::showLayer(int32_t id, bool present) {
    screenOf(m_game).showLayer(id, now(present));
}
void GameMessageHost::hideLayer(int32_t id, bool present) {
    screenOf(m_game).hideLayer(id, now(present));
}
void GameMessageHost::setLayerFrame(int32_t id, int32_t frame, bool present) {
    screenOf(m_game).setFrame(id, frame, now(present));
}
void GameMessageHost::nextLayerFrame(int32_t id, bool present) {
    screenOf(m_game).nextFrame(id, now(present));
}
void GameMessageHost::setLayerOpacity(int32_t id, int32_t percent) {
    screenOf(m_game).setOpacity(id, percent);
}
void GameMessageHost::invalidate(const platform::Rect& screenRect, bool present) {
    screenOf(m_game).invalidate(screenRect, now(present));
}
void GameMessageHost::present() { screenOf(m_game).present(); }
void GameMessageHost::presentDirect() { screenOf(m_game).presentDirect(); }

void GameMessageHost::setTicker(int32_t slot, std::function<bool()> routine) {
    // The Screen's tickers receive a uint32_t reference that message routines have no use for; the
    // wrapper drops it and hands the routine's bool back unchanged.
    screenOf(m_game).setTicker(slot, [routine = std::move(routine)](uint32_t&) { return routine(); });
}
void GameMessageHost::clearTicker(int32_t slot) { screenOf(m_game).clearTicker(slot); }
int32_t GameMessageHost::screenWidth() const { return m_game.screenWidth; }
int32_t GameMessageHost::screenHeight() const { return m_game.screenHeight; }

// The scene's wipe is an optional seam. While it is empty the screen is presented at once and the
// step count has no effect.
void GameMessageHost::messageWipe(int32_t steps) {
    const runtime::SceneSeams& scene = runtime::runtimeState(m_game).seams.scene;
    if (scene.messageWipe)
        scene.messageWipe(steps);
    else
        present();
}

int32_t GameMessageHost::clickWait(int32_t limitMs) { return runtime::clickWait(m_game, limitMs); }

// Waits up to ms milliseconds between pieces of text and returns true only when the player asked
// for the page to be finished. Quit and load leave by exception, so callers must be ready to
// unwind from here.
bool GameMessageHost::pauseText(int32_t ms) {
    // A zero or negative pause returns before the wait, so quit and load are not noticed on this
    // path either.
    if (ms <= 0)
        return false;
    // The position in this array is the index tested below: 0 quits, 1 loads, 2 is input.
    // Reordering the events means changing those tests too.
    const std::array<platform::Event*, 3> events{m_game.quitEvent.event(), m_game.loadEvent.event(),
                                                 m_game.inputEvent.event()};
    const int index = platform::waitAny(std::span<platform::Event* const>(events), ms);
    if (index == 0)
        throw exitException();
    if (index == 1)
        throw loadException();
    // Any other index counts as no input, and the text goes on at its normal pace.
    if (index != 2)
        return false;
    // Reading and clearing in one step keeps a code from being taken twice. The input is used up
    // whatever it was: a code of 40, for example, is cleared and both events are reset, yet the
    // result is false.
    const int32_t code = m_game.inputCode.exchange(0);
    m_game.inputEvent.reset();
    m_game.advanceEvent.reset();
    return code == LeftClick || code == EnterKey || code == SpaceKey;
}

bool GameMessageHost::skipping() { return m_game.holdSkip != 0; }

// Needs both flags: a skip whose indicator could not be shown keeps drawing its text.
// startIndicatorSkip sets the second flag.
bool GameMessageHost::skippingWithoutDrawing() {
    return m_game.holdSkip != 0 && m_game.skipIndicatorShown != 0;
}

ScanString GameMessageHost::attribute(std::string_view tagText, std::string_view name,
                                      std::string_view defaultValue) {
    return script::runtimeAttribute(tagText, name, runtime::runtimeState(m_game).variables,
                                    defaultValue);
}

// An unknown name gives an empty string, so a caller cannot tell it from a variable whose value is
// empty.
ScanString GameMessageHost::variableValue(std::string_view name) {
    const script::Variable* v = runtime::runtimeState(m_game).variables.find(name);
    return v ? v->value : ScanString();
}

// Pieces that arrive before attachText has filled the callback are dropped.
void GameMessageHost::recordText(const ScanString& piece) {
    if (backlog)
        backlog(piece);
}

void GameMessageHost::showFacesOf(int32_t box) { callHook(m_game.hooks.graphics.showFacesOfBox, box); }
void GameMessageHost::hideFacesOf(int32_t box) { callHook(m_game.hooks.graphics.hideFacesOfBox, box); }

bool GameMessageHost::loadPicture(graphics::MaskedPicture& picture, std::string_view name) {
    return resource::image::loadPicture(false, picture, name, false);
}

bool GameMessageHost::loadScenePicture(graphics::MaskedPicture& picture, std::string_view name) {
    graphics::PictureSource source;
    source.folder = m_game.pictureFolder.view();
    return graphics::loadScenePicture(picture, source, name, false, false);
}

void TextState::openRecollection(OCGame& game) {
    if (m_viewerOpen)
        return;
    m_viewerOpen = true;
    // Clears the flag on every way out, including the exceptions for quit and load. It is declared
    // before the viewer and therefore destroyed after it, so the flag still reads true while the
    // viewer is being torn down.
    struct Closed {
        bool& open;
        ~Closed() { open = false; }
    } closed{m_viewerOpen};
    const MessageSettings settings = messageSettings(game.startup);
    RecollectionViewer viewer(game, host, backlog, viewerMakers, recollection,
                              ViewerText{settings.fontName, settings.fontSize});
    viewer.openRecollection();
}

// Works in one pass over the bytes and keeps LF, so "A<b>B\r\nC" becomes "AB\nC".
ScanString plainText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '<') {
            const size_t close = text.find('>', i + 1);
            // A '<' with no '>' after it is ordinary text and is kept: "a<b" comes out unchanged.
            if (close != std::string_view::npos) {
                // Lands on the '>' itself; the loop's own increment then steps past it.
                i = close;
                continue;
            }
        }
        if (text[i] != '\r')
            out += text[i];
    }
    return ScanString(out);
}

ScanString pageText(OCGame& game) {
    TextState& t = textState(game);
    // A shown choice wins over the backlog and is returned as it stands, without passing through
    // plainText.
    if (std::optional<ScanString> choice = t.menu.shownChoiceText())
        return *choice;
    const Backlog& b = t.backlog;
    return plainText(b.pageText(b.pageStart(b.size()), b.size()).view());
}

TextState& textState(OCGame& game) {
    if (TextState* s = game.state<TextState>())
        return *s;
    return game.attach(std::make_unique<TextState>(game));
}

MessageSettings messageSettings(const StartupValues& startup) {
    MessageSettings s;
    s.fontName = startup.fontName;
    s.fontSize = startup.fontSize;
    s.noStart = startup.noStart;
    s.noEnd = startup.noEnd;
    s.blink1 = startup.blink1;
    s.blink2 = startup.blink2;
    s.blinkTime = startup.blinkTime;
    return s;
}

// The lambdas below capture the TextState, its window, the game and the runtime state by
// reference. All of these must outlive the last call of a hook, a seam or a script handler.
void attachText(OCGame& game) {
    graphics::graphicsState(game); // the Screen exists before the boxes are layers of it
    TextState& t = textState(game);
    MessageWindow& w = t.window;
    TextHooks& hooks = game.hooks.text;
    attachGallery(game);

    // Folders, screen size and start-up values are taken from the game when the hook is called,
    // not when it is attached. Until then termList is false and the choice layout holds its
    // defaults.
    hooks.readLayoutFiles = [&t](OCGame& g) {
        t.window.configure(messageSettings(g.startup));
        const MessageLayouts layouts =
            readMessageLayoutFiles(g.dataFolder.view(), g.screenWidth, g.screenHeight);
        t.window.setLayouts(layouts.boxes, layouts.termBox);
        // Term links work from the start in a game that has its terms explained; the
        // settings dialog can switch them off.
        playerSettings().terminologyExplanation = layouts.termList ? 1 : 0;
        t.termList = layouts.termList;
        t.choices = readChoiceLayoutFile(g.dataFolder.view());
    };
    hooks.messageWindowShown = [&w] { return w.currentShown(); };
    // Space in the viewer's wait: the message window stays away until the viewer closes.
    hooks.hideMessageWindow = [&w, &t] {
        if (!t.m_viewerOpen)
            w.hideCurrent();
    };
    // Has the same guard as hiding: without it a call during the viewer would bring back a box the
    // viewer has put away.
    hooks.showMessageWindow = [&w, &t] {
        if (!t.m_viewerOpen)
            w.showCurrent();
    };
    hooks.revealMessageWindows = [&w] { w.revealShown(); };
    // Boxes are numbered from 0, so -1 names none of them to be kept. Reveal::Later leaves the
    // change off the screen until a later wipe or reveal.
    hooks.hideMessageBoxes = [&w] { return w.hideVisibleBoxes(-1, Reveal::Later); };
    hooks.hideOtherMessageBoxes = [&w](int32_t keep) {
        return w.hideVisibleBoxes(keep, Reveal::Later);
    };
    hooks.hideClearedMessagePage = [&w, &t, &game] {
        if (!w.currentBox().text().pageText().empty())
            return;
        // Both hides have to run, so the boxes' result is stored first and hideFaces stands on the
        // left of the ||. With the box call on the right, hidden faces would short-circuit it and
        // leave the boxes up.
        const bool boxesHidden = w.hideVisibleBoxes(-1, Reveal::Later);
        if (graphics::hideFaces(game) || boxesHidden)
            t.host.messageWipe(16);
    };
    hooks.showMessageBox = [&w](int32_t box) { w.showBox(box, Reveal::Later); };
    hooks.clearMessageBoxes = [&w] { w.clearAll(); };

    // Closes the path of the history: the host's recordText calls this, and the backlog stores the
    // piece.
    t.host.backlog = [&t](const ScanString& piece) { t.backlog.recordText(piece.view()); };
    hooks.openBacklog = [&t, &game] { t.openRecollection(game); };
    RecollectionSeams& viewer = t.recollection;
    // Visibility must be noted before the boxes are hidden; afterwards every entry would read
    // false and nothing would come back when the viewer closes.
    viewer.hideMessageWindow = [&w, &t, &game] {
        for (int k = 0; k < MessageBoxCount; ++k)
            t.m_hiddenForViewer[static_cast<size_t>(k)] = w.box(k).visible();
        w.hideVisibleBoxes(-1, Reveal::Later);
        w.setWaitCursorLayerShown(false);
        graphics::hideFaces(game);
    };
    viewer.showMessageWindow = [&w, &t, &game] {
        bool any = false;
        for (int k = 0; k < MessageBoxCount; ++k) {
            // Reading the flag also clears it, so a second call without a new hide restores
            // nothing. If boxes 0 and 3 were hidden, the first call shows both and wipes once, and
            // the next finds no flag and does not wipe.
            if (!std::exchange(t.m_hiddenForViewer[static_cast<size_t>(k)], false))
                continue;
            graphics::showFacesOfBox(game, k);
            w.box(k).show(Reveal::Later);
            any = true;
        }
        w.setWaitCursorLayerShown(true);
        if (any)
            t.host.messageWipe(16);
    };
    viewer.fadeIn = [&game] {
        graphics::TransitionPicture held;
        graphics::transitionIn(game, "fade", 256, 16, 37, held, {});
    };
    viewer.termText = [&game](const ScanString& href) { return runtime::termText(game, href); };
    viewer.showTermText = [&w](const ScanString& text) { w.showTermText(text.view()); };
    viewer.hideTermBox = [&w] { w.hideTermBox(); };
    viewer.linkItems = [](TextArea& area) { return area.linkItems(); };
    // Set before the makers are built from this environment, so they see the value whether they
    // copy it or refer to it.
    t.viewerEnv.picturesFromGameFolder = true;
    t.viewerMakers = choiceItemMakers(t.viewerEnv);

    // The skip starts whether or not the indicator can be shown; the return value tells only about
    // the indicator.
    game.hooks.runtime.startIndicatorSkip = [&w, &game] {
        game.startHoldSkip();
        game.skipIndicatorShown = w.showSkipIndicator() ? 1 : 0;
        return game.skipIndicatorShown != 0;
    };

    runtime::RuntimeState& rs = runtime::runtimeState(game);
    runtime::MessageSeams& m = rs.seams.message;
    m.showWaitCursor = [&w] { w.showWaitCursor(); };
    m.hideWaitCursor = [&w] { w.hideWaitCursor(); };
    m.installCursorTicker = [&w] { w.installCursorTicker(); };
    m.removeCursorTicker = [&w] { w.removeCursorTicker(); };
    m.presentBoxFrame = [&w] { w.presentBoxFrame(); };
    m.showTermText = [&w](const ScanString& text) { w.showTermText(text.view()); };
    m.hideTermBox = [&w] { w.hideTermBox(); };
    m.setLinksEnabled = [&w](bool enabled) { w.setLinksEnabled(enabled); };
    m.resetMessageWindows = [&w] { w.reset(); };
    m.clearMessageWindows = [&w] { w.clearAll(); };
    m.clearBacklog = [&t] { t.backlog.clearBacklog(); };
    // Clears the page only when a new one is pending, since an unconditional clear would wipe text
    // the player is still reading.
    m.finishPageChange = [&w] {
        if (w.currentBox().text().newPagePending())
            w.currentBox().text().clearPage();
    };
    attachChoiceMenu(game, t.menu);
    rs.seams.scene.loadSkipIndicator = [&w] { w.loadSkipIndicator(); };
    rs.seams.scene.hideSkipIndicator = [&w] { w.hideSkipIndicator(); };

    // The message text and every inline tag go to the current box as the script has them,
    // with the text after them for the look-ahead of the line breaking.
    const runtime::TagHandler arrive = [&w, &rs](OCGame&, const ScanString& entryText) {
        const ScanString following = followingText(rs.reader);
        w.arrive(entryText.view(), following.view());
    };
    rs.dispatch.set(script::tag::K, arrive);
    // Both ends are included. A tag code outside this range needs its own registration here and
    // its own test in inMessage, as K has.
    for (uint16_t code = script::tag::Font; code <= script::tag::TermEnd; ++code)
        rs.dispatch.set(code, arrive);
    // Page reaches the window like the text does, though the look-ahead stops in front of it.
    rs.dispatch.set(script::tag::Page, arrive);
    rs.dispatch.set(script::tag::Text, arrive);

    // BOX: a new message-window style. A tag with a name is not for this engine; the same
    // style, or a number outside the ten boxes, changes nothing. Otherwise the faces and
    // every box go, one message wipe reveals that, and the new box is current and empty.
    rs.dispatch.set(script::tag::Box, [&w, &t](OCGame& g, const ScanString& text) {
        if (!t.host.attribute(text.view(), "name", {}).empty())
            return;
        const ScanString type = t.host.attribute(text.view(), "type", {});
        if (type.empty())
            return;
        const int32_t k = textrules::numberFromText(type.view());
        if (k < 0 || k >= MessageBoxCount || k == w.current())
            return;
        // Each result has its own variable so that both hides run. When neither hid anything there
        // is nothing to reveal, and the wipe is left out.
        const bool facesHidden = graphics::hideFaces(g);
        const bool boxesHidden = w.hideVisibleBoxes(-1, Reveal::Later);
        // Selected after the hiding, so the wipe shows the old box leaving and the next text
        // arrives in the new one.
        w.selectBox(k);
        if (facesHidden || boxesHidden)
            t.host.messageWipe(16);
    });
}

} // namespace text
