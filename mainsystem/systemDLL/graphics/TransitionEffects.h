#pragma once
// The named effects of transitions: what each does before the new scene is applied (on the
// old picture) and after (revealing the new one), as runs of step levels for the step
// renderers of the Screen (ScreenSteps.h).
//
//   effect      before                                   after
//   (empty)     -                                        -  (the new scene at once)
//   fade        -                                        kind 0: 0, 2, ..., 254, then 255
//   raster      -                                        swap compositions; kind 5: 0, 2,
//                                                        ..., 254 (phase step = option,
//                                                        16 when empty), then 256
//   spiral      kind 6: 0, 2, ..., 254, then 255         kind 6: 256, 254, ..., 2, then 0
//   whiteout    kind 3 with a white screen: 0, 2, ...,   kind 0: 0, 2, ..., 254, then 256
//               254, then 256
//   blackout    the same with a black screen             kind 0: 0, 2, ..., 254, then 256
//   transform   kind 2: angles 0, 2, ..., 44, then 46    kind 2: 46, 45, ..., 1, then 0,
//                                                        steps of total / 23
//   noize       the rule picture "noize"                 kind 1: 0, 2, ..., 254, then 255
//   blind       -                                        kind 4: 0, 2, ..., 254, then 255
//   over, under, slash, slash2, tiny, normal: the new scene at once
//   any other   that name as rule picture                kind 1: 0, 2, ..., 254, then 255
//
// Names compare without case. A transition steps by 2 every total / 128 ms; the two halves
// called separately (transitionOut, transitionIn) take the top level, the increment and the
// step time from their caller.
#include "base/ScanString.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace graphics {

enum class Effect {
    None, // empty, over, under, slash, slash2, tiny, normal
    Fade,
    Raster,
    Spiral,
    Whiteout,
    Blackout,
    Transform,
    Noize,
    Blind,
    RulePicture, // any other name: that rule picture
};

Effect effectNamed(std::string_view name);

// One paced loop: `levels` each rendered with `kind` and lasting stepMs, then `finalLevel`,
// which is always rendered (unless the loop has none). kind -1: nothing to do.
struct StepRun {
    int32_t kind = -1;
    std::vector<int32_t> levels;
    int32_t finalLevel = 0;
    bool hasFinal = true;
    uint32_t stepMs = 0;

    bool empty() const { return kind < 0; }
};

// The two halves with the caller's top level (256 in every use), increment and step time.
StepRun beforeRun(Effect effect, int32_t maxLevel, int32_t increment, uint32_t stepMs);
StepRun afterRun(Effect effect, int32_t maxLevel, int32_t increment, uint32_t stepMs);

// The plan of transition(effect, time): total = time * 100 ms, steps by 2 of total / 128 ms
// (the transform's second half: total / 23).
struct EffectPlan {
    Effect effect = Effect::None;
    ScanString rulePicture; // the data-folder picture the rule effects read
    StepRun before;
    StepRun after;
};
EffectPlan planTransition(std::string_view effectName, uint32_t totalMs);

// The total of a WIPE time attribute: tenths of a second, 1600 ms when empty.
uint32_t transitionTotalMs(std::string_view time);

} // namespace graphics
