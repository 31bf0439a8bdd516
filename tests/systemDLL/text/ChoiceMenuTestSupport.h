#pragma once
// Test support for the choice menu: items that record what the menu does to them, makers
// that record what they were asked to make, a host that also records the menu's layers and
// tickers, and the menu on a game whose runtime is attached. Everything the menu asks of
// the rest of the game goes to one log, in order.
#include "TextTestSupport.h"

#include "frame/OCGame.h"
#include "runtime/Attach.h"
#include "runtime/RuntimeState.h"
#include "text/ChoiceMenu.h"
#include "text/MessageWindow.h"

#include <memory>
#include <string>
#include <vector>

namespace choicetest {

using Lines = std::vector<std::string>;

// The menu's own layers and every ticker are logged besides what RecordingHost logs.
class MenuHost : public texttest::RecordingHost {
public:
    static bool menuLayer(int32_t id) { return id >= 267 && id <= 269; }
    void showLayer(int32_t id, bool present) override {
        RecordingHost::showLayer(id, present);
        if (menuLayer(id))
            log.push_back("show " + std::to_string(id));
    }
    void hideLayer(int32_t id, bool present) override {
        RecordingHost::hideLayer(id, present);
        if (menuLayer(id))
            log.push_back("hide " + std::to_string(id));
    }
    void removeLayer(int32_t id) override {
        RecordingHost::removeLayer(id);
        if (menuLayer(id))
            log.push_back("remove " + std::to_string(id));
    }
    void setTicker(int32_t slot, std::function<bool()> routine) override {
        RecordingHost::setTicker(slot, std::move(routine));
        log.push_back("ticker " + std::to_string(slot));
    }
    void clearTicker(int32_t slot) override {
        RecordingHost::clearTicker(slot);
        log.push_back("no ticker " + std::to_string(slot));
    }
};

// An item that logs its attach, show, press and release.
class RecordingItem : public text::ChoiceItem {
public:
    RecordingItem(text::ChoiceEnvironment& env, std::string name, Lines& log, platform::Rect r)
        : ChoiceItem(env), name(std::move(name)), m_log(log) {
        rect = r;
    }
    ~RecordingItem() override = default;
    void attach(SelectionObject* selection, int32_t value, int32_t position, int32_t layer) override {
        ChoiceItem::attach(selection, value, position, layer);
        m_log.push_back("attach " + name + " " + std::to_string(value) + " " + std::to_string(layerId()));
    }
    void show() override {
        ChoiceItem::show();
        m_log.push_back("show " + name);
    }
    void release() override {
        m_log.push_back("release " + name);
        ChoiceItem::release();
    }
    void highlight() override { ++highlights; }
    void press() override { m_log.push_back("press " + name); }

    std::string name;
    int highlights = 0;

private:
    Lines& m_log;
};

// Text choice k lies at (100, 100 + 60k) and is 200 x 50; buttons and pictures are 50 x 20
// at their place, a picture whose name holds "missing" has no size (nothing loaded).
inline platform::Rect textChoiceRect(int32_t k) { return {100, 100 + 60 * k, 300, 150 + 60 * k}; }

// Records "text POS TEXT", "button TEXT X Y", "picture TYPE FILE X Y ON|OFF" in `makes`.
inline text::ChoiceItemMakers recordingMakers(text::ChoiceEnvironment& env, Lines& log, Lines& makes) {
    text::ChoiceItemMakers m;
    m.textChoice = [&env, &log, &makes](const text::ChoiceButtonLayout&, int32_t position, std::string_view t) {
        makes.push_back("text " + std::to_string(position) + " " + std::string(t));
        return std::make_unique<RecordingItem>(env, std::string(t), log, textChoiceRect(position));
    };
    m.textButton = [&env, &log, &makes](std::string_view t, int32_t x, int32_t y) {
        makes.push_back("button " + std::string(t) + " " + std::to_string(x) + " " + std::to_string(y));
        return std::make_unique<RecordingItem>(env, std::string(t), log, platform::Rect{x, y, x + 50, y + 20});
    };
    m.picture = [&env, &log, &makes](int32_t type, std::string_view file, int32_t x, int32_t y,
                                     bool on) -> std::unique_ptr<text::ChoiceItem> {
        makes.push_back("picture " + std::to_string(type) + " " + std::string(file) + " " + std::to_string(x) + " " +
                        std::to_string(y) + (on ? " ON" : " OFF"));
        static constexpr int32_t types[] = {0, 1, 2, 3, 9, 10, 17};
        if (std::find(std::begin(types), std::end(types), type) == std::end(types))
            return nullptr;
        const bool missing = file.find("missing") != std::string_view::npos;
        return std::make_unique<RecordingItem>(env, std::string(file), log,
                                               missing ? platform::Rect{} : platform::Rect{x, y, x + 50, y + 20});
    };
    return m;
}

// CHOICE.INI's five buttons at (10 + k, 500 + k); the background and cursor pictures as
// the test names them.
inline text::ChoiceLayout choiceLayout(std::string_view background = {}, std::string_view cursor = {}) {
    text::ChoiceLayout layout;
    for (int32_t k = 0; k < 5; ++k) {
        layout.buttons[static_cast<size_t>(k)].box.left = 10 + k;
        layout.buttons[static_cast<size_t>(k)].box.top = 500 + k;
    }
    layout.frameName = background;
    layout.frameLeft = 40;
    layout.frameTop = 30;
    layout.transparency = 80;
    layout.cursor = cursor;
    return layout;
}

// The menu on a game with its runtime attached; the scene, the save, the sounds, the skip
// repaint and the skip indicator log what they are asked.
class MenuParts {
public:
    explicit MenuParts(OCGame& game, text::ChoiceLayout layout = choiceLayout())
        : game(game), rs(attach(game)), layout(std::move(layout)), window(host),
          menu(game, host, window, this->layout) {
        text::attachChoiceMenu(game, menu);
        menu.makers = recordingMakers(menu.env, host.log, makes);
        menu.scene.hideFaces = [this] { host.log.push_back("hide faces"); };
        menu.scene.fadeIn = [this](int32_t ms) { host.log.push_back("fade " + std::to_string(ms)); };
        menu.installButtonTicker = [this] { host.log.push_back("button ticker"); };
        game.hooks.runtime.saveGame = [this](int32_t slot, const ScanString& comment) {
            host.log.push_back("save " + std::to_string(slot) + " " + comment.str());
        };
        game.hooks.runtime.startIndicatorSkip = [this] {
            host.log.push_back("indicator skip");
            this->game.startHoldSkip();
            this->game.skipIndicatorShown = 1;
            return true;
        };
        game.hooks.graphics.transition = [this](const char* effect, const char* time) {
            host.log.push_back(std::string("transition ") + effect + " " + time);
        };
        game.hooks.text.hideClearedMessagePage = [this] { host.log.push_back("hide cleared page"); };
        game.hooks.text.openBacklog = [this] { host.log.push_back("backlog"); };
        rs.seams.sound.stopInterfaceSounds = [this] { host.log.push_back("stop 8-12"); };
    }
    ~MenuParts() { menu.close(); }

    void choice(std::string_view tagText) { menu.choiceTag(texttest::cp(tagText)); }
    RecordingItem* item(int32_t position) { return static_cast<RecordingItem*>(menu.itemAt(position)); }
    // The log from the first line that starts with `from` on, without the lines of the
    // prefixes left out.
    Lines logFrom(std::string_view from, std::initializer_list<std::string_view> leftOut = {"load ", "add "}) const {
        Lines out;
        bool on = from.empty();
        for (const std::string& line : host.log) {
            on = on || line.rfind(from, 0) == 0;
            bool left = false;
            for (std::string_view p : leftOut)
                left = left || line.rfind(p, 0) == 0;
            if (on && !left)
                out.push_back(line);
        }
        return out;
    }

    OCGame& game;
    runtime::RuntimeState& rs;
    text::ChoiceLayout layout;
    MenuHost host;
    text::MessageWindow window;
    text::ChoiceMenu menu;
    Lines makes;

private:
    static runtime::RuntimeState& attach(OCGame& g) {
        runtime::attachRuntime(g);
        return runtime::runtimeState(g);
    }
};

} // namespace choicetest
