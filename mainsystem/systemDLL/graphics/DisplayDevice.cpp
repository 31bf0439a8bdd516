/*
 * Works out the colour depth that a full-screen mode of a given size would use, and records it
 * with two state flags. setFullScreenMode asks the facts source for the desktop depth and the
 * modes, narrows the modes to one size with depthsFor and passes the result to chooseDisplayDepth.
 */
#include "graphics/DisplayDevice.h"

#include "platform/SystemInfo.h"

namespace graphics {

std::vector<int32_t> depthsFor(const std::optional<std::vector<DisplayMode>>& modes, int32_t width,
                               int32_t height) {
    if (!modes)
        return {16};
    std::vector<int32_t> depths;
    for (const DisplayMode& m : *modes) {
        if (depths.size() == MaxDisplayDepths)
            break;
        if (m.width == width && m.height == height)
            depths.push_back(m.bits);
    }
    return depths;
}

int32_t chooseDisplayDepth(int32_t desktopBits, std::span<const int32_t> depths) {
    int32_t chosen = 16;
    bool seen24 = false;
    // With a desktop depth of 16, {24, 32} meets 32 first and then replaces it with 24, while {32,
    // 24} meets 24 first and seen24 keeps 32 out.
    for (auto it = depths.rbegin(); it != depths.rend(); ++it) {
        if (*it == desktopBits)
            return desktopBits;
        if (*it == 24) {
            chosen = 24;
            seen24 = true;
        } else if (*it == 32 && !seen24) {
            chosen = 32;
        }
    }
    return chosen;
}

DisplayFactsSource platformDisplayFacts() {
    DisplayFactsSource s;
    s.desktopBits = [] { return platform::displayFacts().depth; };
    s.modes = []() -> std::optional<std::vector<DisplayMode>> {
        const platform::DisplayFacts f = platform::displayFacts();
        // A screen without a size is reported as modes that cannot be enumerated, so depthsFor
        // answers {16} instead of an empty list.
        if (f.width <= 0 || f.height <= 0)
            return std::nullopt;
        return std::vector<DisplayMode>{{f.width, f.height, f.depth}};
    };
    return s;
}

DisplayDevice::DisplayDevice(DisplayFactsSource facts) : m_facts(std::move(facts)) {}

void DisplayDevice::create() {
    m_created = true;
}

bool DisplayDevice::setFullScreenMode(int32_t width, int32_t height) {
    const int32_t desktop = m_facts.desktopBits ? m_facts.desktopBits() : 0;
    m_depths = depthsFor(m_facts.modes ? m_facts.modes() : std::nullopt, width, height);
    m_chosenDepth = chooseDisplayDepth(desktop, m_depths);
    m_fullScreen = true;
    return true;
}

void DisplayDevice::restore() {
    m_fullScreen = false;
}

void DisplayDevice::release() {
    m_fullScreen = false;
    m_created = false;
}

} // namespace graphics
