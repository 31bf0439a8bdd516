/*
 * Setters edit two font records and mark them dirty, and select() later turns the marked ones into
 * fonts. A face change marks both records, while size, bold and italic mark only the main one, so
 * ruby keeps its fixed height. Colour is held apart from the records and never causes a rebuild.
 */
#include "text/TextFont.h"

#include "platform/CodePage.h"

namespace text {

std::optional<uint32_t> colourFromText(std::string_view text) {
    if (text.empty() || text.front() != '#')
        return std::nullopt;
    uint32_t value = 0;
    for (char c : text.substr(1)) {
        uint32_t digit;
        if (c >= '0' && c <= '9')
            digit = uint32_t(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = uint32_t(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = uint32_t(c - 'A' + 10);
        else
            continue;
        // Skipped characters take no digit place, so "#1G2" gives 0x12; past eight digits the
        // earliest ones shift out.
        value = value << 4 | digit;
    }
    return value;
}

TextFont::TextFont() : m_configuredFace(platform::fromUtf8(DefaultFaceUtf8)) {
    m_ruby.logical.height = -RubyHeight;
    setFace(m_configuredFace);
    setSize(m_configuredSize);
}

void TextFont::configure(std::string_view face, int32_t size) {
    // An empty face or a size of zero or less keeps the value configured before.
    if (!face.empty())
        m_configuredFace = face;
    if (size > 0)
        m_configuredSize = size;
    setFace(m_configuredFace);
    setSize(m_configuredSize);
}

void TextFont::setFace(std::string_view face) {
    if (face == m_main.face())
        return;
    m_main.setFace(face);
    m_ruby.setFace(face);
    m_mainDirty = true;
    m_rubyDirty = true;
}

void TextFont::setSize(int32_t size) {
    // Heights are stored negated, so size 24 compares as -24; an unchanged size costs no rebuild.
    if (m_main.logical.height == -size)
        return;
    m_main.logical.height = -size;
    m_mainDirty = true;
}

void TextFont::setFont(std::optional<std::string_view> face, int32_t size) {
    if (!face && size == -1) {
        setFace(m_configuredFace);
        setSize(m_configuredSize);
        return;
    }
    if (face)
        setFace(*face);
    if (size != -1)
        setSize(size);
}

void TextFont::endFont() {
    setFace(m_configuredFace);
    setSize(DefaultTextSize);
}

void TextFont::setBold(bool on) {
    // 700 is also the threshold bold() tests against.
    m_main.logical.weight = on ? 700 : 400;
    m_mainDirty = true;
}

void TextFont::setItalic(bool on) {
    m_main.logical.italic = on ? 1 : 0;
    m_mainDirty = true;
}

void TextFont::select() {
    if (m_mainDirty) {
        createFont(m_main);
        ++m_creations;
        // Cleared whatever createFont yields, so another attempt waits for the next change.
        m_mainDirty = false;
    }
    if (m_rubyDirty) {
        createFont(m_ruby);
        ++m_creations;
        m_rubyDirty = false;
    }
}

} // namespace text
