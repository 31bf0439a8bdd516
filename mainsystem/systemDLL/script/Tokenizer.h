#pragma once
// Cuts preprocessed script text into tokens: tags in angle brackets and runs of message
// text. Whether a line break is message text depends on the text-mode flag: text runs and
// the inline text tags set it, WIPE, CHOICE, MARKER and paragraph breaks clear it.
#include <cstdint>
#include <string_view>

namespace script {

struct Token {
    // The tag's code, tag::Text for message text, tag::Unknown (0) for a tag that is not in
    // the table (the loader drops it).
    uint16_t code = 0;
    // A tag's raw source from '<' through its end character; a text run as written.
    std::string_view text;
};

class Tokenizer {
public:
    // textMode is the script's flag; it is read and changed as tokens are taken.
    Tokenizer(std::string_view text, bool& textMode) : m_text(text), m_textMode(textMode) {}

    // The next token; false when the text is exhausted.
    bool next(Token& token);

    size_t position() const { return m_pos; }

private:
    void tag(Token& token);
    void textRun(Token& token);

    std::string_view m_text;
    bool& m_textMode;
    size_t m_pos = 0;
};

} // namespace script
