/*
 * Turns a transition's name and total time into a plan of paced render steps; nothing is drawn
 * here. planTransition resolves the name to an Effect, then asks beforeRun for the steps on the
 * old picture and afterRun for those that reveal the new one. Both build their level lists with
 * rising or falling and pack them with run. An effect that lacks a half gets a default StepRun,
 * whose kind of -1 makes it empty.
 */
#include "graphics/TransitionEffects.h"

#include "graphics/ScreenSteps.h"

#include <algorithm>

namespace graphics {

namespace {

// The transform's turn, whatever the caller's top level: up to 46 degrees and back.
constexpr int32_t TransformAngle = 46;

// The upper bound is left out, so rising(256, 2) gives the 128 levels 0 to 254 and the caller
// supplies the end as finalLevel. The increment must be positive or the loop would not advance.
std::vector<int32_t> rising(int32_t below, int32_t increment) {
    std::vector<int32_t> levels;
    for (int32_t l = 0; l < below; l += increment)
        levels.push_back(l);
    return levels;
}

// Starts at the top level itself and leaves out 0: falling(256, 2) gives 256 down to 2, and 0
// follows as the final level.
std::vector<int32_t> falling(int32_t from, int32_t increment) {
    std::vector<int32_t> levels;
    for (int32_t l = from; l > 0; l -= increment)
        levels.push_back(l);
    return levels;
}

StepRun run(int32_t kind, std::vector<int32_t> levels, int32_t finalLevel, uint32_t stepMs) {
    StepRun r;
    r.kind = kind;
    r.levels = std::move(levels);
    r.finalLevel = finalLevel;
    r.stepMs = stepMs;
    return r;
}

} // namespace

Effect effectNamed(std::string_view name) {
    using textrules::equalsNoCase;
    struct Named {
        std::string_view name;
        Effect effect;
    };
    static constexpr Named table[] = {
        {"", Effect::None},          {"fade", Effect::Fade},         {"raster", Effect::Raster},
        {"spiral", Effect::Spiral},  {"whiteout", Effect::Whiteout}, {"blackout", Effect::Blackout},
        {"transform", Effect::Transform}, {"noize", Effect::Noize},  {"blind", Effect::Blind},
        {"over", Effect::None},      {"under", Effect::None},        {"slash", Effect::None},
        {"slash2", Effect::None},    {"tiny", Effect::None},         {"normal", Effect::None},
    };
    for (const Named& n : table) {
        if (equalsNoCase(name, n.name))
            return n.effect;
    }
    // An unknown name is no error: it is taken as the name of a rule picture.
    return Effect::RulePicture;
}

StepRun beforeRun(Effect effect, int32_t maxLevel, int32_t increment, uint32_t stepMs) {
    // An increment of zero or less would keep the level loops from advancing, so it counts as 1.
    increment = std::max(increment, 1);
    switch (effect) {
    case Effect::Spiral:
        return run(step::Swirl, rising(maxLevel, increment), maxLevel - 1, stepMs);
    case Effect::Whiteout:
    case Effect::Blackout:
        return run(step::Solid, rising(maxLevel, increment), maxLevel, stepMs);
    case Effect::Transform:
        // The caller's maxLevel plays no part here. An increment of 2 gives 23 angles, 0 to 44,
        // before the final 46.
        return run(step::RotateZoom, rising(TransformAngle, increment), TransformAngle, stepMs);
    default:
        return {};
    }
}

StepRun afterRun(Effect effect, int32_t maxLevel, int32_t increment, uint32_t stepMs) {
    increment = std::max(increment, 1);
    switch (effect) {
    case Effect::Fade:
        return run(step::Fade, rising(maxLevel, increment), maxLevel - 1, stepMs);
    case Effect::Raster:
        return run(step::Raster, rising(maxLevel, increment), maxLevel, stepMs);
    case Effect::Spiral:
        return run(step::Swirl, falling(maxLevel, increment), 0, stepMs);
    case Effect::Whiteout:
    case Effect::Blackout:
        // The before half ended on a solid screen, so a fade step does the revealing. It closes at
        // maxLevel, where Effect::Fade closes one below.
        return run(step::Fade, rising(maxLevel, increment), maxLevel, stepMs);
    case Effect::Transform:
        // Back by single degrees: twice the steps of the way there.
        return run(step::RotateZoom, falling(TransformAngle, std::max(increment / 2, 1)), 0, stepMs);
    case Effect::Noize:
    case Effect::RulePicture:
        return run(step::Rule, rising(maxLevel, increment), maxLevel - 1, stepMs);
    case Effect::Blind:
        return run(step::Blind, rising(maxLevel, increment), maxLevel - 1, stepMs);
    case Effect::None:
        return {};
    }
    return {};
}

EffectPlan planTransition(std::string_view effectName, uint32_t totalMs) {
    EffectPlan plan;
    plan.effect = effectNamed(effectName);
    if (plan.effect == Effect::Noize)
        plan.rulePicture = "noize";
    else if (plan.effect == Effect::RulePicture)
        plan.rulePicture = effectName;
    // Whole milliseconds: 1600 gives 12, and a total under 128 gives 0.
    const uint32_t stepMs = totalMs / 128;
    plan.before = beforeRun(plan.effect, 256, 2, stepMs);
    plan.after = afterRun(plan.effect, 256, 2,
                          plan.effect == Effect::Transform ? totalMs / 23 : stepMs);
    return plan;
}

uint32_t transitionTotalMs(std::string_view time) {
    if (time.empty())
        return 1600;
    // Clamping comes before the cast, since a negative number would turn into a huge unsigned one.
    // 15 tenths give 1500 ms.
    const int32_t tenths = textrules::numberFromText(time);
    // Beyond a day a transition is no longer a transition; the cap keeps the product in range.
    return static_cast<uint32_t>(std::clamp(tenths, 0, 864000)) * 100u;
}

} // namespace graphics
