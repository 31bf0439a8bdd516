// Byte 0 picks the code page (bit 0); the rest is split at NUL bytes into SYSTEM.INI,
// TEXTBOX.INI, terminology.ini (absent when empty), CHOICE.INI, ALIGN.INI, FACE.INI and a
// piece of message text.
#include "base/IniFile.h"
#include "frame/OCGame.h"
#include "graphics/SceneLayout.h"
#include "graphics/ScenePictures.h"
#include "graphics/SceneRecords.h"
#include "graphics/SceneStaging.h"
#include "platform/CodePage.h"
#include "resource/ResourceStream.h"
#include "text/LayoutFiles.h"
#include "text/MessageWindow.h"
#include "text/NullMessageHost.h"
#include "text/TextState.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

enum Part { System, TextBox, Terminology, Choice, Align, Face, Text, PartCount };

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    resource::setMissingFilePrompt(false);
    platform::setAnsiCodePage((data[0] & 1) ? 932 : 936);
    std::array<std::string_view, PartCount> parts;
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    for (int i = 0; i < PartCount; ++i) {
        const size_t end = i + 1 < PartCount ? rest.find('\0') : std::string_view::npos;
        parts[static_cast<size_t>(i)] = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    auto ini = [&](Part p) { return IniFile(std::string(parts[p])); };

    OCGame game;
    IniFile system = ini(System);
    game.applySystemIni(system);
    if (game.screenWidth <= 0 || game.screenHeight <= 0 || !screenSizeFits(game.screenWidth, game.screenHeight))
        std::abort();

    IniFile textBox = ini(TextBox), term = ini(Terminology), choice = ini(Choice);
    const text::TextBoxLayouts boxes = text::readTextBoxLayouts(textBox);
    const text::BoxLayout termBox =
        text::readTermBoxLayout(term, !parts[Terminology].empty(), game.screenWidth, game.screenHeight);
    (void)text::readChoiceLayout(choice);

    text::NullMessageHost host;
    text::MessageWindow window(host);
    text::MessageSettings settings = text::messageSettings(game.startup);
    // Fonts of hundreds of pixels and more (the platform takes up to 2048) cost a large
    // glyph render for every character measured, seconds per input here: the layouts, not
    // the rasteriser, are what this target is after.
    settings.fontSize = std::min(settings.fontSize, 160);
    window.configure(settings);
    window.setLayouts(boxes, termBox);
    // Short: with a large font every character is a large glyph to render.
    const std::string_view message = parts[Text].substr(0, 64);
    for (int k = 0; k < text::MessageBoxCount; ++k) {
        window.selectBox(k);
        window.arrive(message);
    }
    window.showTermText(message);
    window.hideTermBox();

    // Faces name the box they belong to; the scene hides the others and shows that one.
    IniFile align = ini(Align), face = ini(Face);
    graphics::PositionTable positions;
    positions.read(align);
    graphics::FaceTable faces;
    faces.read(face);
    int shown = 0;
    for (const graphics::FaceEntry& f : faces.entries()) {
        if (++shown > 4)
            break;
        if (!faces.find(f.name.view()))
            std::abort();
        window.hideVisibleBoxes(f.box, text::Reveal::Later);
        window.showBox(f.box, text::Reveal::Later);
        window.arrive(message);
    }
    graphics::StagedScene scene;
    int placed = 0;
    for (const graphics::AlignEntry& a : std::vector<graphics::AlignEntry>(positions.entries())) {
        if (++placed > 16)
            break;
        graphics::BustupRequest request;
        request.name = a.name;
        request.body = std::string_view("body");
        request.align = a.name;
        const int slot = graphics::stageBustup(scene, positions, request);
        if (slot >= 0)
            (void)graphics::bustupPlacement(scene.bustups[static_cast<size_t>(slot)], game.screenHeight);
    }
    return 0;
}
