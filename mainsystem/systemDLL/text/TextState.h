#pragma once
// The text subsystem's state inside the game object: the message window with the host
// that ties it to the game's Screen, waits and script, and the choice layout of CHOICE.INI
// for the choice buttons. attachText fills the frame's text hooks, the runtime's message
// seams and the skip-indicator seams, and registers the handlers of the message text and
// its inline tags.
#include "frame/OCGame.h"
#include "text/Backlog.h"
#include "text/ChoiceItem.h"
#include "text/ChoiceMenu.h"
#include "text/LayoutFiles.h"
#include "text/MessageHost.h"
#include "text/MessageWindow.h"
#include "text/RecollectionViewer.h"

#include <array>
#include <functional>
#include <memory>

namespace text {

// The game's host: the Screen of the graphics state, the click wait of the runtime, the
// script's variables, the scene through its hooks.
class GameMessageHost : public MessageHost {
public:
    explicit GameMessageHost(OCGame& game);

    void lockScreen() override;
    void unlockScreen() override;
    void addLayer(int32_t id, graphics::Picture& picture, graphics::ColourKey key, int32_t frames,
                  bool visible) override;
    void removeLayer(int32_t id) override;
    void moveLayer(int32_t id, int32_t left, int32_t top) override;
    void showLayer(int32_t id, bool present) override;
    void hideLayer(int32_t id, bool present) override;
    void setLayerFrame(int32_t id, int32_t frame, bool present) override;
    void nextLayerFrame(int32_t id, bool present) override;
    void setLayerOpacity(int32_t id, int32_t percent) override;
    void invalidate(const platform::Rect& screenRect, bool present) override;
    void present() override;
    void presentDirect() override;
    void setTicker(int32_t slot, std::function<bool()> routine) override;
    void clearTicker(int32_t slot) override;
    int32_t screenWidth() const override;
    int32_t screenHeight() const override;

    void messageWipe(int32_t steps) override;
    int32_t clickWait(int32_t limitMs) override;
    bool pauseText(int32_t ms) override;
    bool skipping() override;
    bool skippingWithoutDrawing() override;
    ScanString attribute(std::string_view tagText, std::string_view name,
                         std::string_view defaultValue) override;
    ScanString variableValue(std::string_view name) override;
    void recordText(const ScanString& piece) override;
    void showFacesOf(int32_t box) override;
    void hideFacesOf(int32_t box) override;
    bool loadPicture(graphics::MaskedPicture& picture, std::string_view name) override;
    bool loadScenePicture(graphics::MaskedPicture& picture, std::string_view name) override;

    // Where the backlog takes every piece (filled when the backlog attaches).
    std::function<void(const ScanString& piece)> backlog;

private:
    OCGame& m_game;
};

struct TextState : SubsystemState {
    static constexpr Subsystem slot = Subsystem::Text;

    explicit TextState(OCGame& game) : host(game), window(host), menu(game, host, window, choices) {}

    GameMessageHost host;
    MessageWindow window;
    ChoiceLayout choices;
    // terminology.ini was found: the game explains its terms (the settings dialog offers
    // the switch and the colour only then).
    bool termList = false;
    // The choices and their menu; its item makers are filled by whoever builds the game.
    ChoiceMenu menu;

    // Every piece the message window receives; the saved games' text history.
    Backlog backlog;
    // How the recollection viewer makes its five picture buttons (type 0), and what it
    // asks of the game; attachText fills the seams except linkItems.
    ChoiceEnvironment viewerEnv{host};
    ChoiceItemMakers viewerMakers;
    RecollectionSeams recollection;
    // The recollection viewer, until the player leaves it (script thread; the frame's
    // openBacklog hook). Nothing while it is already open.
    void openRecollection(OCGame& game);
    bool recollectionOpen() const { return m_viewerOpen; }

private:
    friend void attachText(OCGame& game);
    bool m_viewerOpen = false;
    std::array<bool, MessageBoxCount> m_hiddenForViewer{}; // the boxes the viewer hid
};

// The game's text state, attached on first use (at start-up, on the window thread, before
// any other thread runs); the graphics state must be attached before.
TextState& textState(OCGame& game);

// The text of the page, the comment a save takes when it is given none: the first pending
// text choice while a choice menu is shown, else the backlog's texts of the current page
// joined, without tags and without CR.
ScanString pageText(OCGame& game);
// The texts without their tags ('<' through the next '>') and without CR.
ScanString plainText(std::string_view text);

// The "メッセージ" values of SYSTEM.INI as the message window takes them.
MessageSettings messageSettings(const StartupValues& startup);

// Attaches the text state; fills the frame's text hooks (the backlog's among them), the
// runtime's message seams and skip-indicator seams; registers the message text and inline
// tag handlers, and attaches the choice menu (CHOICE, SELECT, the choice seams).
void attachText(OCGame& game);

} // namespace text
