#pragma once
// Test support for the message window: a host that keeps the Screen's layers as records
// and lets each test decide what the waits do, fonts from font.ini of a scratch folder
// (the default "宋体": Noto Serif CJK SC), and text given in UTF-8.
#include "fontshim/FontShimTesting.h"
#include "frame/Settings.h"
#include "graphics/MaskedPicture.h"
#include "platform/CodePage.h"
#include "resource/ResourceStream.h"
#include "resource/image/PictureLoader.h"
#include "script/Attributes.h"
#include "script/Variables.h"
#include "text/MessageHost.h"
#include "text/TextArea.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace texttest {

// Engine text from UTF-8 (the tests run in code page 936).
inline std::string cp(std::string_view utf8) { return platform::fromUtf8(utf8); }

// The character codes of UTF-8 text in the code page.
inline std::vector<uint32_t> codes(std::string_view utf8) {
    const std::string bytes = cp(utf8);
    std::vector<uint32_t> out;
    for (size_t i = 0; i < bytes.size(); i += platform::charLength(bytes, i))
        out.push_back(platform::charCode(bytes, i, platform::ansiCodePage()));
    return out;
}

// A scratch folder that becomes the current folder, with fontshim reading its font.ini
// (none: every font is "宋体"); the player's settings are put back afterwards.
class TextFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "vn-text-XXXXXX").string();
        m_folder = mkdtemp(pattern.data());
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(m_folder);
        fontshim::testing::reset(m_folder.string());
        // As after start-up: a missing picture is no question for the player.
        resource::setMissingFilePrompt(false);
        PlayerSettings& s = playerSettings();
        m_saved = {s.Antialiasing, s.MessageSpeed, s.BackgroundTrans, s.terminologyExplanation};
        s.Antialiasing = 1;
        s.MessageSpeed = 0;
        s.BackgroundTrans = 1;
        s.terminologyExplanation = 0;
    }
    void TearDown() override {
        PlayerSettings& s = playerSettings();
        s.Antialiasing = m_saved[0];
        s.MessageSpeed = static_cast<uint16_t>(m_saved[1]);
        s.BackgroundTrans = m_saved[2];
        s.terminologyExplanation = m_saved[3];
        std::filesystem::current_path(m_previous);
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }
    const std::filesystem::path& folder() const { return m_folder; }

private:
    std::filesystem::path m_folder;
    std::filesystem::path m_previous;
    std::array<uint32_t, 4> m_saved{};
};

struct Layer {
    graphics::Picture* picture = nullptr;
    graphics::ColourKey key;
    int32_t frames = 1;
    int32_t frame = 0;
    int32_t left = 0;
    int32_t top = 0;
    bool visible = false;
    int32_t opacity = 100;
};

// The host: layers as records, every call written to a log, waits answered by the test.
class RecordingHost : public text::MessageHost {
public:
    void lockScreen() override { ++locks; }
    void unlockScreen() override { --locks; }
    void addLayer(int32_t id, graphics::Picture& picture, graphics::ColourKey key, int32_t frames,
                  bool visible) override {
        layers[id] = Layer{&picture, key, std::max(frames, 1), 0, 0, 0, visible, 100};
        log.push_back("add " + std::to_string(id));
    }
    void removeLayer(int32_t id) override { layers.erase(id); }
    void moveLayer(int32_t id, int32_t left, int32_t top) override {
        if (auto it = layers.find(id); it != layers.end()) {
            it->second.left = left;
            it->second.top = top;
        }
    }
    void showLayer(int32_t id, bool) override {
        if (auto it = layers.find(id); it != layers.end())
            it->second.visible = true;
    }
    void hideLayer(int32_t id, bool) override {
        if (auto it = layers.find(id); it != layers.end())
            it->second.visible = false;
    }
    void setLayerFrame(int32_t id, int32_t frame, bool) override {
        if (auto it = layers.find(id); it != layers.end())
            it->second.frame = frame;
    }
    void nextLayerFrame(int32_t id, bool) override {
        if (auto it = layers.find(id); it != layers.end())
            it->second.frame = (it->second.frame + 1) % it->second.frames;
    }
    void setLayerOpacity(int32_t id, int32_t percent) override {
        if (auto it = layers.find(id); it != layers.end())
            it->second.opacity = percent;
    }
    void invalidate(const platform::Rect& r, bool) override { dirty = dirty.united(r); }
    void present() override { log.push_back("present"); }
    void presentDirect() override { ++directPresents; }
    void setTicker(int32_t slot, std::function<bool()> routine) override {
        tickers[slot] = std::move(routine);
    }
    void clearTicker(int32_t slot) override { tickers.erase(slot); }
    int32_t screenWidth() const override { return 800; }
    int32_t screenHeight() const override { return 600; }

    void messageWipe(int32_t steps) override { log.push_back("wipe " + std::to_string(steps)); }
    int32_t clickWait(int32_t limitMs) override {
        log.push_back("wait " + std::to_string(limitMs));
        return onClickWait ? onClickWait(limitMs) : 0;
    }
    bool pauseText(int32_t ms) override {
        pauses.push_back(ms);
        if (clicks.empty())
            return false;
        const bool c = clicks.front();
        clicks.pop_front();
        return c;
    }
    bool skipping() override { return skip; }
    bool skippingWithoutDrawing() override { return skipWithoutDrawing; }
    ScanString attribute(std::string_view tagText, std::string_view name,
                         std::string_view defaultValue) override {
        return script::runtimeAttribute(tagText, name, variables, defaultValue);
    }
    ScanString variableValue(std::string_view name) override {
        const script::Variable* v = variables.find(name);
        return v ? v->value : ScanString();
    }
    void recordText(const ScanString& piece) override { recorded.push_back(piece.str()); }
    void showFacesOf(int32_t box) override { log.push_back("faces " + std::to_string(box)); }
    bool loadPicture(graphics::MaskedPicture& picture, std::string_view name) override {
        log.push_back("load " + std::string(name));
        return resource::image::loadPicture(false, picture, name, false);
    }

    // How many log lines start with the prefix.
    int count(std::string_view prefix) const {
        int n = 0;
        for (const std::string& line : log)
            n += line.rfind(prefix, 0) == 0;
        return n;
    }

    std::map<int32_t, Layer> layers;
    std::vector<std::string> log;
    std::vector<std::string> recorded;
    std::vector<int32_t> pauses;
    std::deque<bool> clicks; // what the progressive pauses answer, in turn
    std::map<int32_t, std::function<bool()>> tickers;
    std::function<int32_t(int32_t)> onClickWait;
    platform::Rect dirty;
    int directPresents = 0;
    int locks = 0; // held now
    bool skip = false;
    bool skipWithoutDrawing = false;
    script::Variables variables;
};

// The characters of an area's page as (text, x, y), the text in UTF-8.
struct Spot {
    std::string character;
    int32_t x;
    int32_t y;
    friend bool operator==(const Spot&, const Spot&) = default;
    friend std::ostream& operator<<(std::ostream& os, const Spot& s) {
        return os << s.character << "@(" << s.x << "," << s.y << ")";
    }
};

inline std::string utf8Of(uint32_t code) {
    std::string bytes;
    if (code > 0xFF)
        bytes += static_cast<char>(code >> 8);
    bytes += static_cast<char>(code & 0xFF);
    return platform::toUtf8(bytes);
}

inline std::vector<Spot> spots(const text::TextArea& area) {
    std::vector<Spot> out;
    for (const text::PlacedChar& c : area.placed())
        out.push_back({utf8Of(c.code), c.x, c.y});
    return out;
}

// The page as lines of text (UTF-8), split where y changes.
inline std::vector<std::string> lines(const text::TextArea& area) {
    std::vector<std::string> out;
    int32_t y = INT32_MIN;
    for (const text::PlacedChar& c : area.placed()) {
        if (c.y != y) {
            out.emplace_back();
            y = c.y;
        }
        out.back() += utf8Of(c.code);
    }
    return out;
}

} // namespace texttest
