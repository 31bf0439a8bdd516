#pragma once
// The font state of one text area: the face and size of its text, its main and ruby fonts,
// weight, slant and colour. Tags change the state; the handles are rebuilt lazily, when
// the next character is drawn, so any number of changes between two characters cost one
// font creation.
#include "base/ScanString.h"
#include "text/FontRecord.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace text {

inline constexpr uint32_t White = 0xFFFFFF;
inline constexpr uint32_t ShadowColour = 0x010101;
inline constexpr int32_t DefaultTextSize = 24;
inline constexpr int32_t RubyHeight = 10;

// The colour of a "#..." text: its hexadecimal digits read as one number (anything else is
// skipped), used as it stands as a Windows colour value, so "#0000FF" is red. Nothing for a
// text that does not start with "#".
std::optional<uint32_t> colourFromText(std::string_view text);

class TextFont {
public:
    TextFont();

    // The face and size every box is configured with (SYSTEM.INI, "ＭＳ Ｐゴシック" and 24
    // by default); applied at once.
    void configure(std::string_view face, int32_t size);
    const ScanString& configuredFace() const { return m_configuredFace; }
    int32_t configuredSize() const { return m_configuredSize; }

    // FONT: size -1 keeps the size; a face, when given, replaces the face. With neither, the
    // configured face and size come back.
    void setFont(std::optional<std::string_view> face, int32_t size);
    // /FONT: the configured face at size 24, whatever the configuration.
    void endFont();
    void setBold(bool on);
    void setItalic(bool on);
    void setColour(uint32_t colour) { m_colour = colour; }
    uint32_t colour() const { return m_colour; }

    std::string_view face() const { return m_main.face(); }
    // Character height in pixels (the logical height is its negative).
    int32_t size() const { return -m_main.logical.height; }
    bool bold() const { return m_main.logical.weight >= 700; }
    bool italic() const { return m_main.logical.italic != 0; }

    // Rebuilds the handles marked dirty; the main font is then the one text is drawn with.
    void select();
    // Null when no font could be made (nothing is drawn then). Call select() first.
    const platform::Font* mainFont() const { return m_main.font(); }
    const platform::Font* rubyFont() const { return m_ruby.font(); }

    // How many handles were made so far (for tests of the lazy rebuild).
    int creations() const { return m_creations; }

private:
    void setFace(std::string_view face);
    void setSize(int32_t size);

    ScanString m_configuredFace;
    int32_t m_configuredSize = DefaultTextSize;
    FontRecord m_main;
    FontRecord m_ruby;
    bool m_mainDirty = true;
    bool m_rubyDirty = true;
    uint32_t m_colour = White;
    int m_creations = 0;
};

} // namespace text
