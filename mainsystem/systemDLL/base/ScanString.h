#pragma once
// The engine's byte string with a scan position. All script and file text is byte text in
// the game's code page; operations that walk characters never split a double-byte one.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class ScanString {
public:
    static constexpr size_t npos = std::string::npos;

    ScanString() = default;
    ScanString(std::string_view text) { assign(text); }
    ScanString(const char* text) { assign(text ? std::string_view(text) : std::string_view()); }

    // Storage grows in steps of 64 bytes (at least doubling, so that appending stays linear).
    ScanString& assign(std::string_view text);
    ScanString& append(std::string_view text);
    ScanString& append(char c);
    ScanString& operator=(std::string_view text) { return assign(text); }
    ScanString& operator=(const char* text) { return assign(text ? std::string_view(text) : std::string_view()); }
    ScanString& operator=(const std::string& text) { return assign(text); }
    ScanString& operator+=(std::string_view text) { return append(text); }
    ScanString& operator+=(char c) { return append(c); }
    void clear();

    size_t size() const { return m_text.size(); }
    bool empty() const { return m_text.empty(); }
    const char* data() const { return m_text.data(); }
    const char* c_str() const { return m_text.c_str(); }
    std::string_view view() const { return m_text; }
    const std::string& str() const { return m_text; }
    operator std::string_view() const { return m_text; }
    char operator[](size_t i) const { return m_text[i]; }
    uint8_t byteAt(size_t i) const { return static_cast<uint8_t>(m_text[i]); }

    // The scan position, kept within [0, size()].
    size_t pos() const { return m_pos; }
    void setPos(size_t pos) { m_pos = pos > m_text.size() ? m_text.size() : pos; }

    // The bytes in [from, to); positions are clipped to the text.
    ScanString substring(size_t from, size_t to) const;

    // Byte-exact search, and search with ASCII letters compared without case. A match
    // only begins on a whole character of the active code page (from must be one), so a
    // trail byte that looks like an ASCII letter is never taken for the start of a match.
    size_t find(std::string_view needle, size_t from = 0) const;
    size_t find(char c, size_t from = 0) const { return find(std::string_view(&c, 1), from); }
    size_t findNoCase(std::string_view needle, size_t from = 0) const;
    bool startsWith(std::string_view prefix) const { return view().substr(0, prefix.size()) == prefix; }
    // The first character (whole, code-page aware) that is one of the single-byte
    // characters of set; npos when none.
    size_t findAnyOf(std::string_view set, size_t from = 0) const;

    // Removes [from, to); the scan position moves back with the text it pointed at.
    void erase(size_t from, size_t to);
    // Inserts at the scan position; the scan position stays before the inserted text.
    void insertAtPos(std::string_view text);
    void insert(size_t at, std::string_view text);
    // Replaces every occurrence; the search goes on after each replacement, so the
    // replacement text is never searched again. Answers the number of replacements.
    size_t replaceAll(std::string_view from, std::string_view to);

    // The length (1 or 2) of the character at pos in the active code page; 0 at the end.
    size_t charLengthAt(size_t pos) const;
    // The character at the scan position as a code (lead * 256 + trail for double-byte).
    uint32_t charAtPos() const;
    // Advances the scan position by one whole character.
    void nextChar();

    // Number from text: every half- or full-width digit is the next decimal digit, a '-'
    // or full-width minus anywhere makes the value negative, everything else is ignored.
    int32_t toNumber() const;
    // The number test: the text is non-empty and every character is a half- or
    // full-width digit or a minus sign.
    bool isNumber() const;

    static ScanString format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
    ScanString& appendFormat(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    ScanString& appendFormatV(const char* fmt, va_list args);

    friend bool operator==(const ScanString& a, const ScanString& b) { return a.m_text == b.m_text; }
    friend bool operator==(const ScanString& a, std::string_view b) { return a.m_text == b; }
    friend bool operator==(const ScanString& a, const char* b) { return a.m_text == b; }

private:
    void reserveFor(size_t size);

    std::string m_text;
    size_t m_pos = 0;
};

namespace textrules {

// Number from text and the number test over any byte text in the given code page.
int32_t numberFromText(std::string_view text, int codePage);
int32_t numberFromText(std::string_view text);
bool isNumberText(std::string_view text, int codePage);
bool isNumberText(std::string_view text);

// ASCII-only case folding, the rule for keywords, tag names and resource names. Whole
// characters of the active code page: a trail byte is never folded.
bool equalsNoCase(std::string_view a, std::string_view b);
char asciiLower(char c);
char asciiUpper(char c);

// The rule for script variable names and the names of the read-flag store: ASCII and
// full-width Latin letters compare without case, whole characters of the code page.
// foldCase gives the canonical form (equal folds <=> equal names); compareNoCase orders.
std::string foldCase(std::string_view text, int codePage);
std::string foldCase(std::string_view text);
int compareNoCase(std::string_view a, std::string_view b);
bool namesEqual(std::string_view a, std::string_view b);

// A total order usable as a std::map comparator for such names.
struct NoCaseLess {
    bool operator()(std::string_view a, std::string_view b) const { return compareNoCase(a, b) < 0; }
};

} // namespace textrules
