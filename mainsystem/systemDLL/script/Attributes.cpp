#include "script/Attributes.h"

#include "script/Variables.h"

#include <string>

namespace script {

namespace {

// The first '"' at or after from that is followed by a space, or npos.
size_t quoteBeforeSpace(std::string_view text, size_t from) {
    for (size_t q = text.find('"', from); q != std::string_view::npos; q = text.find('"', q + 1)) {
        if (q + 1 < text.size() && text[q + 1] == ' ')
            return q;
    }
    return std::string_view::npos;
}

} // namespace

ScanString runtimeAttribute(std::string_view tagText, std::string_view name, Variables& variables,
                            std::string_view defaultValue) {
    ScanString text(tagText);
    std::string key = " ";
    key.append(name);
    // A prefix match: " time" also finds " time2" when that comes first.
    size_t match = text.findNoCase(key);
    if (match == ScanString::npos)
        return ScanString(defaultValue);

    // The span runs to just after the first quote that a space follows; without one, to
    // before the tag's last character (its '>'). So an attribute after a line break or a
    // tab (no space before it) lets the value before it run on.
    size_t q = quoteBeforeSpace(tagText, match);
    size_t spanEnd = q != std::string_view::npos ? q + 1 : tagText.size() - 1;

    size_t eq = tagText.find('=', match);
    if (eq == std::string_view::npos || eq >= spanEnd)
        return ScanString();
    size_t start = eq + 1;
    while (start < spanEnd && (tagText[start] == '"' || tagText[start] == ' '))
        ++start;
    size_t end = spanEnd;
    while (end > start && (tagText[end - 1] == '"' || tagText[end - 1] == ' ' || tagText[end - 1] == '>'))
        --end;
    if (end <= start)
        return ScanString();

    std::string_view value = tagText.substr(start, end - start);
    if (value.front() == '{') {
        size_t close = value.find('}');
        if (close != std::string_view::npos)
            return variables.findOrCreate(value.substr(1, close - 1), Scope::Work).value;
    }
    return ScanString(value);
}

ScanString directiveAttribute(std::string_view text, std::string_view name,
                              std::string_view defaultValue) {
    std::string lower, upper;
    for (char c : name) {
        lower += textrules::asciiLower(c);
        upper += textrules::asciiUpper(c);
    }
    lower += '=';
    upper += '=';
    ScanString t(text);
    size_t atLower = t.find(lower);
    size_t atUpper = t.find(upper);
    size_t key = std::min(atLower, atUpper);
    if (key == ScanString::npos)
        return ScanString(defaultValue);

    size_t q = quoteBeforeSpace(text, key);
    size_t spanEnd = q != std::string_view::npos ? q + 1 : text.size();
    size_t start = key + lower.size();
    if (start < spanEnd && text[start] == '"')
        ++start;
    // A span closed by a quote ends before it; otherwise its last character is taken for
    // the tag's '>' and dropped together with the character before it.
    size_t drop = text[spanEnd - 1] == '"' ? 1 : 2;
    if (spanEnd < start + drop)
        return ScanString();
    return ScanString(text.substr(start, spanEnd - drop - start));
}

bool truthValue(std::string_view value, bool defaultValue) {
    if (textrules::equalsNoCase(value, "ON") || textrules::equalsNoCase(value, "TRUE"))
        return true;
    if (textrules::equalsNoCase(value, "OFF") || textrules::equalsNoCase(value, "FALSE"))
        return false;
    return defaultValue;
}

} // namespace script
