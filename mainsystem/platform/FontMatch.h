#pragma once
// Face lookup through fontconfig: a private configuration (the system's rules plus our
// aliases for the Windows faces games name), queried by face name and language. Internal to
// the font code; no fontconfig type shows up here.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::detail {

struct FaceQuery {
    std::string familyUtf8;     // the face name; empty lets `generic` choose
    std::string generic;        // "sans-serif", "serif", "monospace" ... when no face is named
    std::string language;       // "ja", "zh-cn" ...
    int weight = 400;           // OpenType scale
    bool italic = false;
    friend bool operator==(const FaceQuery&, const FaceQuery&) = default;
};

// One installed face, as fontconfig describes it.
struct FaceChoice {
    std::string file;
    int index = 0;          // face in a collection (.ttc); named-instance bits included
    std::string family;
    int weight = 400;       // OpenType scale
    bool italic = false;    // an italic or oblique face
    std::shared_ptr<const void> coverage; // the face's character set

    bool covers(char32_t c) const;
};

// The faces for a query, best first: the first is the font's face, the others are the
// fallbacks that add characters the earlier ones lack. Only outline faces are listed.
// Empty when fontconfig has nothing at all. Answers are remembered per query.
std::vector<FaceChoice> matchFaces(const FaceQuery& query);

// The generic family the pitch-and-family bits of a logical font name.
std::string genericFamily(uint8_t pitchAndFamily);

// The alias rules loaded into the private configuration (fontconfig XML), for inspection.
std::string aliasRules();

} // namespace platform::detail
