/*
 * Runs the QUAKE, FLASH and ANIM tags: each reads its attributes from the entry text, draws its
 * steps and, once it has run through, emits a "motion" report. QUAKE and ANIM keep time with a
 * MotionPacer, while FLASH hands its steps to transitionOut and transitionIn and collects their
 * counts in a tally. A quit or a load leaves waitStep as an exception, so what has to be undone
 * (held presentation, held repaint, temporary layers) sits in destructors. The advance event is
 * reset before the steps start, so an earlier click does not count against them.
 */
#include "graphics/Motion.h"

#include "base/OCException.h"
#include "base/Report.h"
#include "frame/OCGame.h"
#include "frame/Settings.h"
#include "graphics/EffectCapture.h"
#include "graphics/GraphicsState.h"
#include "graphics/Scene.h"
#include "graphics/ScenePictures.h"
#include "graphics/Scroll.h"
#include "graphics/Transition.h"
#include "platform/Clock.h"
#include "runtime/ClickWait.h"
#include "runtime/RuntimeState.h"
#include "script/Attributes.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>

namespace graphics {

namespace {

constexpr uint32_t DefaultQuakeStepMs = 50;
constexpr uint32_t AnimFrameMs = 100;
constexpr int32_t FlashLevels = 256;
constexpr int32_t FlashIncrement = 2;
// The layers QUAKE moves: the background, the five bust-ups, the picture records 0-4.
constexpr int32_t QuakeLayers[] = {0, 2, 3, 4, 5, 6, 1, 8, 9, 10, 11};

ScanString attribute(OCGame& game, std::string_view text, std::string_view name) {
    return script::runtimeAttribute(text, name, runtime::runtimeState(game).variables);
}

int32_t numberOr(const ScanString& value, int32_t fallback) {
    return value.empty() ? fallback : textrules::numberFromText(value.view());
}


// Negative times become 0 and oversized ones UINT32_MAX, where a plain cast would turn -1 into a
// wait of 49 days.
uint32_t nonNegative(int64_t value) {
    return static_cast<uint32_t>(std::clamp<int64_t>(value, 0, UINT32_MAX));
}

// The presentation thread stays away while the effect draws, and runs again however the
// effect ends.
class PresentationHold {
public:
    explicit PresentationHold(Screen& screen) : m_screen(screen) { m_screen.pausePresentation(); }
    ~PresentationHold() { m_screen.resumePresentation(); }
    PresentationHold(const PresentationHold&) = delete;
    PresentationHold& operator=(const PresentationHold&) = delete;

private:
    Screen& m_screen;
};

// The window's repaint is held while a frame animation plays (the frames go straight to
// the back buffer).
class PaintHold {
public:
    explicit PaintHold(OCGame& game) : m_game(game) { m_game.paintSuspended = 1; }
    ~PaintHold() { m_game.paintSuspended = 0; }
    PaintHold(const PaintHold&) = delete;
    PaintHold& operator=(const PaintHold&) = delete;

private:
    OCGame& m_game;
};

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

// The first deadline counts from construction, so a pacer is made right before its loop; loading
// done in between would eat into the first step.
MotionPacer::MotionPacer(OCGame& game, PacingClock clock)
    : m_events{game.quitEvent.event(), game.loadEvent.event(), game.advanceEvent.event()},
      m_clock(std::move(clock)), m_deadline(m_clock.now()) {}

bool MotionPacer::waitStep(uint32_t stepMs) {
    // The deadline grows by the step and not from the current time, so a slow step is made up by
    // shorter waits after it. With a deadline of 1000 and a step of 50, a clock at 1030 leaves 20
    // ms to wait; at 1070 the step is late and nothing is waited.
    m_deadline += stepMs;
    // The signed difference stays right when the 32-bit millisecond counter wraps.
    const auto ahead = static_cast<int32_t>(m_deadline - m_clock.now());
    m_late = ahead <= 0;
    platform::Event* events[] = {m_events.quit, m_events.load, m_events.advance};
    // A late step still polls the events with a zero wait, so quit and load are noticed even when
    // the drawing cannot keep up. The result is an index into the array above, whose order the
    // checks below rely on.
    const int woke = m_clock.wait(std::span<platform::Event* const>(events),
                                  m_late ? 0 : static_cast<uint32_t>(ahead));
    if (woke == 0)
        throw exitException();
    if (woke == 1)
        throw loadException();
    return woke == 2;
}

void hideBoxesForMotion(OCGame& game) {
    // Called on its own line because the || below would skip it whenever hideFaces returns true.
    // The wipe runs only if something was really hidden.
    const bool boxesHidden = callHook(game.hooks.text.hideMessageBoxes, false);
    if (hideFaces(game) || boxesHidden)
        messageWipe(game, 16);
}

void presentMotionStep(Screen& screen, const MotionPacer& pacer, const ForcedSteps& forced, int64_t step,
                       int64_t& rendered, int64_t& dropped) {
    // A step wanted by a capture is drawn even when late, and then counts as rendered. Steps
    // beyond INT32_MAX cannot be asked for.
    const bool forcedStep = step <= INT32_MAX && forced.contains(static_cast<int32_t>(step));
    if (pacer.late() && !forcedStep) {
        ++dropped;
        return;
    }
    screen.presentDirect();
    ++rendered;
    if (forcedStep)
        forced.shown(static_cast<int32_t>(step));
}

void reportMotion(std::string_view kind, int64_t rendered, int64_t dropped, uint32_t startMs) {
    report::emit("motion", {kind, std::to_string(rendered), std::to_string(dropped),
                            std::to_string(platform::tickMs() - startMs)});
}

// ---- QUAKE

Displacement quakeStep(int64_t i, int32_t x, int32_t y) {
    // With x = 10 a cycle gives 10, -10, -10, 10, whose running sum is 10, 0, -10, 0. A whole
    // cycle therefore leaves no net displacement, which is why the number of steps must be a
    // multiple of 4.
    const int64_t phase = i % 4;
    if (phase == 0 || phase == 3)
        return {x, y};
    return {-x, -y};
}

void moveQuakeLayers(Screen& screen, Displacement d) {
    // All the layers move together for the tickers that run beside the shake.
    std::lock_guard lock(screen.lock());
    for (const int32_t id : QuakeLayers)
        screen.offsetLayer(id, d.dx, d.dy);
}

void quakeTag(OCGame& game, std::string_view entryText) {
    const uint32_t start = platform::tickMs();
    const ScanString time = attribute(game, entryText, "time");
    const int32_t x = withinReach(numberOr(attribute(game, entryText, "x"), 0));
    const int32_t y = withinReach(numberOr(attribute(game, entryText, "y"), 0));
    ScanString count = attribute(game, entryText, "count");
    // Skipping counts as a missing count: the boxes are still hidden below, but nothing shakes and
    // nothing is reported.
    if (skipping(game) || playerSettings().SkipEffect != 0)
        count = ScanString();
    hideBoxesForMotion(game);
    if (count.empty())
        return;

    // One count is one full cycle, so "3" gives 12 steps. Zero or less gives no steps, yet the
    // final present and the report still happen. The product is 64-bit because four times a large
    // int would overflow.
    const int64_t steps =
        4 * static_cast<int64_t>(std::max(textrules::numberFromText(count.view()), 0));
    // The time here is in plain milliseconds for one step, unlike FLASH, where it is in tenths of
    // a second for the whole.
    const uint32_t stepMs =
        time.empty() ? DefaultQuakeStepMs : nonNegative(textrules::numberFromText(time.view()));
    Screen& screen = graphicsState(game).screen;
    game.advanceEvent.reset();
    EffectCapture capture(screen, frame::CaptureKind::Quake, "quake",
                          static_cast<int32_t>(std::min<int64_t>(steps, INT32_MAX)));
    const ForcedSteps forced =
        capture.loop(0, static_cast<int32_t>(std::min<int64_t>(steps, INT32_MAX)));
    MotionPacer pacer(game);
    int64_t rendered = 0;
    int64_t dropped = 0;
    for (int64_t i = 0; i < steps; ++i) {
        // The layers move on late steps too; leaving out a move along with its drawing would break
        // the cycle and leave the scene displaced.
        moveQuakeLayers(screen, quakeStep(i, x, y));
        presentMotionStep(screen, pacer, forced, i, rendered, dropped);
        // A click leaves the advance event set: the steps that remain follow without pauses.
        pacer.waitStep(stepMs);
    }
    // The last steps may have been dropped, so the resting position is presented once more.
    if (!skippingWithoutDrawing(game))
        screen.present();
    reportMotion("quake", rendered, dropped, start);
}

// ---- FLASH

bool flashColour(std::string_view src, uint32_t& colour) {
    // Exactly "#RRGGBB" is accepted; otherwise `colour` is left untouched and the caller tries src
    // as a picture name.
    if (src.size() != 7 || src[0] != '#')
        return false;
    uint32_t rgb = 0;
    for (size_t i = 1; i < 7; ++i) {
        const int d = hexDigit(src[i]);
        if (d < 0)
            return false;
        rgb = rgb << 4 | static_cast<uint32_t>(d);
    }
    // Red and blue change places to give 0x00BBGGRR: "#FF8000" is read as 0xFF8000 and becomes
    // 0x0080FF.
    colour = (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16;
    return true;
}

namespace {

// A colour is tried first, then a picture name; an empty src or a picture that does not load ends
// as a black picture of the screen's size.
void makeFlashPicture(OCGame& game, std::string_view src, MaskedPicture& picture) {
    picture.release();
    uint32_t colour = 0;
    if (flashColour(src, colour)) {
        if (picture.create(game.screenWidth, game.screenHeight, 24))
            picture.fill(colour);
        return;
    }
    if (!src.empty()) {
        PictureSource source = scenePictureSource(game);
        source.seen = nullptr;
        source.extraCg = false;
        if (loadScenePicture(picture, source, src, false, false) && !picture.empty())
            return;
    }
    picture.release();
    if (picture.create(game.screenWidth, game.screenHeight, 24))
        picture.fill(0);
}

// Layer 389 goes however the flash ends, before its picture does.
class FlashLayer {
public:
    explicit FlashLayer(Screen& screen) : m_screen(screen) {}
    ~FlashLayer() { m_screen.removeLayer(FlashLayerId); }
    FlashLayer(const FlashLayer&) = delete;
    FlashLayer& operator=(const FlashLayer&) = delete;

private:
    Screen& m_screen;
};

// The steps of one flash, in their order: the first half of `before`, its second half
// (over the flash picture), the first half of `after`, the hold, the second half of `after`.
struct FlashSteps {
    int32_t beforeOut = 0;
    int32_t beforeIn = 0;
    int32_t afterOut = 0;
    int32_t afterIn = 0;
    // The 1 is the hold, which is presented as a single step.
    int32_t total() const { return beforeOut + beforeIn + afterOut + 1 + afterIn; }
};

FlashSteps flashSteps(std::string_view before, std::string_view after) {
    FlashSteps s;
    if (!before.empty()) {
        s.beforeOut = transitionHalfSteps(before, true, FlashLevels, FlashIncrement);
        s.beforeIn = transitionHalfSteps(before, false, FlashLevels, FlashIncrement);
    }
    if (!after.empty()) {
        s.afterOut = transitionHalfSteps(after, true, FlashLevels, FlashIncrement);
        s.afterIn = transitionHalfSteps(after, false, FlashLevels, FlashIncrement);
    }
    return s;
}

} // namespace

void flashTag(OCGame& game, std::string_view entryText) {
    const uint32_t start = platform::tickMs();
    const ScanString src = attribute(game, entryText, "src");
    const ScanString wait = attribute(game, entryText, "wait");
    ScanString effect = attribute(game, entryText, "effect");
    ScanString before = attribute(game, entryText, "before");
    ScanString after = attribute(game, entryText, "after");
    const ScanString time = attribute(game, entryText, "time");
    const ScanString option = attribute(game, entryText, "option");
    // A count of zero or below still flashes once.
    const int32_t count = std::max(numberOr(attribute(game, entryText, "count"), 1), 1);
    hideBoxesForMotion(game);
    if (skippingWithoutDrawing(game))
        return;

    // Tenths of a second: "16" gives 1600 ms, the same as no time at all. The product is taken in
    // 64 bits and then clamped.
    const uint32_t totalMs =
        time.empty() ? 1600 : nonNegative(int64_t{textrules::numberFromText(time.view())} * 100);
    // Only the shared effect is dropped here; a `before` or `after` given by name is kept.
    if (skipping(game) || playerSettings().SkipEffect != 0 || totalMs == 0)
        effect = ScanString();
    // 128 is FlashLevels / FlashIncrement, so these must change together. The division rounds
    // down: 1600 ms gives 12 ms a step, and less than 128 ms gives 0.
    const uint32_t stepMs = totalMs / 128;
    // Also in tenths of a second: "5" holds the flash for 500 ms, and a missing value for 100 ms.
    const int32_t waitMs = static_cast<int32_t>(
        wait.empty()
            ? 100
            : std::min<int64_t>(nonNegative(int64_t{textrules::numberFromText(wait.view())} * 100),
                                INT32_MAX));
    // `before` falls back on effect, and `after` then on `before`, so the order of these two tests
    // matters. An effect alone serves both sides; with all three empty the flash comes and goes
    // without a transition.
    if (before.empty() && !effect.empty())
        before = effect;
    if (after.empty())
        after = before;

    Screen& screen = graphicsState(game).screen;
    PresentationHold hold(screen);
    game.advanceEvent.reset();
    MaskedPicture picture;
    makeFlashPicture(game, src.view(), picture);
    // Declared after the picture and the presentation hold, so it is destroyed before them:
    // presentation resumes only once the layer is gone.
    FlashLayer layer(screen);

    const FlashSteps per = flashSteps(before.view(), after.view());
    const int64_t planned = int64_t{per.total()} * count;
    EffectCapture capture(screen, frame::CaptureKind::Flash, "flash",
                          static_cast<int32_t>(std::min<int64_t>(planned, INT32_MAX)));
    PacingTally tally;
    TransitionPicture held;
    int64_t first = 0;
    // Gives each part of the flash its place in one running step count for the captures. If every
    // half took 128 steps, the first hold would be step 384 and the next part would start at 385.
    // The calls must follow the order of FlashSteps, and a part of no steps simply adds 0.
    auto loop = [&](int32_t steps) {
        const ForcedSteps forced =
            capture.loop(static_cast<int32_t>(std::min<int64_t>(first, INT32_MAX)), steps);
        first += steps;
        return forced;
    };
    for (int32_t n = 0; n < count; ++n) {
        const ForcedSteps beforeOut = loop(per.beforeOut);
        // `held` passes from this half to the matching transitionIn, so the flash layer has to
        // change between the two calls for the transition to lead to it.
        if (!before.empty())
            transitionOut(game, before.view(), FlashLevels, FlashIncrement, stepMs, held, &tally,
                          &beforeOut);
        // The previous round only hid its layer, so the id is freed before it is added again.
        screen.removeLayer(FlashLayerId);
        screen.addLayer(FlashLayerId, &picture, ColourKey::none(), 1);
        screen.moveLayer(FlashLayerId, 0, 0);
        screen.showLayer(FlashLayerId);
        const ForcedSteps beforeIn = loop(per.beforeIn);
        if (!before.empty())
            transitionIn(game, before.view(), FlashLevels, FlashIncrement, stepMs, held,
                         option.view(), &tally, &beforeIn);
        const ForcedSteps afterOut = loop(per.afterOut);
        if (!after.empty())
            transitionOut(game, after.view(), FlashLevels, FlashIncrement, stepMs, held, &tally,
                          &afterOut);
        const ForcedSteps holdStep = loop(1);
        // The hold goes around the transitions, so it is added to the tally by hand to keep the
        // reported count in line with the planned steps.
        screen.present();
        ++tally.rendered;
        if (holdStep.contains(0))
            holdStep.shown(0);
        runtime::genericWait(game, waitMs, false, false, false);
        // Hidden between the two halves of `after`, so that the second half leads back to the
        // scene without the flash; with no transition the scene is presented at once instead.
        screen.hideLayer(FlashLayerId);
        const ForcedSteps afterIn = loop(per.afterIn);
        if (!after.empty())
            transitionIn(game, after.view(), FlashLevels, FlashIncrement, stepMs, held,
                         option.view(), &tally, &afterIn);
        else
            screen.invalidateLayer(0, PresentNow::Yes);
    }
    // A click made during the flash is used up here and does not carry over to the next wait on
    // this event.
    game.advanceEvent.reset();
    if (!skippingWithoutDrawing(game))
        screen.invalidateLayer(0, PresentNow::Yes);
    reportMotion("flash", tally.rendered, tally.dropped, start);
}

// ---- ANIM

namespace {

// Maps picture records 0-4 to their layers, which are not consecutive: record 0 is on layer 1,
// records 1-4 on 8-11. The -1 is how animTag recognises a bad number.
int32_t animLayerId(int32_t num) {
    switch (num) {
    case 0:
        return 1;
    case 1:
        return 8;
    case 2:
        return 9;
    case 3:
        return 10;
    case 4:
        return 11;
    default:
        return -1;
    }
}

ScanString frameName(std::string_view src, int32_t frame) {
    char number[16];
    // At least three digits: frame 7 of "fire" is "fire007", while frame 1000 becomes "fire1000".
    // The buffer has room for the longest negative int32_t.
    std::snprintf(number, sizeof number, "%03d", frame);
    ScanString name(src);
    name.append(number);
    return name;
}

// The animation's own layer goes however the animation ends: the record's layer takes the
// id over when the last frame is staged.
class AnimLayer {
public:
    AnimLayer(Screen& screen, int32_t id) : m_screen(screen), m_id(id) {}
    ~AnimLayer() {
        if (m_on)
            m_screen.removeLayer(m_id);
    }
    AnimLayer(const AnimLayer&) = delete;
    AnimLayer& operator=(const AnimLayer&) = delete;
    void show(MaskedPicture& picture, int32_t x, int32_t y) {
        // animTag already holds this lock when it calls show, so it must be one that the same
        // thread can take again.
        std::lock_guard lock(m_screen.lock());
        m_screen.addLayer(m_id, &picture, ColourKey::none(), 1);
        m_screen.moveLayer(m_id, x, y);
        m_screen.showLayer(m_id);
        m_on = true;
    }
    void remove() {
        if (m_on)
            m_screen.removeLayer(m_id);
        // Keeps the destructor from removing the id a second time, when it already belongs to the
        // record's layer.
        m_on = false;
    }

private:
    Screen& m_screen;
    int32_t m_id;
    bool m_on = false;
};

// The frame becomes record num's staged picture, shown on its layer at once.
void stageFrame(OCGame& game, int32_t num, std::string_view name, int32_t x, int32_t y) {
    // num is not checked here: it must be 0-4, which animTag ensures through animLayerId.
    PictureRecord& record = graphicsState(game).scene.staged.layers[static_cast<size_t>(num)];
    record.name = ScanString(name);
    record.opacity = 100;
    record.zoom = 100;
    record.x = x;
    record.y = y;
    record.dirty = true;
    showPictureLayer(game, num);
    graphicsState(game).screen.present();
}

} // namespace

void animTag(OCGame& game, std::string_view entryText) {
    const uint32_t start = platform::tickMs();
    const int32_t num = numberOr(attribute(game, entryText, "num"), 4);
    const ScanString src = attribute(game, entryText, "src");
    const int32_t first = numberOr(attribute(game, entryText, "start"), 0);
    const int32_t last = numberOr(attribute(game, entryText, "end"), 0);
    const int32_t still = numberOr(attribute(game, entryText, "still"), 0);
    const int32_t x = withinReach(numberOr(attribute(game, entryText, "x"), 0));
    const int32_t y = withinReach(numberOr(attribute(game, entryText, "y"), 0));
    const int32_t id = animLayerId(num);
    // A num outside 0-4 ends the tag before anything is held, reset or reported.
    if (id < 0)
        return;

    Screen& screen = graphicsState(game).screen;
    PresentationHold hold(screen);
    // In this mode no frames play: the `still` frame is staged directly and the report carries
    // zero steps.
    if (playerSettings().MovieMode == 2) {
        stageFrame(game, num, frameName(src.view(), still).view(), x, y);
        reportMotion("anim", 0, 0, start);
        return;
    }

    game.clearInput();
    game.inputEvent.reset();
    game.advanceEvent.reset();
    // Both ends are included, so frames 2 to 5 make 4 steps. With the end before the start nothing
    // plays, but the last frame is still staged below.
    const int64_t planned = last >= first ? int64_t{last} - first + 1 : 0;
    int64_t rendered = 0;
    {
        PaintHold paint(game);
        MaskedPicture shown;
        MaskedPicture loaded;
        // Declared after `shown`, so the layer is removed before the picture it displays is
        // destroyed, also when an exception ends the loop.
        AnimLayer layer(screen, id);
        EffectCapture capture(screen, frame::CaptureKind::Anim, src.view(),
                              static_cast<int32_t>(std::min<int64_t>(planned, INT32_MAX)));
        const ForcedSteps forced =
            capture.loop(0, static_cast<int32_t>(std::min<int64_t>(planned, INT32_MAX)));
        PictureSource source = scenePictureSource(game);
        source.seen = nullptr;
        source.extraCg = false;
        MotionPacer pacer(game);
        // The 64-bit counter can step past a `last` of INT32_MAX, where a 32-bit one would
        // overflow.
        for (int64_t f = first; f <= last;) {
            // A frame that does not load leaves the previous one on the screen and still takes its
            // full step, so the timing of the rest is unchanged.
            if (loadScenePicture(loaded, source,
                                 frameName(src.view(), static_cast<int32_t>(f)).view(), false,
                                 false) &&
                !loaded.empty()) {
                // The new frame replaces the shown one only once it is whole.
                std::lock_guard lock(screen.lock());
                if (copyMaskedPicture(loaded, shown))
                    layer.show(shown, x, y);
            }
            // Late frames are presented as well, which is why the report always gives 0 dropped.
            screen.presentDirect();
            const int64_t step = f - first;
            ++rendered;
            if (step <= INT32_MAX && forced.contains(static_cast<int32_t>(step)))
                forced.shown(static_cast<int32_t>(step));
            // A click moves f past the last frame and so ends the loop; the code below then shows
            // the final frame, just as after a full run.
            f = pacer.waitStep(AnimFrameMs) ? int64_t{last} + 1 : f + 1;
        }
        game.advanceEvent.reset();
        // The temporary layer must go first, because stageFrame puts the record's picture on the
        // same layer id.
        layer.remove();
        stageFrame(game, num, frameName(src.view(), last).view(), x, y);
    }
    reportMotion("anim", rendered, 0, start);
}

} // namespace graphics
