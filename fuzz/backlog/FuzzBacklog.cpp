#include "text/Backlog.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    text::Backlog backlog;
    std::string recorded; // every byte recorded, as long as nothing has been dropped
    size_t from = 0;
    while (from <= input.size()) {
        size_t cut = input.find('\xff', from);
        if (cut == std::string_view::npos)
            cut = input.size();
        const std::string_view piece = input.substr(from, cut - from);
        // A piece that starts with 0xFE is skipped as the piece after a load is.
        if (!piece.empty() && piece[0] == '\xfe')
            backlog.setSkipNext(true);
        else
            recorded += piece;
        backlog.recordText(piece);
        if (backlog.size() > text::Backlog::MaxEntries || backlog.skipNext())
            std::abort();
        from = cut + 1;
    }
    // Cutting loses and adds nothing until the bound drops old entries.
    if (backlog.size() < text::Backlog::MaxEntries &&
        backlog.pageText(0, backlog.size()) != recorded)
        std::abort();
    for (size_t end = 0; end <= backlog.size() + 1; ++end) {
        const size_t start = backlog.pageStart(end);
        if (start > end && end <= backlog.size())
            std::abort();
        (void)backlog.pageText(start, end);
    }
    return 0;
}
