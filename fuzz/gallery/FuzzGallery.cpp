/*
 * Splits the input at its first 0xFF byte into a gallery list and the seen names, parses both with
 * the same reader and aborts when a result breaks a rule. The parsed entries feed everything after
 * that: the shown list with and without the all switch, the completion figures, the paging test
 * and the scroll plans.
 */
#include "text/Gallery.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

// The input is a list file; after a 0xFF byte, the seen names, one a line.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // Without a 0xFF byte the cut is npos: the whole input is the list and nothing counts as seen.
    const size_t cut = input.find('\xff');
    const std::string_view list = input.substr(0, cut);
    const std::vector<text::GalleryEntry> entries = text::readGalleryList(list);
    std::vector<ScanString> seen;
    if (cut != std::string_view::npos) {
        for (const text::GalleryEntry& e : text::readGalleryList(input.substr(cut + 1)))
            seen.push_back(e.name);
    }
    // Names are unique (without case) and none is empty.
    std::set<std::string> folded;
    // The insert fails when the folded name is already in the set, so two names differing only in
    // case abort.
    for (const text::GalleryEntry& e : entries) {
        if (e.name.empty() || !folded.insert(textrules::foldCase(e.name.view())).second)
            std::abort();
    }
    for (const bool all : {false, true}) {
        const std::vector<text::GalleryEntry> shown = text::shownList(entries, seen, all);
        const int32_t pictures = text::shownPictures(shown);
        if (shown.size() != entries.size() || pictures > static_cast<int32_t>(entries.size()))
            std::abort();
        const int32_t percent = text::completionPercent(pictures, static_cast<int32_t>(entries.size()));
        if (percent < 0 || percent > 100 || text::completionDigits(percent).size() != 3)
            std::abort();
        // The placeholders all come after the pictures.
        for (size_t k = static_cast<size_t>(pictures); k < shown.size(); ++k)
            if (!shown[k].name.empty())
                std::abort();
    }
    const auto positions = static_cast<int32_t>(entries.size());
    // Rounds up, so one entry more than a full page makes two pages. An empty list gives 0 pages,
    // yet page 0 must still count as the last.
    const int32_t pages = (positions + text::GalleryPageSize - 1) / text::GalleryPageSize;
    if (!text::lastGalleryPage(pages > 0 ? pages - 1 : 0, positions) || (pages > 1 && text::lastGalleryPage(pages - 2, positions)))
        std::abort();
    for (const text::GalleryEntry& e : entries) {
        const text::ScrollPlan p = text::scrollPlan(e.scroll, 1280, 1500, 800, 600);
        if (p.steps < 0 || p.timeTenths < 0)
            std::abort();
    }
    return 0;
}
