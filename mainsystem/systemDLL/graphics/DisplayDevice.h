#pragma once
// The display device: what full-screen play asks of the display. The window's own
// full-screen mode scales the logical screen to the display with its aspect kept, so the
// display mode is never changed; the device still chooses the colour depth a mode change
// would have used, by the rule below, over the modes the platform reports.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace graphics {

struct DisplayMode {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bits = 0;
};

// At most this many depths are collected.
inline constexpr size_t MaxDisplayDepths = 256;

// The colour depths offered at exactly width x height, in the order of the modes (at most
// MaxDisplayDepths); {16} when the modes could not be enumerated.
std::vector<int32_t> depthsFor(const std::optional<std::vector<DisplayMode>>& modes, int32_t width,
                               int32_t height);

// The depth choice: walking the depths from the last to the first, the desktop's depth
// ends the walk and is chosen; otherwise 24 is chosen when seen, and 32 when seen unless
// 24 was chosen already. 16 when none of them is offered.
int32_t chooseDisplayDepth(int32_t desktopBits, std::span<const int32_t> depths);

// What the platform reports of the display: the desktop's depth and the modes it offers
// (none: they cannot be enumerated).
struct DisplayFactsSource {
    std::function<int32_t()> desktopBits;
    std::function<std::optional<std::vector<DisplayMode>>()> modes;
};
// The primary screen: its current mode is the one mode it reports.
DisplayFactsSource platformDisplayFacts();

class DisplayDevice {
public:
    explicit DisplayDevice(DisplayFactsSource facts = platformDisplayFacts());

    void create();
    // Chooses the depth for the size and answers true: the window's full screen needs no
    // mode change, so there is nothing that could fail.
    bool setFullScreenMode(int32_t width, int32_t height);
    void restore();
    void release();

    bool created() const { return m_created; }
    bool fullScreen() const { return m_fullScreen; }
    // The depth of the last setFullScreenMode (0 before any).
    int32_t chosenDepth() const { return m_chosenDepth; }
    const std::vector<int32_t>& depths() const { return m_depths; }

private:
    DisplayFactsSource m_facts;
    std::vector<int32_t> m_depths;
    int32_t m_chosenDepth = 0;
    bool m_created = false;
    bool m_fullScreen = false;
};

} // namespace graphics
