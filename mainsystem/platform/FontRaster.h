#pragma once
// Glyph rasterisation through FreeType: faces shared by every font that uses them, each
// font holding its own size on them. Internal to the font code; no FreeType type shows up
// here. Every call below expects freetypeMutex() to be held by the caller.
#include "platform/Font.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace platform::detail {

std::mutex& freetypeMutex();

// A face's vertical design in font units: the em square and the cell above and below the
// baseline, and its average character width.
struct FaceDesign {
    int32_t unitsPerEm = 1000;
    int32_t ascender = 880;
    int32_t descender = 120; // positive: below the baseline
    int32_t averageWidth = 0;
};

class LoadedFace;

// The face of a file (and of a collection index); null when FreeType cannot open it.
std::shared_ptr<LoadedFace> loadFace(const std::string& file, int index);
FaceDesign designOf(const LoadedFace& face);

struct Synthesis {
    bool bold = false;   // emboldened outlines, one stroke wider
    bool italic = false; // sheared outlines
};

// One face at one pixel size with the synthesis a font asked for.
class SizedFace {
public:
    // Null when the size cannot be set.
    static std::unique_ptr<SizedFace> create(std::shared_ptr<LoadedFace> face, int32_t emHeight,
                                             int32_t emWidth, Synthesis synthesis);
    ~SizedFace();
    SizedFace(const SizedFace&) = delete;
    SizedFace& operator=(const SizedFace&) = delete;

    bool hasChar(char32_t c) const;
    // The glyph of c; null when the face has none or FreeType fails on it.
    GlyphRef render(char32_t c, GlyphFormat format) const;
    // The cell increment render gives c, from the face's metrics without loading an outline
    // or rendering; nothing when the face has no such character or FreeType fails on it.
    std::optional<int32_t> advance(char32_t c) const;
    // The advance of the face's default glyph (index 0).
    int32_t defaultAdvance() const;

private:
    struct Rep;
    explicit SizedFace(std::unique_ptr<Rep> rep);
    std::unique_ptr<Rep> m_rep;
};

} // namespace platform::detail
