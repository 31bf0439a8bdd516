#pragma once
// The captures an effect serves (automation/Capture.h): taken when the effect starts, with
// the number of steps it plans; each loop of the effect then forces its captured steps to
// be rendered and writes the back buffer as a PNG right after such a step is shown. A
// capture beyond the planned steps fails at once; one the effect never came to (a click
// cut it short) fails when the effect ends.
#include "automation/Capture.h"
#include "graphics/StepPacing.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace graphics {

class Screen;

class EffectCapture {
public:
    EffectCapture(Screen& screen, frame::CaptureKind kind, std::string_view effect, int32_t plannedSteps);
    ~EffectCapture();
    EffectCapture(const EffectCapture&) = delete;
    EffectCapture& operator=(const EffectCapture&) = delete;

    // The forced steps of a loop of `count` steps that begins at step `first` of the effect.
    ForcedSteps loop(int32_t first, int32_t count);

private:
    void write(int32_t step);

    Screen& m_screen;
    std::string m_effect;
    std::vector<frame::ArmedCapture> m_pending;
};

} // namespace graphics
