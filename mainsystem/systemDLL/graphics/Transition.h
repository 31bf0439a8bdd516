#pragma once
// Transitions: the old screen leaves and the staged scene arrives in named visual steps
// (TransitionEffects.h has the table), paced by the millisecond clock (StepPacing.h) and
// cut short by a click, a load or a quit. They run on the script thread and hold it for
// their whole duration.
//
// Each transition and message wipe that reaches the screen is reported as
// "transition<TAB>EFFECT<TAB>STEPS<TAB>DROPPED<TAB>MS<TAB>LAST": the steps rendered, the
// steps dropped because rendering fell behind, the milliseconds it took, and 1 when its
// last step was drawn (0 when it has no steps). Played to its end, a transition renders or
// drops every step it plans; a click leaves the steps after it out of both counts.
//
// A transition serves the captures armed for "transition" (automation/Capture.h), its
// steps numbered through both halves.
#include "graphics/MaskedPicture.h"
#include "graphics/StepPacing.h"
#include "graphics/TransitionEffects.h"

#include <cstdint>
#include <string_view>

class OCGame;

namespace graphics {

// The picture a transition holds between its halves: the rule picture of the rule
// effects, the solid screen of whiteout and blackout.
struct TransitionPicture {
    MaskedPicture picture;
    bool present() const { return !picture.empty(); }
};

// WIPE: hides the message boxes, plays the first half of the effect on the old screen,
// applies the staged scene and plays the second half. time is in tenths of a second
// (1600 ms when empty); option is the raster's phase step (16 when empty). Skipping or the
// SkipEffect setting drop the effect; skipping without drawing only records the pictures
// the scene names as seen. Throws exitException and loadException out of its waits.
void transition(OCGame& game, std::string_view effect, std::string_view time,
                std::string_view option);

// The two halves for screens that draw their own content between them: the same effects
// with the caller's top level, increment and step time. `held` keeps the rule or solid
// picture from the first half for the second. A caller that reports the steps passes a
// tally to add them to, and the steps to force for its captures.
void transitionOut(OCGame& game, std::string_view effect, int32_t maxLevel, int32_t increment,
                   uint32_t stepMs, TransitionPicture& held, PacingTally* tally = nullptr,
                   const ForcedSteps* forced = nullptr);
void transitionIn(OCGame& game, std::string_view effect, int32_t maxLevel, int32_t increment,
                  uint32_t stepMs, TransitionPicture& held, std::string_view option,
                  PacingTally* tally = nullptr, const ForcedSteps* forced = nullptr);
// The steps a half plans (its levels and its final level), rule pictures assumed to load.
int32_t transitionHalfSteps(std::string_view effect, bool firstHalf, int32_t maxLevel, int32_t increment);

// Reveals the dirty area with the blind (message boxes appearing or disappearing): levels
// rising by 256 / steps (16 when steps is negative), each step durationMs / steps long,
// or screen width / 16 ms when durationMs is not positive; then a present. Skipping, the
// SkipEffect setting or MessageEffect off only present.
void messageWipe(OCGame& game, int32_t steps, int32_t durationMs = -1);
// Its loop: the blind levels, the last of them as the final level (never dropped).
StepRun messageWipeRun(int32_t steps, int32_t durationMs, int32_t screenWidth);

// The background and the character pictures read again (reloadScenePictures) and shown
// with the "fade" transition over timeMs, the message boxes staying as they are: what a
// change of ExtraCG or shading in the settings dialog needs. Reported and skipped as WIPE's
// transitions are.
void reapplyPicturesWithFade(OCGame& game, uint32_t timeMs);

// The WIPE tag.
void wipeTag(OCGame& game, std::string_view entryText);

} // namespace graphics
