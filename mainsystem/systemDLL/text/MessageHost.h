#pragma once
// What the message window asks of the rest of the game: the Screen its boxes are layers
// of, the waits for the player, the script's variables and attribute rule, and the scene's
// faces. The game's host forwards to the Screen, the interpreter and the scene; tests give
// a recording one. Everything runs on the script thread unless noted.
#include "base/ScanString.h"
#include "graphics/ColourKey.h"
#include "platform/Surface.h"

#include <cstdint>
#include <functional>
#include <string_view>

namespace graphics {
class Picture;
class MaskedPicture;
} // namespace graphics

namespace text {

class MessageHost {
public:
    virtual ~MessageHost() = default;

    // ---- the Screen (its operations take the Screen's lock themselves)
    // The Screen's lock, held while drawing into a picture that may be on a shown layer
    // (the presentation thread composes under it). Recursive.
    virtual void lockScreen() = 0;
    virtual void unlockScreen() = 0;
    virtual void addLayer(int32_t id, graphics::Picture& picture, graphics::ColourKey key,
                          int32_t frames, bool visible) = 0;
    virtual void removeLayer(int32_t id) = 0;
    virtual void moveLayer(int32_t id, int32_t left, int32_t top) = 0;
    virtual void showLayer(int32_t id, bool present) = 0;
    virtual void hideLayer(int32_t id, bool present) = 0;
    virtual void setLayerFrame(int32_t id, int32_t frame, bool present) = 0;
    // Called from the presentation thread by the wait-cursor ticker.
    virtual void nextLayerFrame(int32_t id, bool present) = 0;
    virtual void setLayerOpacity(int32_t id, int32_t percent) = 0;
    virtual void invalidate(const platform::Rect& screenRect, bool present) = 0;
    virtual void present() = 0;
    virtual void presentDirect() = 0;
    // A ticker routine runs on the presentation thread every tick; it answers whether it
    // changed anything (the screen is then presented).
    virtual void setTicker(int32_t slot, std::function<bool()> routine) = 0;
    virtual void clearTicker(int32_t slot) = 0;
    virtual int32_t screenWidth() const = 0;
    virtual int32_t screenHeight() const = 0;

    // ---- the rest of the game
    // The wipe that reveals boxes appearing or disappearing.
    virtual void messageWipe(int32_t steps) = 0;
    // The click wait of a page end or K (limit in ms, -1 none); answers 1 when the player
    // picked a jump during it. Throws the engine's exceptions.
    virtual int32_t clickWait(int32_t limitMs) = 0;
    // The pause after a character shown progressively; true when the player clicked (the
    // rest of the page then appears at once). Throws the engine's exceptions.
    virtual bool pauseText(int32_t ms) = 0;
    // Skip mode, and skipping with the indicator (nothing is drawn then).
    virtual bool skipping() = 0;
    virtual bool skippingWithoutDrawing() = 0;
    // The runtime attribute rule and the value of a script variable.
    virtual ScanString attribute(std::string_view tagText, std::string_view name,
                                 std::string_view defaultValue) = 0;
    virtual ScanString variableValue(std::string_view name) = 0;
    // The backlog records every piece that reaches the message window.
    virtual void recordText(const ScanString& piece) = 0;
    // The face tied to a box, shown and hidden with it.
    virtual void showFacesOf(int32_t box) = 0;
    virtual void hideFacesOf(int32_t) {}
    // A picture looked up as the layout files name it; false when nothing opened.
    virtual bool loadPicture(graphics::MaskedPicture& picture, std::string_view name) = 0;
    // A picture of the picture folder as the scene finds its pictures (folder + name +
    // ".*"), with its transparency; false when nothing opened. A host without a picture
    // folder finds none.
    virtual bool loadScenePicture(graphics::MaskedPicture&, std::string_view) { return false; }
};

// Holds the Screen's lock for a scope.
class ScreenLock {
public:
    explicit ScreenLock(MessageHost& host) : m_host(host) { m_host.lockScreen(); }
    ~ScreenLock() { m_host.unlockScreen(); }
    ScreenLock(const ScreenLock&) = delete;
    ScreenLock& operator=(const ScreenLock&) = delete;

private:
    MessageHost& m_host;
};

} // namespace text
