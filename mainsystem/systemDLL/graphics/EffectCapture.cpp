/*
 * Serves the captures armed for one running effect. The constructor takes them over and fails
 * those out of range, loop translates the rest into the steps of one loop, and write stores the
 * back buffer for each capture of the step just shown. Whatever is still pending at destruction is
 * failed, so every capture taken ends either written or failed.
 */
#include "graphics/EffectCapture.h"

#include "graphics/Screen.h"
#include "resource/image/PictureLoader.h"

#include <cstring>
#include <mutex>

namespace graphics {

EffectCapture::EffectCapture(Screen& screen, frame::CaptureKind kind, std::string_view effect, int32_t plannedSteps)
    : m_screen(screen), m_effect(effect) {
    for (frame::ArmedCapture& c : frame::takeCaptures(kind)) {
        if (c.step >= plannedSteps) {
            const std::string range =
                plannedSteps > 0 ? " (0 to " + std::to_string(plannedSteps - 1) + ")" : std::string();
            frame::failCapture(c, "the " + std::string(frame::captureKindName(kind)) + " \"" + m_effect + "\" has " +
                                      std::to_string(plannedSteps) + " steps" + range);
            continue;
        }
        m_pending.push_back(std::move(c));
    }
}

EffectCapture::~EffectCapture() {
    for (const frame::ArmedCapture& c : m_pending)
        frame::failCapture(c, "the " + std::string(frame::captureKindName(c.kind)) + " \"" + m_effect +
                                  "\" ended before step " + std::to_string(c.step) + " was shown");
}

ForcedSteps EffectCapture::loop(int32_t first, int32_t count) {
    ForcedSteps forced;
    for (const frame::ArmedCapture& c : m_pending) {
        // Steps are made relative to the loop: with first = 10 and count = 5, a capture of step 12
        // is forced as 2, and shown(2) writes step 12.
        if (c.step >= first && c.step < first + count)
            forced.steps.push_back(c.step - first);
    }
    // The callback holds this, so it must not be called after the EffectCapture is gone.
    forced.shown = [this, first](int32_t step) { write(first + step); };
    return forced;
}

void EffectCapture::write(int32_t step) {
    // A copy of what was shown, taken under the Screen lock; encoding it (slow) is done
    // after the lock is let go, so that the presentation thread does not wait on it.
    Picture shown;
    {
        std::lock_guard lock(m_screen.lock());
        const Picture& back = m_screen.backBuffer();
        if (shown.create(back.width(), back.height(), back.bits()) && shown.imageBytes() == back.imageBytes())
            std::memcpy(shown.pixels(), back.pixels(), back.imageBytes());
        else
            shown.release();
    }
    const std::vector<uint8_t> png = shown.empty() ? std::vector<uint8_t>() : resource::image::encodePng(shown);
    // Captures of the same step share one PNG. Erasing them keeps the destructor from failing them
    // later; a failed copy still reaches writeCapture, with empty data.
    std::erase_if(m_pending, [&](const frame::ArmedCapture& c) {
        if (c.step != step)
            return false;
        frame::writeCapture(c, png);
        return true;
    });
}

} // namespace graphics
