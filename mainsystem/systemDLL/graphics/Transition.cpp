#include "graphics/Transition.h"

#include "base/Report.h"
#include "frame/OCGame.h"
#include "frame/Settings.h"
#include "graphics/EffectCapture.h"
#include "graphics/GraphicsState.h"
#include "graphics/Scene.h"
#include "graphics/ScenePictures.h"
#include "graphics/ScreenSteps.h"
#include "graphics/StepPacing.h"
#include "graphics/TransitionEffects.h"
#include "platform/Clock.h"
#include "resource/ResourceLookup.h"
#include "resource/image/PictureLoader.h"
#include "runtime/RuntimeState.h"
#include "script/Attributes.h"

#include <algorithm>
#include <string>

namespace graphics {

namespace {

constexpr int32_t DefaultRasterPhase = 16;

// A transition is no wait for the player: a click still cuts it short, but automation
// delivers its acts only where the game waits for the player, so that a scripted run plays
// every transition to its end and clicks through the pages it means.
StepPacer pacerFor(OCGame& game) {
    return StepPacer(PacingEvents{game.quitEvent.event(), game.loadEvent.event(), game.advanceEvent.event()},
                     nullptr);
}

// The rule picture of the rule effects, from the data folder, through the plain loader: a
// palette picture keeps its indices, which are the rule (its palette colours are not).
// Recorded as seen like every picture a transition loads; left empty when it cannot be
// read, and then the rule steps draw nothing.
void loadRulePicture(OCGame& game, std::string_view name, TransitionPicture& held) {
    held.picture.release();
    resource::ResourceStream stream;
    if (!resource::openPicture(stream, game.dataFolder.view(), name, false))
        return;
    graphicsState(game).scene.seen.recordLoadName(resource::compose(game.dataFolder.view(), name));
    resource::image::decodePlainPicture(stream, held.picture, false);
}

// Whiteout and blackout cover the old screen with this: one palette index everywhere.
void makeSolidScreen(OCGame& game, uint8_t index, TransitionPicture& held) {
    held.picture.release();
    if (held.picture.create(game.screenWidth, game.screenHeight, 8))
        held.picture.fill(index);
}

// What the first half needs before it runs.
void prepareBefore(OCGame& game, Effect effect, std::string_view name, TransitionPicture& held) {
    switch (effect) {
    case Effect::Whiteout:
        makeSolidScreen(game, 255, held);
        break;
    case Effect::Blackout:
        makeSolidScreen(game, 0, held);
        break;
    case Effect::Noize:
        loadRulePicture(game, "noize", held);
        break;
    case Effect::RulePicture:
        loadRulePicture(game, name, held);
        break;
    default:
        break;
    }
}

void runSteps(OCGame& game, const StepRun& steps, const Picture* picture, int32_t parameter,
              PacingTally& tally, const ForcedSteps* forced = nullptr) {
    if (steps.empty())
        return;
    Screen& screen = graphicsState(game).screen;
    StepPacer pacer = pacerFor(game);
    pacer.run(steps, [&](int32_t level) { screen.presentStep(steps.kind, level, picture, parameter); },
              tally, forced);
}

// The picture the steps of the kind read: the rule picture or the solid screen.
const Picture* stepPicture(const StepRun& steps, const TransitionPicture& held) {
    if (steps.kind == step::Rule || steps.kind == step::Solid)
        return held.present() ? &held.picture : nullptr;
    return nullptr;
}

// A rule picture that did not load draws nothing: those steps are not run at all.
bool runsBefore(const StepRun& steps, const TransitionPicture& held) {
    return !steps.empty() && ((steps.kind != step::Rule && steps.kind != step::Solid) || held.present());
}

bool runsAfter(const StepRun& steps, const TransitionPicture& held) {
    return !steps.empty() && (steps.kind != step::Rule || held.present());
}

// The steps a loop that runs plans: its levels and its final level.
int32_t plannedSteps(const StepRun& steps, bool runs) {
    return runs ? static_cast<int32_t>(steps.levels.size()) + (steps.hasFinal ? 1 : 0) : 0;
}

void runBefore(OCGame& game, const StepRun& steps, const TransitionPicture& held, PacingTally& tally,
               const ForcedSteps* forced = nullptr) {
    if (!runsBefore(steps, held))
        return;
    runSteps(game, steps, stepPicture(steps, held), 0, tally, forced);
}

void runAfter(OCGame& game, Effect effect, const StepRun& steps, const TransitionPicture& held,
              int32_t rasterPhase, PacingTally& tally, const ForcedSteps* forced = nullptr) {
    if (!runsAfter(steps, held))
        return;
    if (effect == Effect::Raster)
        graphicsState(game).screen.swapCompositions();
    runSteps(game, steps, stepPicture(steps, held), rasterPhase, tally, forced);
}

// Ends the loops the click ended: the click is taken, it does not also end the next wait.
void takeAdvance(OCGame& game, const PacingTally& tally) {
    if (tally.advanced)
        game.advanceEvent.reset();
}

void reportRun(std::string_view effect, const PacingTally& tally, uint32_t startMs) {
    report::emit("transition", {effect, std::to_string(tally.rendered), std::to_string(tally.dropped),
                                std::to_string(platform::tickMs() - startMs), tally.lastDrawn ? "1" : "0"});
}

// The presentation thread stays away from the layers while the scene is rebuilt, and runs
// again however the rebuild ends.
class PresentationPause {
public:
    explicit PresentationPause(Screen& screen) : m_screen(screen) { m_screen.pausePresentation(); }
    ~PresentationPause() { m_screen.resumePresentation(); }
    PresentationPause(const PresentationPause&) = delete;
    PresentationPause& operator=(const PresentationPause&) = delete;

private:
    Screen& m_screen;
};

int32_t rasterPhaseOf(std::string_view option) {
    return option.empty() ? DefaultRasterPhase : textrules::numberFromText(option);
}

} // namespace

void transition(OCGame& game, std::string_view effect, std::string_view time,
                std::string_view option) {
    const bool boxesHidden = callHook(game.hooks.text.hideMessageBoxes, false);
    if (hideFaces(game) || boxesHidden)
        messageWipe(game, 16);
    if (skippingWithoutDrawing(game)) {
        recordStagedPicturesSeen(graphicsState(game).scene.staged, scenePictureSource(game));
        return;
    }
    if (skipping(game) || playerSettings().SkipEffect != 0)
        effect = {};

    const uint32_t start = platform::tickMs();
    const EffectPlan plan = planTransition(effect, transitionTotalMs(time));
    Screen& screen = graphicsState(game).screen;
    TransitionPicture held;
    PacingTally tally;
    prepareBefore(game, plan.effect, plan.rulePicture.view(), held);
    // The steps of both halves, numbered through, for the captures of automation.
    const int32_t beforeSteps = plannedSteps(plan.before, runsBefore(plan.before, held));
    const int32_t afterSteps = plannedSteps(plan.after, runsAfter(plan.after, held));
    EffectCapture capture(screen, frame::CaptureKind::Transition, effect, beforeSteps + afterSteps);
    const ForcedSteps forcedBefore = capture.loop(0, beforeSteps);
    const ForcedSteps forcedAfter = capture.loop(beforeSteps, afterSteps);
    runBefore(game, plan.before, held, tally, &forcedBefore);
    {
        PresentationPause pause(screen);
        applyScene(game);
    }
    runAfter(game, plan.effect, plan.after, held, rasterPhaseOf(option), tally, &forcedAfter);
    takeAdvance(game, tally);
    screen.invalidateLayer(0);
    screen.present();
    reportRun(effect, tally, start);
}

void reapplyPicturesWithFade(OCGame& game, uint32_t timeMs) {
    reloadScenePictures(game);
    Screen& screen = graphicsState(game).screen;
    if (skippingWithoutDrawing(game)) {
        PresentationPause pause(screen);
        applyScene(game);
        return;
    }
    std::string_view effect = "fade";
    if (skipping(game) || playerSettings().SkipEffect != 0)
        effect = {};
    const uint32_t start = platform::tickMs();
    const EffectPlan plan = planTransition(effect, timeMs);
    TransitionPicture held;
    PacingTally tally;
    prepareBefore(game, plan.effect, {}, held);
    runBefore(game, plan.before, held, tally);
    {
        PresentationPause pause(screen);
        applyScene(game);
    }
    runAfter(game, plan.effect, plan.after, held, rasterPhaseOf({}), tally);
    takeAdvance(game, tally);
    screen.invalidateLayer(0);
    screen.present();
    reportRun(effect, tally, start);
}

void transitionOut(OCGame& game, std::string_view effect, int32_t maxLevel, int32_t increment,
                   uint32_t stepMs, TransitionPicture& held, PacingTally* tally, const ForcedSteps* forced) {
    const Effect e = effectNamed(effect);
    PacingTally own;
    PacingTally& t = tally ? *tally : own;
    const bool advancedBefore = t.advanced;
    t.advanced = false;
    prepareBefore(game, e, e == Effect::Noize ? std::string_view("noize") : effect, held);
    runBefore(game, beforeRun(e, maxLevel, increment, stepMs), held, t, forced);
    takeAdvance(game, t);
    t.advanced = t.advanced || advancedBefore;
}

void transitionIn(OCGame& game, std::string_view effect, int32_t maxLevel, int32_t increment,
                  uint32_t stepMs, TransitionPicture& held, std::string_view option, PacingTally* tally,
                  const ForcedSteps* forced) {
    const Effect e = effectNamed(effect);
    PacingTally own;
    PacingTally& t = tally ? *tally : own;
    const bool advancedBefore = t.advanced;
    t.advanced = false;
    runAfter(game, e, afterRun(e, maxLevel, increment, stepMs), held, rasterPhaseOf(option), t, forced);
    takeAdvance(game, t);
    t.advanced = t.advanced || advancedBefore;
    held.picture.release();
}

int32_t transitionHalfSteps(std::string_view effect, bool firstHalf, int32_t maxLevel, int32_t increment) {
    const Effect e = effectNamed(effect);
    const StepRun run = firstHalf ? beforeRun(e, maxLevel, increment, 0) : afterRun(e, maxLevel, increment, 0);
    return plannedSteps(run, !run.empty());
}

StepRun messageWipeRun(int32_t steps, int32_t durationMs, int32_t screenWidth) {
    StepRun run;
    run.kind = step::Blind;
    const int32_t increment = steps <= 0 ? 16 : std::max(256 / steps, 1);
    for (int32_t level = 0; level < 256; level += increment)
        run.levels.push_back(level);
    // The last level is the loop's final one, rendered even when late: the first step took
    // the dirty area, so the present after the loop has nothing left to show of the boxes.
    run.finalLevel = run.levels.back();
    run.levels.pop_back();
    const int32_t stepCount = steps <= 0 ? 16 : steps;
    run.stepMs = durationMs > 0 ? static_cast<uint32_t>(durationMs / stepCount)
                                : static_cast<uint32_t>(std::max(screenWidth, 0) / 16);
    return run;
}

void messageWipe(OCGame& game, int32_t steps, int32_t durationMs) {
    Screen& screen = graphicsState(game).screen;
    const PlayerSettings& settings = playerSettings();
    if (skipping(game) || settings.SkipEffect != 0 || settings.MessageEffect == 0) {
        screen.present();
        return;
    }
    const uint32_t start = platform::tickMs();
    const StepRun run = messageWipeRun(steps, durationMs, game.screenWidth);
    PacingTally tally;
    runSteps(game, run, nullptr, 0, tally);
    takeAdvance(game, tally);
    screen.present();
    reportRun("message", tally, start);
}

void wipeTag(OCGame& game, std::string_view entryText) {
    script::Variables& variables = runtime::runtimeState(game).variables;
    const ScanString effect = script::runtimeAttribute(entryText, "effect", variables);
    const ScanString time = script::runtimeAttribute(entryText, "time", variables);
    const ScanString option = script::runtimeAttribute(entryText, "option", variables);
    transition(game, effect.view(), time.view(), option.view());
}

} // namespace graphics
