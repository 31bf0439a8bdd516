#include "FontMatch.h"

#include <fontconfig/fontconfig.h>

#include <map>
#include <mutex>
#include <optional>
#include <tuple>

namespace platform::detail {

namespace {

enum class Design { Sans, SansMono, Serif, SerifMono };

struct WindowsFace {
    const char* name;
    Design design;
};

// The faces Windows games name, by design. Each is aliased to the installed family of the
// same design in the language of the font's character set, so that Japanese text keeps
// Japanese glyph forms and Chinese text Chinese ones whatever face the game asked for.
const WindowsFace kWindowsFaces[] = {
    {"ＭＳ Ｐゴシック", Design::Sans},  {"MS PGothic", Design::Sans},
    {"ＭＳ ゴシック", Design::SansMono}, {"MS Gothic", Design::SansMono},
    {"ＭＳ ＵＩ Gothic", Design::Sans}, {"MS UI Gothic", Design::Sans},
    {"System", Design::Sans},          {"メイリオ", Design::Sans},
    {"Meiryo", Design::Sans},          {"ＭＳ 明朝", Design::SerifMono},
    {"MS Mincho", Design::SerifMono},  {"ＭＳ Ｐ明朝", Design::Serif},
    {"MS PMincho", Design::Serif},     {"宋体", Design::Serif},
    {"SimSun", Design::Serif},         {"新宋体", Design::Serif},
    {"NSimSun", Design::Serif},        {"楷体", Design::Serif},
    {"KaiTi", Design::Serif},          {"仿宋", Design::Serif},
    {"FangSong", Design::Serif},       {"黑体", Design::Sans},
    {"SimHei", Design::Sans},          {"微软雅黑", Design::Sans},
    {"Microsoft YaHei", Design::Sans}, {"細明體", Design::Serif},
    {"MingLiU", Design::Serif},        {"新細明體", Design::Serif},
    {"PMingLiU", Design::Serif},       {"굴림", Design::Sans},
    {"Gulim", Design::Sans},           {"바탕", Design::Serif},
    {"Batang", Design::Serif},
};

struct LanguageFamilies {
    const char* language;
    const char* sans;
    const char* sansMono;
    const char* serif;
    const char* serifMono;
};

// Preferred installed families, comma-separated, best first (absent ones are skipped by
// fontconfig). IPA Gothic is closest to MS Gothic in shapes and spacing.
const LanguageFamilies kLanguages[] = {
    {"ja", "IPAPGothic,Noto Sans CJK JP", "IPAGothic,Noto Sans Mono CJK JP",
     "IPAPMincho,Noto Serif CJK JP", "IPAMincho,Noto Serif CJK JP"},
    {"zh-cn", "Noto Sans CJK SC", "Noto Sans Mono CJK SC", "Noto Serif CJK SC",
     "Noto Serif CJK SC"},
    {"zh-tw", "Noto Sans CJK TC", "Noto Sans Mono CJK TC", "Noto Serif CJK TC",
     "Noto Serif CJK TC"},
    {"ko", "Noto Sans CJK KR", "Noto Sans Mono CJK KR", "Noto Serif CJK KR",
     "Noto Serif CJK KR"},
};

const char* familiesFor(const LanguageFamilies& l, Design d) {
    switch (d) {
    case Design::Sans:
        return l.sans;
    case Design::SansMono:
        return l.sansMono;
    case Design::Serif:
        return l.serif;
    case Design::SerifMono:
        return l.serifMono;
    }
    return l.sans;
}

std::string buildAliasRules() {
    // binding="same": the substitutes take the binding of the name they replace. A strong
    // binding would also reorder every plain sans-serif lookup, because the system rules
    // list MS Gothic and SimSun inside the generic families.
    std::string xml = "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                      "<fontconfig>\n";
    for (const WindowsFace& face : kWindowsFaces) {
        for (const LanguageFamilies& lang : kLanguages) {
            xml += " <match target=\"pattern\">\n  <test qual=\"any\" name=\"family\"><string>";
            xml += face.name;
            xml += "</string></test>\n  <test name=\"lang\" compare=\"eq\"><string>";
            xml += lang.language;
            xml += "</string></test>\n  <edit name=\"family\" mode=\"prepend\" binding=\"same\">";
            std::string list = familiesFor(lang, face.design);
            size_t start = 0;
            while (start <= list.size()) {
                size_t comma = list.find(',', start);
                if (comma == std::string::npos)
                    comma = list.size();
                xml += "<string>" + list.substr(start, comma - start) + "</string>";
                start = comma + 1;
            }
            xml += "</edit>\n </match>\n";
        }
    }
    xml += "</fontconfig>\n";
    return xml;
}

class Matcher {
public:
    Matcher() {
        m_config = FcConfigCreate();
        if (!m_config)
            return;
        // The system's configuration first (a null name is the default fonts.conf), our
        // aliases after it, so they see the pattern the system rules have prepared.
        FcConfigParseAndLoad(m_config, nullptr, FcTrue);
        const std::string rules = buildAliasRules();
        FcConfigParseAndLoadFromMemory(m_config, reinterpret_cast<const FcChar8*>(rules.c_str()),
                                       FcTrue);
        FcConfigBuildFonts(m_config);
    }
    ~Matcher() {
        if (m_config)
            FcConfigDestroy(m_config);
    }

    std::vector<FaceChoice> match(const FaceQuery& q) {
        std::lock_guard lock(m_mutex);
        auto key = std::make_tuple(q.familyUtf8, q.generic, q.language, q.weight, q.italic);
        auto it = m_answers.find(key);
        if (it == m_answers.end())
            it = m_answers.emplace(std::move(key), query(q)).first;
        return it->second;
    }

private:
    std::vector<FaceChoice> query(const FaceQuery& q) {
        std::vector<FaceChoice> faces;
        if (!m_config)
            return faces;
        FcPattern* pattern = FcPatternCreate();
        // Never FcNameParse: it reads "sans-serif" as the family "sans" and a size.
        if (!q.familyUtf8.empty())
            FcPatternAddString(pattern, FC_FAMILY,
                               reinterpret_cast<const FcChar8*>(q.familyUtf8.c_str()));
        if (!q.generic.empty())
            FcPatternAddString(pattern, FC_FAMILY,
                               reinterpret_cast<const FcChar8*>(q.generic.c_str()));
        if (!q.language.empty())
            FcPatternAddString(pattern, FC_LANG,
                               reinterpret_cast<const FcChar8*>(q.language.c_str()));
        FcPatternAddDouble(pattern, FC_WEIGHT, FcWeightFromOpenTypeDouble(q.weight));
        FcPatternAddInteger(pattern, FC_SLANT, q.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        FcConfigSubstitute(m_config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);

        FcResult result = FcResultNoMatch;
        FcFontSet* set = FcFontSort(m_config, pattern, FcTrue, nullptr, &result);
        if (set) {
            for (int i = 0; i < set->nfont; ++i) {
                if (auto face = describe(set->fonts[i]))
                    faces.push_back(std::move(*face));
            }
            FcFontSetDestroy(set);
        }
        FcPatternDestroy(pattern);
        return faces;
    }

    static std::optional<FaceChoice> describe(FcPattern* font) {
        FcBool outline = FcFalse;
        if (FcPatternGetBool(font, FC_OUTLINE, 0, &outline) != FcResultMatch || !outline)
            return std::nullopt;
        FcChar8* file = nullptr;
        if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || !file)
            return std::nullopt;
        FaceChoice face;
        face.file = reinterpret_cast<const char*>(file);
        // The face inside a collection: Noto Sans CJK JP and SC share one .ttc file.
        FcPatternGetInteger(font, FC_INDEX, 0, &face.index);
        FcChar8* family = nullptr;
        if (FcPatternGetString(font, FC_FAMILY, 0, &family) == FcResultMatch && family)
            face.family = reinterpret_cast<const char*>(family);
        double weight = FC_WEIGHT_REGULAR;
        if (FcPatternGetDouble(font, FC_WEIGHT, 0, &weight) != FcResultMatch) {
            int w = FC_WEIGHT_REGULAR;
            if (FcPatternGetInteger(font, FC_WEIGHT, 0, &w) == FcResultMatch)
                weight = w;
        }
        face.weight = static_cast<int>(FcWeightToOpenTypeDouble(weight) + 0.5);
        int slant = FC_SLANT_ROMAN;
        FcPatternGetInteger(font, FC_SLANT, 0, &slant);
        face.italic = slant != FC_SLANT_ROMAN;
        FcCharSet* charset = nullptr;
        if (FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) == FcResultMatch && charset) {
            FcCharSet* copy = FcCharSetCopy(charset);
            face.coverage = std::shared_ptr<const void>(
                copy, [](const void* p) { FcCharSetDestroy(static_cast<FcCharSet*>(const_cast<void*>(p))); });
        }
        return face;
    }

    FcConfig* m_config = nullptr;
    std::mutex m_mutex;
    std::map<std::tuple<std::string, std::string, std::string, int, bool>, std::vector<FaceChoice>>
        m_answers;
};

Matcher& matcher() {
    static Matcher m;
    return m;
}

} // namespace

bool FaceChoice::covers(char32_t c) const {
    if (!coverage)
        return true; // no character set known: let FreeType's cmap decide
    return FcCharSetHasChar(static_cast<FcCharSet*>(const_cast<void*>(coverage.get())), c);
}

std::vector<FaceChoice> matchFaces(const FaceQuery& query) { return matcher().match(query); }

std::string genericFamily(uint8_t pitchAndFamily) {
    switch (pitchAndFamily & 0xF0) {
    case 0x10: // FF_ROMAN
        return "serif";
    case 0x30: // FF_MODERN
        return "monospace";
    case 0x40: // FF_SCRIPT
        return "cursive";
    case 0x50: // FF_DECORATIVE
        return "fantasy";
    default: // FF_DONTCARE, FF_SWISS
        return (pitchAndFamily & 0x03) == 1 ? "monospace" : "sans-serif";
    }
}

std::string aliasRules() { return buildAliasRules(); }

} // namespace platform::detail
