// The Screen's layers, dirty rectangle and presenting. The presentation thread, the tickers
// and the distortion routines are in ScreenTickers.cpp.
#include "graphics/Screen.h"

#include "graphics/LayerDraw.h"
#include "graphics/MaskedPicture.h"
#include "graphics/PixelOps.h"
#include "platform/Clock.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace graphics {

PresentationClock systemPresentationClock() {
    PresentationClock clock;
    clock.now = [] { return platform::tickMs(); };
    clock.sleep = [](platform::Event& quit, uint32_t ms) {
        // The wait takes a signed int, so longer times are capped: 3000000000 ms would turn
        // negative in the cast and becomes 2147483647.
        return quit.wait(static_cast<int>(std::min<uint32_t>(ms, INT32_MAX)));
    };
    return clock;
}

// Both composition pictures exist from here on, still without a size, so m_current and m_previous
// can be dereferenced before start. The events are manual-reset: once set they stay set until
// reset. The fixed seed gives the same random sequence in each run unless seedRandom changes it.
Screen::Screen()
    : m_runEvent(platform::ResetMode::Manual), m_quitEvent(platform::ResetMode::Manual),
      m_clock(systemPresentationClock()), m_random(1) {
    m_composition[0] = std::make_unique<Picture>();
    m_composition[1] = std::make_unique<Picture>();
    m_current = m_composition[0].get();
    m_previous = m_composition[1].get();
}

// The thread uses the members, so it has to end before they are destroyed.
Screen::~Screen() {
    stop();
}

void Screen::start(platform::PresentTarget* window, platform::Surface& backBuffer) {
    // A second start first ends the running thread and lets go of the old back buffer.
    stop();
    {
        std::lock_guard guard(m_lock);
        // Leaving here keeps m_started false: no thread is started, and a later stop returns at
        // once.
        if (!m_back.adopt(backBuffer))
            return;
        const int32_t width = m_back.width();
        const int32_t height = m_back.height();
        m_composition[0]->create(width, height, 24);
        m_composition[1]->create(width, height, 24);
        m_current = m_composition[0].get();
        m_previous = m_composition[1].get();
        m_window = window;
        m_screenRect = platform::Rect{0, 0, width, height};
        // The quit event is still set from an earlier stop; left so, it would end the new thread's
        // waits at once.
        m_runEvent.reset();
        m_quitEvent.reset();
        for (Ticker& t : m_tickers)
            t = Ticker{};
        m_started = true;
    }
    // Started after the Screen lock is released. The run event is set last, so that m_active is
    // already true when the thread begins its cycles.
    m_thread.start([this] { threadBody(); });
    m_active = true;
    m_runEvent.set();
}

// Can be called repeatedly, as it does nothing unless started. The wait for the thread is made
// without the Screen lock, since the thread needs that lock for its tickers and would otherwise
// never end.
void Screen::stop() {
    if (!started())
        return;
    m_runEvent.reset();
    m_quitEvent.set();
    // Every wait of the thread includes the quit event, and tickers never wait for this
    // thread's caller: it ends.
    m_thread.waitFor(platform::WaitInfinite);
    std::lock_guard guard(m_lock);
    // Another thread's present may have released the Screen lock and still be copying to the
    // window. Taking the back-buffer lock waits for that copy before the window and the buffer are
    // let go.
    std::lock_guard back(m_backLock);
    m_active = false;
    m_started = false;
    m_layers.clear();
    for (Ticker& t : m_tickers)
        t = Ticker{};
    m_window = nullptr;
    m_back.release();
    m_composition[0]->release();
    m_composition[1]->release();
    m_dirty = {};
}

bool Screen::started() const {
    std::lock_guard guard(m_lock);
    return m_started;
}

void Screen::setActive(bool active) {
    m_active = active;
}

bool Screen::active() const {
    return m_active;
}

void Screen::pausePresentation() {
    m_runEvent.reset();
}

void Screen::resumePresentation() {
    m_runEvent.set();
}

void Screen::setPresentationClock(PresentationClock clock) {
    std::lock_guard guard(m_lock);
    // Ignored once started, because the running thread uses the clock without expecting it to be
    // replaced.
    if (!m_started)
        m_clock = std::move(clock);
}

// The caller holds the Screen lock. Looks up with find, since the map's index operator would
// create a missing layer.
ScreenLayer* Screen::layer(int32_t id) {
    auto it = m_layers.find(id);
    return it == m_layers.end() ? nullptr : &it->second;
}

void Screen::addDirty(const platform::Rect& rect) {
    m_dirty = m_dirty.united(rect);
}

// Called after the caller's own lock scope has closed, so that the window copy need not happen
// under it.
void Screen::presentIf(PresentNow present) {
    if (present == PresentNow::Yes)
        this->present();
}

ScreenLayer* Screen::addLayer(int32_t id, Picture* picture, ColourKey colourKey, int32_t frames,
                              Visible visible) {
    std::lock_guard guard(m_lock);
    // An existing entry is reused and reset, so an earlier pointer to this id now shows the new
    // layer. Map entries do not move when others are added or removed. Nothing becomes dirty here,
    // even for a visible layer: the caller invalidates or shows it.
    ScreenLayer& l = m_layers[id];
    l = ScreenLayer{};
    l.id = id;
    l.picture = picture;
    // The mask goes by reference: a picture loaded again later brings its new mask along.
    if (auto* masked = dynamic_cast<MaskedPicture*>(picture))
        l.mask = &masked->mask();
    l.frames = frames < 1 ? 1 : frames;
    l.visible = visible == Visible::Yes;
    l.colourKey = colourKey;
    return &l;
}

// Does not touch the dirty rectangle: the removed picture stays on screen until its area is
// invalidated and presented. Pointers to the removed layers become invalid.
void Screen::removeLayer(int32_t id) {
    std::lock_guard guard(m_lock);
    if (id == -1)
        m_layers.clear();
    else
        m_layers.erase(id);
}

// The lock is released on return, so a caller that reads or changes the layer holds lock() around
// both the search and the use.
ScreenLayer* Screen::findLayer(int32_t id) {
    std::lock_guard guard(m_lock);
    return layer(id);
}

// Common path of the layer operations. The change runs under the lock and may call other Screen
// operations, as offsetLayer does, so the lock must be re-entrant. An unknown id returns from the
// whole method, so nothing is presented either.
void Screen::changeLayer(int32_t id, PresentNow present, const std::function<void(ScreenLayer&)>& change) {
    {
        std::lock_guard guard(m_lock);
        ScreenLayer* l = layer(id);
        if (!l)
            return;
        change(*l);
    }
    presentIf(present);
}

void Screen::moveLayer(int32_t id, int32_t left, int32_t top) {
    changeLayer(id, PresentNow::No, [&](ScreenLayer& l) {
        // The old place has to be repainted too, or the picture would leave a trace. A shown layer
        // 100 wide moved from left 0 to 20 makes columns 0 to 120 dirty.
        if (l.visible)
            addDirty(l.rect());
        l.left = left;
        l.top = top;
        addDirty(l.rect());
    });
}

void Screen::offsetLayer(int32_t id, int32_t dx, int32_t dy) {
    // Reading the position and moving happen under one hold of the lock, so no other thread's move
    // is lost in between.
    changeLayer(id, PresentNow::No, [&](ScreenLayer& l) { moveLayer(id, l.left + dx, l.top + dy); });
}

void Screen::showLayer(int32_t id, PresentNow present) {
    changeLayer(id, present, [&](ScreenLayer& l) {
        l.visible = true;
        addDirty(l.rect());
    });
}

void Screen::hideLayer(int32_t id, PresentNow present) {
    changeLayer(id, present, [&](ScreenLayer& l) {
        // The rectangle is added although the layer is now hidden: what lies beneath must be drawn
        // again there.
        l.visible = false;
        addDirty(l.rect());
    });
}

void Screen::setFrame(int32_t id, int32_t frame, PresentNow present) {
    changeLayer(id, present, [&](ScreenLayer& l) {
        l.frame = frame;
        if (l.visible)
            addDirty(l.rect());
    });
}

void Screen::nextFrame(int32_t id, PresentNow present) {
    changeLayer(id, present, [&](ScreenLayer& l) {
        // With 4 frames, 2 goes to 3 and 3 goes back to 0; a layer with a single frame stays at 0.
        l.frame = l.frame + 1 >= l.frames ? 0 : l.frame + 1;
        if (l.visible)
            addDirty(l.rect());
    });
}

void Screen::setOpacity(int32_t id, int32_t percent) {
    if (percent < 0)
        return;
    changeLayer(id, PresentNow::No, [&](ScreenLayer& l) {
        l.opacity = percent;
        if (l.visible)
            addDirty(l.rect());
    });
}

void Screen::invalidate(const platform::Rect& rect, PresentNow present) {
    {
        std::lock_guard guard(m_lock);
        addDirty(rect);
    }
    presentIf(present);
}

void Screen::invalidateLayer(int32_t id, PresentNow present) {
    changeLayer(id, present, [&](ScreenLayer& l) { addDirty(l.rect()); });
}

platform::Rect Screen::screenRect() const {
    std::lock_guard guard(m_lock);
    return m_screenRect;
}

platform::Rect Screen::dirtyRect() {
    std::lock_guard guard(m_lock);
    return m_dirty;
}

// The caller holds the Screen lock. The whole rectangle is cleared, including the part off the
// screen: on a screen 800 wide, columns 750 to 850 give 750 to 800 and the rest is dropped.
platform::Rect Screen::takeDirty() {
    if (m_dirty.empty())
        return {};
    const platform::Rect area = m_dirty.intersected(m_screenRect);
    m_dirty = {};
    return area;
}

namespace {

// Whether drawing the layer copies every pixel of the area exactly: a 24-bit picture
// without mask or colour key at full opacity whose shown frame covers the whole area.
bool copiesAll(const ScreenLayer& l, const platform::Rect& area) {
    if (l.picture->bits() != 24 || l.mask || l.colourKey.kind != ColourKey::Kind::None ||
        l.opacityLevel() != 255)
        return false;
    // Computed in 64 bits, so a large frame number cannot overflow. A strip 2400 wide with 3
    // frames has frames of 800: frame 2 covers 1600 to 2400 and passes, frame 3 would end at 3200
    // and fails.
    const int64_t firstColumn = int64_t(l.frame) * l.frameWidth();
    if (firstColumn < 0 || firstColumn + l.frameWidth() > l.picture->width())
        return false;
    return area.intersected(l.rect()) == area;
}

} // namespace

// Redraws the area from the layers. The caller holds the Screen lock and, when drawing into the
// back buffer, the back-buffer lock as well. The map's order gives ascending ids, so higher ids
// land on top.
void Screen::compose(Picture& into, const platform::Rect& area, Target target) {
    const PixelMode mode = pixelMode();
    // Layers are drawn over black, never over what the area showed before: where no opaque
    // layer covers it (text on an empty screen), blending over the old pixels would keep
    // the strokes of a cleared page and darken them again at every present. A lowest
    // layer that copies the whole area (the scene's background) makes the black needless.
    bool below = true;
    for (const auto& [id, l] : m_layers) {
        if (!l.visible || !l.picture || l.picture->empty())
            continue;
        // Only the composition skips transparent layers; drawn straight onto the back
        // buffer they pass through (to no visible effect).
        if (target == Target::Composition && l.opacity == 0)
            continue;
        const platform::Rect r = l.rect().intersected(area);
        if (r.empty())
            continue;
        // Only the first layer that reaches the area decides about the black; filling later would
        // wipe out what is already drawn.
        if (below && !copiesAll(l, area))
            into.fill(area, 0);
        below = false;
        drawLayer(into, r, l.source(), mode);
    }
    // No layer reached the area, so whatever it showed before is cleared.
    if (below)
        into.fill(area, 0);
}

void Screen::showBackBuffer(const platform::Rect& area) {
    if (m_window && m_back.surface() && !area.empty())
        m_window->presentRect(*m_back.surface(), area);
}

void Screen::present() {
    presentDirty(Target::Composition);
}

void Screen::presentDirect() {
    presentDirty(Target::BackBuffer);
}

// Taking the dirty rectangle uses it up, so the same change is not drawn twice. The composition is
// drawn under the Screen lock alone; the back-buffer lock is added for the copy.
void Screen::presentDirty(Target target) {
    std::unique_lock guard(m_lock);
    if (!m_started)
        return;
    const platform::Rect area = takeDirty();
    if (area.empty())
        return;
    if (target == Target::Composition)
        compose(*m_current, area, target);
    std::lock_guard back(m_backLock);
    if (target == Target::Composition)
        blit(*m_current, m_back, area.left, area.top, area.left, area.top, area.width(),
             area.height(), 255);
    else
        compose(m_back, area, target);
    // From here other threads may change layers, while the back-buffer lock still keeps them from
    // drawing into the pixels the window is copying.
    guard.unlock();
    showBackBuffer(area);
}

void Screen::presentStep(int32_t kind, int32_t level, const Picture* picture, int32_t parameter) {
    std::unique_lock guard(m_lock);
    if (!m_started)
        return;
    // Unlike presentDirty, an empty area does not end the call: the step changes the whole back
    // buffer even when no layer has changed.
    const platform::Rect area = takeDirty();
    if (!area.empty())
        compose(*m_current, area, Target::Composition);
    std::lock_guard back(m_backLock);
    renderStep(kind, level, picture, parameter, StepPictures{*m_current, *m_previous, m_back});
    // Copied while the Screen lock is held, since it guards the member.
    const platform::Rect whole = m_screenRect;
    guard.unlock();
    showBackBuffer(whole);
}

void Screen::presentOver(const std::function<void(Picture& backBuffer)>& draw) {
    std::unique_lock guard(m_lock);
    if (!m_started)
        return;
    std::lock_guard back(m_backLock);
    // Runs with both locks held. The function must not present through this Screen: the
    // back-buffer lock is a plain mutex and cannot be taken twice by one thread.
    draw(m_back);
    const platform::Rect whole = m_screenRect;
    guard.unlock();
    showBackBuffer(whole);
}

// Only the pointers change places; no pixels are copied. The new current picture holds old
// content, so the whole screen is made dirty and the next present or presentStep composes it
// afresh, while previous keeps the picture shown so far.
void Screen::swapCompositions() {
    std::lock_guard guard(m_lock);
    std::swap(m_current, m_previous);
    m_dirty = m_screenRect;
}

bool Screen::thumbnail(int32_t percent, const std::function<void(const Picture&)>& writer) {
    Picture small;
    {
        std::lock_guard guard(m_lock);
        if (!m_started || percent <= 0)
            return false;
        // Widened before multiplying and rounded down: 800 by 600 at 25 percent gives 200 by 150,
        // while a side of 50 at 1 percent gives 0 and is refused.
        const int64_t width = int64_t{m_current->width()} * percent / 100;
        const int64_t height = int64_t{m_current->height()} * percent / 100;
        if (width <= 0 || height <= 0 || width > MaxPictureSide || height > MaxPictureSide)
            return false;
        if (!small.create(static_cast<int32_t>(width), static_cast<int32_t>(height), 24))
            return false;
        scaleInto(percent, *m_current, small, 0, 0, small.width(), small.height());
    }
    // The writer gets a separate picture after the lock is released, so slow writing does not hold
    // up the other threads. Without a writer the answer is still true.
    if (writer)
        writer(small);
    return true;
}

} // namespace graphics
