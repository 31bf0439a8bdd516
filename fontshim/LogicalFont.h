#pragma once
// The font record of the C interface as the platform's font request, field for field. The
// face and the character set are left to the caller: fontshim substitutes both, and the
// engine's fallback font chooses its own.
#include "fontshim/FontShim.h"
#include "platform/Font.h"

namespace fontshim {

inline platform::LogicalFont logicalFontOf(const VnLogFont& record) {
    platform::LogicalFont font;
    font.height = record.height;
    font.width = record.width;
    font.escapement = record.escapement;
    font.orientation = record.orientation;
    font.weight = record.weight;
    font.italic = record.italic;
    font.underline = record.underline;
    font.strikeOut = record.strikeOut;
    font.charSet = record.charSet;
    font.outPrecision = record.outPrecision;
    font.clipPrecision = record.clipPrecision;
    font.quality = record.quality;
    font.pitchAndFamily = record.pitchAndFamily;
    return font;
}

} // namespace fontshim
