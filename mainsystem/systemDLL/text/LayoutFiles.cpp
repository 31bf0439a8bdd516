/*
 * Turns sections of the settings files into plain layout structs. One routine reads the keys of a
 * box, and the readers for message boxes, the term box and choice buttons are built on it. The two
 * functions that take a data folder open the files and decide what stands in when one is not
 * found. Numbers are passed on as read, without range checks.
 */
#include "text/LayoutFiles.h"

#include "resource/SettingsFile.h"

namespace text {

BoxLayout readBoxLayout(IniFile& file, std::string_view section, int32_t emptyTransparency) {
    BoxLayout b;
    // In the order the files hold them, so each search starts where the last one ended.
    b.left = file.getNumber(section, "BoxLeft");
    b.top = file.getNumber(section, "Boxtop");
    b.width = file.getNumber(section, "BoxWidth");
    b.height = file.getNumber(section, "BoxHeight");
    b.marginLeft = file.getNumber(section, "MarginLeft");
    b.marginTop = file.getNumber(section, "MarginTop");
    b.marginRight = file.getNumber(section, "MarginRight");
    b.marginBottom = file.getNumber(section, "MarginBottom");
    b.frameLeft = file.getNumber(section, "frameleft");
    b.frameTop = file.getNumber(section, "frametop");
    b.frameName = file.get(section, "framename");
    const ScanString transparency = file.get(section, "transparency");
    // The fallback replaces an empty value and nothing else: a written "0" stays 0, a frame of no
    // opacity, while an empty one gives 50 by default.
    b.transparency = transparency.empty() ? emptyTransparency : transparency.toNumber();
    return b;
}

TextBoxLayouts readTextBoxLayouts(IniFile& file) {
    TextBoxLayouts boxes;
    for (int k = 0; k < MessageBoxCount; ++k)
        boxes[k] = readBoxLayout(file, ScanString::format("BOX%d", k).view());
    return boxes;
}

BoxLayout readTermBoxLayout(IniFile& file, bool fileFound, int32_t screenWidth,
                            int32_t screenHeight) {
    // With a file its values count as they stand: a missing BoxWidth gives 0, not the screen's
    // width.
    if (fileFound)
        return readBoxLayout(file, "BOX");
    BoxLayout b;
    b.width = screenWidth;
    b.height = screenHeight;
    b.marginLeft = 4;
    b.marginTop = 4;
    b.marginRight = 8;
    b.marginBottom = 8;
    return b;
}

ChoiceLayout readChoiceLayout(IniFile& file) {
    ChoiceLayout c;
    c.frameLeft = file.getNumber("BASE", "frameleft");
    c.frameTop = file.getNumber("BASE", "frametop");
    c.frameName = file.get("BASE", "framename");
    const ScanString transparency = file.get("BASE", "transparency");
    // The background is opaque by default, whereas the buttons' boxes read below fall back to 50.
    c.transparency = transparency.empty() ? 100 : transparency.toNumber();
    c.cursor = file.get("BASE", "cursor");
    for (int k = 0; k < 5; ++k) {
        // Kept in a local because its view serves every lookup of this pass.
        const ScanString section = ScanString::format("BOX%d", k);
        ChoiceButtonLayout& button = c.buttons[k];
        button.box = readBoxLayout(file, section.view());
        button.onFrameName = file.get(section.view(), "onFramename");
        button.pushFrameName = file.get(section.view(), "pushFramename");
        button.disableFrameName = file.get(section.view(), "disableFramename");
        button.onSE = file.get(section.view(), "onSE");
        button.pushSE = file.get(section.view(), "pushSE");
    }
    return c;
}

MessageLayouts readMessageLayoutFiles(std::string_view dataFolder, int32_t screenWidth,
                                      int32_t screenHeight) {
    MessageLayouts layouts;
    IniFile textBox;
    if (resource::openGameSettingsFile(textBox, "TEXTBOX.INI", dataFolder))
        layouts.boxes = readTextBoxLayouts(textBox);
    IniFile terminology;
    const bool found = resource::openGameSettingsFile(terminology, "terminology.ini", dataFolder);
    layouts.termBox = readTermBoxLayout(terminology, found, screenWidth, screenHeight);
    // Finding the file is enough to turn the terms on, whatever it holds.
    layouts.termList = found;
    return layouts;
}

ChoiceLayout readChoiceLayoutFile(std::string_view dataFolder) {
    IniFile choice;
    // Without the file the struct's defaults apply: empty names, zero sizes and a background
    // opacity of 100.
    if (!resource::openGameSettingsFile(choice, "CHOICE.INI", dataFolder))
        return ChoiceLayout{};
    return readChoiceLayout(choice);
}

} // namespace text
