/*
 * Keeps a process-wide list of armed captures behind one mutex. Arming appends to it and the take
 * functions move entries out, so each armed capture reaches a single taker. Writing stores a taken
 * capture's PNG, and a failed write goes through failCapture, which tells the installed handler or
 * else notes the failure on the run status.
 */
#include "automation/Capture.h"

#include "automation/RunStatus.h"

#include <fstream>
#include <mutex>
#include <utility>

namespace frame {

namespace {

struct KindName {
    CaptureKind kind;
    std::string_view name;
};
constexpr KindName kKinds[] = {
    {CaptureKind::Transition, "transition"},
    {CaptureKind::Movie, "movie"},
    {CaptureKind::Ending, "ending"},
    {CaptureKind::Quake, "quake"},
    {CaptureKind::Flash, "flash"},
    {CaptureKind::Anim, "anim"},
    {CaptureKind::Scroll, "scroll"},
};

// Guards g_armed and g_onFailure. It is not recursive, so code holding it must not call another
// function here that locks it.
std::mutex g_mutex;
std::vector<ArmedCapture> g_armed;
std::function<void(const std::string&)> g_onFailure;

} // namespace

std::optional<CaptureKind> captureKindNamed(std::string_view name) {
    for (const KindName& k : kKinds) {
        if (k.name == name)
            return k.kind;
    }
    return std::nullopt;
}

std::string_view captureKindName(CaptureKind kind) {
    for (const KindName& k : kKinds) {
        if (k.kind == kind)
            return k.name;
    }
    return "?";
}

std::string captureKindNames() {
    std::string out;
    for (const KindName& k : kKinds) {
        if (!out.empty())
            out += ", ";
        out += k.name;
    }
    return out;
}

void armCapture(ArmedCapture capture) {
    std::lock_guard lock(g_mutex);
    g_armed.push_back(std::move(capture));
}

std::vector<ArmedCapture> takeCaptures(CaptureKind kind) {
    std::lock_guard lock(g_mutex);
    std::vector<ArmedCapture> taken;
    // The predicate moves a match out before its slot is erased. With transition, quake,
    // transition armed, taking Transition returns two captures and leaves the quake.
    std::erase_if(g_armed, [&](ArmedCapture& c) {
        if (c.kind != kind)
            return false;
        taken.push_back(std::move(c));
        return true;
    });
    return taken;
}

std::vector<ArmedCapture> takeAllCaptures() {
    std::lock_guard lock(g_mutex);
    return std::exchange(g_armed, {});
}

bool captureArmed() {
    std::lock_guard lock(g_mutex);
    return !g_armed.empty();
}

void setCaptureFailureHandler(std::function<void(const std::string& message)> handler) {
    std::lock_guard lock(g_mutex);
    g_onFailure = std::move(handler);
}

void failCapture(const ArmedCapture& capture, std::string_view why) {
    const std::string message = capture.where + ": " + std::string(why);
    std::function<void(const std::string&)> handler;
    {
        // The handler is copied so that it runs with the mutex free; otherwise one that calls
        // captureArmed or takeAllCaptures would deadlock.
        std::lock_guard lock(g_mutex);
        handler = g_onFailure;
    }
    if (handler)
        handler(message);
    else
        noteRunFailure(message);
}

bool writeCapture(const ArmedCapture& capture, const std::vector<uint8_t>& png) {
    std::ofstream out(capture.path, std::ios::binary | std::ios::trunc);
    if (!png.empty())
        out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    // Closing flushes buffered bytes, so a late write error shows in the stream state tested next,
    // as a failed open does. Empty png also fails, after the file has been truncated.
    out.close();
    if (png.empty() || !out) {
        failCapture(capture, "cannot write the capture " + capture.path);
        return false;
    }
    return true;
}

} // namespace frame
