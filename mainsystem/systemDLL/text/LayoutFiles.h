#pragma once
// The layout files the text subsystem reads at start-up, all in the settings-file dialect:
// TEXTBOX.INI (the ten message boxes, sections "BOX0" to "BOX9"), terminology.ini (the box
// of term explanations, section "BOX") and CHOICE.INI (the choice background "BASE" and the
// five choice buttons "BOX0" to "BOX4"). Missing numbers read 0.
#include "base/IniFile.h"
#include "base/ScanString.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace text {

struct BoxLayout {
    int32_t left = 0; // BoxLeft, Boxtop, BoxWidth, BoxHeight
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t marginLeft = 0;
    int32_t marginTop = 0;
    int32_t marginRight = 0;
    int32_t marginBottom = 0;
    int32_t frameLeft = 0; // the blank frame's size when there is no frame picture
    int32_t frameTop = 0;
    ScanString frameName;
    int32_t transparency = 50; // frame opacity percent
    friend bool operator==(const BoxLayout&, const BoxLayout&) = default;
};

// The ten keys of a box section; `transparency` takes `emptyTransparency` when empty.
BoxLayout readBoxLayout(IniFile& file, std::string_view section, int32_t emptyTransparency = 50);

inline constexpr int MessageBoxCount = 10;
using TextBoxLayouts = std::array<BoxLayout, MessageBoxCount>;

// TEXTBOX.INI; all boxes of zero size when the file is missing (empty text).
TextBoxLayouts readTextBoxLayouts(IniFile& file);

// The box of term explanations: terminology.ini, or without the file the whole screen with
// text insets 4, 4, 8, 8 and a blank frame at opacity 50.
BoxLayout readTermBoxLayout(IniFile& file, bool fileFound, int32_t screenWidth,
                            int32_t screenHeight);

struct ChoiceButtonLayout {
    BoxLayout box; // transparency 50 when empty
    ScanString onFrameName;
    ScanString pushFrameName;
    ScanString disableFrameName;
    ScanString onSE;
    ScanString pushSE;
    friend bool operator==(const ChoiceButtonLayout&, const ChoiceButtonLayout&) = default;
};

struct ChoiceLayout {
    int32_t frameLeft = 0; // position of the choice background
    int32_t frameTop = 0;
    ScanString frameName;      // the choice background (screen layer 267)
    int32_t transparency = 100; // its opacity
    ScanString cursor;         // the picture of the two cursor marks (layers 268, 269)
    std::array<ChoiceButtonLayout, 5> buttons;
    friend bool operator==(const ChoiceLayout&, const ChoiceLayout&) = default;
};

ChoiceLayout readChoiceLayout(IniFile& file);

// The files themselves, each looked for in the game folder and then in the data folder.
struct MessageLayouts {
    TextBoxLayouts boxes{};
    BoxLayout termBox;
    bool termList = false; // terminology.ini was found: the game explains its terms
};
MessageLayouts readMessageLayoutFiles(std::string_view dataFolder, int32_t screenWidth,
                                      int32_t screenHeight);
ChoiceLayout readChoiceLayoutFile(std::string_view dataFolder);

} // namespace text
