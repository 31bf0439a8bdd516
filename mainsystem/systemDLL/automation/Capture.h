#pragma once
// Screens caught in the middle of an effect, independent of the clock: the autoplay act
// "capture KIND STEP PATH" arms a capture, and the next effect of KIND writes the screen
// as a PNG exactly as it presented its planned step STEP (0-based). That step is rendered
// even when it is late. Every capture armed for a kind is taken by the next effect of that
// kind; one that the effect cannot serve (the effect has no step STEP, or a click cut it
// short before it) fails the run, and so does one still armed when the run ends.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace frame {

// The effects a capture can wait for. A new kind is one entry here and one row in the
// name table of Capture.cpp; its effect takes its captures with takeCaptures.
enum class CaptureKind { Transition, Movie, Ending, Quake, Flash, Anim, Scroll };

std::optional<CaptureKind> captureKindNamed(std::string_view name);
std::string_view captureKindName(CaptureKind kind);
// The names of every kind, for messages: "transition, movie, ...".
std::string captureKindNames();

struct ArmedCapture {
    CaptureKind kind = CaptureKind::Transition;
    int32_t step = 0;
    std::string path;  // where the PNG goes
    std::string where; // "autoplay line N: capture ..." for messages
};

// Process-wide, like the run's status: the autoplay driver arms, the effects take.
void armCapture(ArmedCapture capture);
// Takes every capture armed for kind, in the order they were armed.
std::vector<ArmedCapture> takeCaptures(CaptureKind kind);
// Takes every capture still armed.
std::vector<ArmedCapture> takeAllCaptures();
bool captureArmed();

// Where a capture that cannot be served is reported (the autoplay driver ends the run);
// without a handler the failure is noted on the run's status.
void setCaptureFailureHandler(std::function<void(const std::string& message)> handler);
void failCapture(const ArmedCapture& capture, std::string_view why);

// Writes PNG bytes to the capture's path; false (and the capture failed) when it cannot.
bool writeCapture(const ArmedCapture& capture, const std::vector<uint8_t>& png);

} // namespace frame
