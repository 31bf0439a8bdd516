/*
 * Holds the fixed tables of script tags and directives and finds a tag's row by name without
 * regard to ASCII case. A lookup upper-cases the name into a small stack buffer, then searches an
 * index of row pointers sorted by name; the text-tag lookup filters that result by the row's
 * effect. Directives have no lookup here and are only handed out as a table.
 */
#include "script/TagTable.h"

#include <algorithm>
#include <array>
#include <string>

namespace script {

namespace {

using enum TextMode;

// Rows may stand in any order for lookups, but each name must be upper case and unique, since the
// search compares it with an upper-cased key.
constexpr TagInfo kTags[] = {
    {"BACKGROUND", tag::Background, Keep}, {"BUSTUP", tag::Bustup, Keep},
    {"GLASS", tag::Glass, Keep},           {"LAYER", tag::Layer, Keep},
    {"WIPE", tag::Wipe, Clear},            {"ANIM", tag::Anim, Keep},
    {"SCROLL", tag::Scroll, Keep},         {"CLEAR", tag::Clear, Keep},
    {"QUAKE", tag::Quake, Keep},           {"FACE", tag::Face, Keep},
    {"FLASH", tag::Flash, Keep},           {"ASYNCHRONOUS", tag::Asynchronous, Keep},
    {"K", tag::K, Set},                    {"WAIT", tag::Wait, Keep},
    {"A", tag::A, Keep},                   {"CHOICE", tag::Choice, Clear},
    {"MARKER", tag::Marker, Clear},        {"SELECT", tag::Select, Keep},
    {"BOX", tag::Box, Keep},               {"FONT", tag::Font, Set},
    {"/FONT", tag::FontEnd, Set},          {"B", tag::Bold, Set},
    {"/B", tag::BoldEnd, Set},             {"I", tag::Italic, Set},
    {"/I", tag::ItalicEnd, Set},           {"R", tag::Ruby, Set},
    {"/R", tag::RubyEnd, Set},             {"T", tag::Term, Set},
    {"/T", tag::TermEnd, Set},             {"P", tag::Page, Set},
    {"CALC", tag::Calc, Keep},             {"END", tag::End, Keep},
    {"SYSTEM", tag::System, Keep},         {"NAMEENTRY", tag::NameEntry, Keep},
    {"SAVE", tag::Save, Keep},             {"LOAD", tag::Load, Keep},
    {"DISC", tag::Disc, Keep},             {"SOUND", tag::Sound, Keep},
    {"BGM", tag::Bgm, Keep},               {"SE", tag::Se, Keep},
    {"VOICE", tag::Voice, Keep},           {"MOVIE", tag::Movie, Keep},
    {"IMG", tag::Img, Keep},
};

constexpr DirectiveInfo kDirectives[] = {
    {"INCLUDE", directive::Include},
    {"DEFINE", directive::Define},
    {"MACRO", directive::Macro},
    {"!", directive::Comment},
};

// Bounds the buffer in lookupTag: a longer name added to kTags would never be found until this
// grows with it.
constexpr size_t kLongestName = 12; // "ASYNCHRONOUS"

// The rows sorted by name, for a binary search on the upper-cased name.
const std::array<const TagInfo*, std::size(kTags)>& sortedTags() {
    // Built on the first call and kept; the pointers stay valid because kTags has static storage.
    static const auto sorted = [] {
        std::array<const TagInfo*, std::size(kTags)> rows{};
        for (size_t i = 0; i < std::size(kTags); ++i)
            rows[i] = &kTags[i];
        std::sort(rows.begin(), rows.end(),
                  [](const TagInfo* a, const TagInfo* b) { return a->name < b->name; });
        return rows;
    }();
    return sorted;
}

} // namespace

std::span<const TagInfo> tagTable() { return kTags; }
std::span<const DirectiveInfo> directiveTable() { return kDirectives; }

const TagInfo* lookupTag(std::string_view name) {
    // Table names are ASCII, so a name with any other byte matches no row; upper-casing the
    // ASCII bytes alone is then the whole comparison without case.
    if (name.empty() || name.size() > kLongestName)
        return nullptr;
    char upper[kLongestName];
    for (size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        upper[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    std::string_view key(upper, name.size());
    const auto& rows = sortedTags();
    // Yields the first row not below the key, which need not match: "fon" lands on "FONT" and
    // "zoom" on the end, so both tests below are needed.
    auto it = std::lower_bound(rows.begin(), rows.end(), key,
                               [](const TagInfo* row, std::string_view k) { return row->name < k; });
    return it != rows.end() && (*it)->name == key ? *it : nullptr;
}

const TagInfo* lookupTextTag(std::string_view name) {
    const TagInfo* row = lookupTag(name);
    // Null covers two cases, an unknown name and a known tag marked Keep: "wait" gives null, while
    // "font" (Set) and "wipe" (Clear) give their rows.
    return row && row->effect != TextMode::Keep ? row : nullptr;
}

} // namespace script
