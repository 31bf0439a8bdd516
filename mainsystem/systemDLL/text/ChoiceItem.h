#pragma once
// Choice items: everything the player can pick on the game screen — the choices CHOICE
// collects (text choices, text buttons, picture buttons) and the term links of message
// text. Each item owns its pictures and Screen layers, knows its hit rectangle and answers
// the selection wait's three reactions (highlight, unhighlight, press). The menu decides
// when items are made, shown and discarded; the classes themselves are in
// text/ChoiceItems.h. Everything runs on the script thread, except the animated buttons'
// ticker (the presentation thread, under the Screen's lock).
#include "base/ScanString.h"
#include "frame/SelectionObject.h"
#include "graphics/MaskedPicture.h"
#include "text/LayoutFiles.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace resource {
class ResourceStream;
}

namespace text {

class MessageHost;

// What a pick of the item asks for.
enum TargetKind : int16_t {
    JumpTarget = 0,   // a jump to href
    TextFileLink = 1, // a term link: href names the explanation's text file
    ThumbnailPick = 2, // the gallery's kinds
    NextPage = 3,
    PreviousPage = 4,
};

inline constexpr int32_t ChoiceBackgroundLayer = 267;
inline constexpr int32_t CursorLeftLayer = 268;
inline constexpr int32_t CursorRightLayer = 269;

// The layer an item takes when attach is given none: 500 + 2 x value.
inline constexpr int32_t defaultItemLayer(int32_t value) { return 500 + 2 * value; }

// What every item shares with the others of the game: the host (Screen layers, pictures),
// the cursor marks on layers 268 and 269 (the size of one frame of their picture, 0 when
// none is shown), the message font, the terminology colour, the pause of a press and the
// random start of the animated buttons.
struct ChoiceEnvironment {
    explicit ChoiceEnvironment(MessageHost& h) : host(h) {}
    MessageHost& host;
    int32_t cursorWidth = 0;
    int32_t cursorHeight = 0;
    ScanString fontName;          // empty: the message window's default face
    // Pictures are looked up in the picture folder (with ".*" added), or as the layout
    // files name theirs (the recollection viewer's buttons, "data\\1REW.png").
    bool picturesFromGameFolder = false;
    int32_t fontSize = 0;         // of the text choices; 0: 24
    uint32_t termColour = 0x7F007F; // Windows colour value: red in the low byte
    // The pause of a press (500 ms); absent: the platform's sleep. Tests count instead.
    std::function<void(int32_t ms)> sleep;
    // A number 0 <= r < bound; absent: a pseudo-random one. Tests fix it.
    std::function<int32_t(int32_t bound)> random;

    void pause(int32_t ms) const;

    // A layout picture (the frames of the text choices) as the host loads it, decoded once
    // for every item of a menu that names it: each item gets its own copy. False, with the
    // picture released, when nothing loads. forgetLayoutPictures drops what was kept (the
    // menu does when it goes, so that a later menu reads the files again).
    bool loadLayoutPicture(graphics::MaskedPicture& picture, std::string_view name);
    void forgetLayoutPictures() { m_layoutPictures.clear(); }
    // 0 for a bound below 2.
    int32_t randomBelow(int32_t bound) const;

private:
    std::map<std::string, std::unique_ptr<graphics::MaskedPicture>, std::less<>> m_layoutPictures;
};

class ChoiceItem : public SelectionButton {
public:
    explicit ChoiceItem(ChoiceEnvironment& env);
    ~ChoiceItem() override;
    ChoiceItem(const ChoiceItem&) = delete;
    ChoiceItem& operator=(const ChoiceItem&) = delete;

    int32_t kindCode() const override { return 0xFFFF; }
    ScanString label() const override { return href; }
    ScanString target() const override { return href; }

    // Detaches the item; what the menu calls before dropping it.
    virtual void release();
    // The hit rectangle moved by (dx, dy), or to (x, y) keeping its size.
    virtual void moveBy(int32_t dx, int32_t dy);
    virtual void moveTo(int32_t x, int32_t y);
    // Joins the selection object: value and index stored (index = position), layerId -1
    // means defaultItemLayer(value). Picture items add their layer here.
    virtual void attach(SelectionObject* selection, int32_t value, int32_t position,
                        int32_t layerId = -1);
    // Hides the item, removes its layers and leaves the selection object.
    virtual void detach();
    virtual void show();
    virtual void hide();
    virtual void enable();
    virtual void disable();
    // The stream form: href (counted), target kind (2 bytes), value, visible, index (4 bytes
    // each), the hit rectangle (4 x 4 bytes). Subclasses write their own fields first.
    virtual void write(resource::ResourceStream& stream) const;
    virtual void read(resource::ResourceStream& stream);

    bool attached() const { return m_selection != nullptr; }
    SelectionObject* selection() const { return m_selection; }
    int32_t layerId() const { return m_layer; }

    ScanString href;
    int16_t targetKind = JumpTarget;
    bool discard = false; // a later menu reuses the item's position

protected:
    ChoiceEnvironment& m_env;
    SelectionObject* m_selection = nullptr;
    int32_t m_layer = -1;
};

// How the menu and the recollection viewer make their items: the classes of
// text/ChoiceItems.h in the game (choiceItemMakers), recording ones in tests.
struct ChoiceItemMakers {
    // A picture choice of CHOICE `type` 0, 1, 2, 3, 9, 10 or 17 made from `file` at (x, y);
    // toggleOn is the `disable` condition's result, the starting state of a toggle (17).
    // Null for any other type.
    std::function<std::unique_ptr<ChoiceItem>(int32_t type, std::string_view file, int32_t x,
                                              int32_t y, bool toggleOn)>
        picture;
    // A text button (a CHOICE with text and a position).
    std::function<std::unique_ptr<ChoiceItem>(std::string_view text, int32_t x, int32_t y)>
        textButton;
    // A text choice at CHOICE position 0 to 4 with the position's CHOICE.INI layout.
    std::function<std::unique_ptr<ChoiceItem>(const ChoiceButtonLayout& layout, int32_t position,
                                              std::string_view text)>
        textChoice;
};

} // namespace text
