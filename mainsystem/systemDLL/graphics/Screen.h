#pragma once
// The compositor. Everything on screen is a layer with an integer id; layers are composed
// in ascending id into the current composition, which is copied into the back buffer and
// from there shown in the window. Only the dirty rectangle (the union of what changed
// since the last present) is composed and copied.
//
// Threads: the script thread adds, moves and shows layers and presents; the presentation
// thread (started by start) runs the six ticker slots every 100 ms and presents what they
// changed; the window paints from what was presented to it.
//
// Locks: the Screen lock (lock()) guards the layer set, the dirty rectangle and the ticker
// slots, and is held while composing. Every operation takes it itself; hold it across
// several operations that must appear together, and while drawing into a picture that is
// on a visible layer. The window is given the presented pixels after the Screen lock is
// released: other threads may change layers while it copies them.
//
// Tickers run on the presentation thread with the Screen lock held: they may call Screen
// operations, and must take no other lock that a thread may hold while it waits for the
// Screen lock, nor wait for the window thread. Because of that, a ticker is never running
// once setTicker or clearTicker of its slot has returned.
#include "frame/OCThread.h"
#include "graphics/ColourKey.h"
#include "graphics/Picture.h"
#include "graphics/ScreenLayer.h"
#include "graphics/ScreenSteps.h"
#include "graphics/SurfacePicture.h"
#include "platform/Event.h"
#include "platform/Surface.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>

namespace graphics {

// addLayer's last argument: whether the new layer is shown.
enum class Visible : bool { No, Yes };
// The last argument of the operations that may finish with present().
enum class PresentNow : bool { No, Yes };

// The ticker slots and what uses them.
inline constexpr int TickerSlots = 6;
namespace ticker {
inline constexpr int WaitCursor = 0;    // the message box's wait cursor
inline constexpr int ChoiceCursor = 1;  // choice cursor marks (layers 268, 269)
inline constexpr int ChoiceButtons = 2; // animated choice buttons
inline constexpr int Scroll = 3;        // the asynchronous SCROLL
inline constexpr int Distortion = 4;    // ASYNCHRONOUS: shake or rowTear
inline constexpr int Free = 5;
} // namespace ticker

// A ticker routine: called once a cycle with its argument and the slot's spare word (the
// routine's own counter, zero when the ticker is set); answers whether it changed anything.
using TickerRoutine = bool (*)(void* argument, uint32_t& spare);
using TickerFunction = std::function<bool(uint32_t& spare)>;

// The presentation thread's clock: milliseconds (wrapping at 2^32) and a sleep that ends
// early, answering true, when the quit event is set. Tests drive the cycle through it.
struct PresentationClock {
    std::function<uint32_t()> now;
    std::function<bool(platform::Event& quit, uint32_t ms)> sleep;
};
PresentationClock systemPresentationClock();

class Screen {
public:
    Screen();
    ~Screen();
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    // ---- life (window thread)
    // Compose pictures of the back buffer's size, the events, the presentation thread; the
    // six ticker slots cleared; active, and the thread running. window may be null (nothing
    // is shown). The back buffer (the window's surface, drawn into as it stands) must
    // outlive stop(); one of no size starts nothing.
    void start(platform::PresentTarget* window, platform::Surface& backBuffer);
    // Stops the thread, empties the layer set and lets go of the window and back buffer.
    void stop();
    bool started() const;
    // Presentation from the presentation thread happens only while active.
    void setActive(bool active);
    bool active() const;
    // The presentation thread's run event: paused, it neither runs tickers nor presents.
    void pausePresentation();
    void resumePresentation();
    // Before start: the clock of the presentation thread (systemPresentationClock by default).
    void setPresentationClock(PresentationClock clock);

    // ---- layers
    // Replaces any layer with the id by a new one at (0, 0), opacity 100, frame 0, shown
    // only with Visible::Yes; frames below 1 become 1. A masked picture's mask goes with it.
    // The answer stays valid until the layer is removed.
    ScreenLayer* addLayer(int32_t id, Picture* picture, ColourKey colourKey = ColourKey::none(),
                          int32_t frames = 1, Visible visible = Visible::No);
    // -1 removes every layer.
    void removeLayer(int32_t id);
    ScreenLayer* findLayer(int32_t id);
    // Each adds the layer's old rectangle (if shown) and its new one to the dirty rectangle.
    void moveLayer(int32_t id, int32_t left, int32_t top);
    void offsetLayer(int32_t id, int32_t dx, int32_t dy);
    // Each adds the layer's rectangle.
    void showLayer(int32_t id, PresentNow present = PresentNow::No);
    void hideLayer(int32_t id, PresentNow present = PresentNow::No);
    // Each adds the rectangle when the layer is shown.
    void setFrame(int32_t id, int32_t frame, PresentNow present = PresentNow::No);
    // frame + 1, back to 0 after the last.
    void nextFrame(int32_t id, PresentNow present = PresentNow::No);
    // Negative percentages are ignored.
    void setOpacity(int32_t id, int32_t percent);
    void invalidate(const platform::Rect& rect, PresentNow present = PresentNow::No);
    void invalidateLayer(int32_t id, PresentNow present = PresentNow::No);

    // ---- presenting
    // Composes the dirty rectangle (clipped to the screen) from the shown layers of non-zero
    // opacity, drawn over black, into the current composition, copies it into the back
    // buffer and shows it.
    // An empty dirty rectangle, or one entirely off the screen, does nothing.
    void present();
    // The same, drawing every shown layer (whatever its opacity) straight into the back
    // buffer: text and motion effects drawn this way stay out of the current composition.
    void presentDirect();
    // Composes any dirty area into the current composition, renders one transition step of
    // the kind over the whole back buffer (ScreenSteps.h) and shows the whole screen.
    void presentStep(int32_t kind, int32_t level, const Picture* picture = nullptr,
                     int32_t parameter = 0);
    // Draws straight into the back buffer (the compositions stay as they were) and shows
    // the whole screen: a movie's pictures. Any dirty area waits; present() after the
    // invalidation of the whole screen puts the game's picture back.
    void presentOver(const std::function<void(Picture& backBuffer)>& draw);
    // previous <- current, current <- the other compose picture, the whole screen dirty.
    void swapCompositions();

    // ---- tickers (slots 0..5; other slots are ignored)
    void setTicker(int slot, TickerRoutine routine, void* argument);
    void setTicker(int slot, TickerFunction routine);
    void clearTicker(int slot);
    void clearTickers();
    bool tickerSet(int slot);

    // The distortion routines of ticker slot 4: each draws a distorted copy of the current
    // composition into the back buffer, shows it and answers true. The Ticker forms take
    // the Screen as their argument.
    bool shake();
    bool rowTear();
    static bool shakeTicker(void* screen, uint32_t& spare);
    static bool rowTearTicker(void* screen, uint32_t& spare);

    // The current composition reduced to `percent` (area averaging) into a new 24-bit
    // picture of width * percent / 100 by height * percent / 100, handed to writer. False
    // when the Screen is not started or the size comes to nothing.
    bool thumbnail(int32_t percent, const std::function<void(const Picture&)>& writer);

    // ---- state
    OCLock& lock() { return m_lock; }
    platform::Rect screenRect() const;
    platform::Rect dirtyRect();
    // Read them under the Screen lock.
    const Picture& current() const { return *m_current; }
    const Picture& previous() const { return *m_previous; }
    const Picture& backBuffer() const { return m_back; }
    // The random numbers of the distortion routines.
    void seedRandom(uint32_t seed);

private:
    struct Ticker {
        // Shared, so that a routine that replaces its own slot keeps running to its end.
        std::shared_ptr<TickerFunction> routine;
        uint32_t spare = 0;
    };
    enum class Target { Composition, BackBuffer };

    ScreenLayer* layer(int32_t id);
    // Runs change on the layer under the lock (nothing when the id is not there), then
    // presents when asked.
    void changeLayer(int32_t id, PresentNow present, const std::function<void(ScreenLayer&)>& change);
    void addDirty(const platform::Rect& rect);
    void presentIf(PresentNow present);
    // present() into the current composition and from there into the back buffer, or
    // presentDirect() straight into the back buffer.
    void presentDirty(Target target);
    // Takes the dirty rectangle clipped to the screen (empty when nothing is to be done).
    platform::Rect takeDirty();
    void compose(Picture& into, const platform::Rect& area, Target target);
    // Copies area of the back buffer to the window; the back-buffer lock must be held.
    void showBackBuffer(const platform::Rect& area);
    bool runTickers();
    void threadBody();
    uint32_t random(uint32_t below);

    mutable OCLock m_lock;
    // Serialises writing the back buffer with handing it to the window, which happens
    // after the Screen lock is released. Taken inside the Screen lock, never around it.
    std::mutex m_backLock;
    platform::PresentTarget* m_window = nullptr;
    SurfacePicture m_back;
    std::unique_ptr<Picture> m_composition[2];
    Picture* m_current = nullptr;
    Picture* m_previous = nullptr;
    platform::Rect m_screenRect;
    std::map<int32_t, ScreenLayer> m_layers;
    platform::Rect m_dirty;
    std::array<Ticker, TickerSlots> m_tickers;
    platform::Event m_runEvent;
    platform::Event m_quitEvent;
    OCThreadHandle m_thread;
    PresentationClock m_clock;
    std::atomic<bool> m_active{false};
    bool m_started = false;

    // Distortion state, changed only by the routines (under the Screen lock).
    std::minstd_rand m_random;
    int32_t m_shakeShift = -1; // -1: draw a new shift and move left; else move right by it
    int32_t m_tearPhase = 0;
    bool m_tearUp = true;
};

} // namespace graphics
