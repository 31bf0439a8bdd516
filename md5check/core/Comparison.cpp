/*
 * Normalises the typed digest and compares it with the computed one, which is used as it stands
 * and so must already be lower case.
 */
#include "core/Comparison.h"

#include <string>

namespace {

bool isTrimmed(char c) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and would be
    // trimmed as well.
    return static_cast<unsigned char>(c) <= ' ';
}

} // namespace

Comparison compareDigest(std::string_view computed, std::string_view expected) {
    if (expected.empty()) {
        return Comparison::Different;
    }
    while (!expected.empty() && isTrimmed(expected.front())) {
        expected.remove_prefix(1);
    }
    while (!expected.empty() && isTrimmed(expected.back())) {
        expected.remove_suffix(1);
    }
    std::string lower(expected);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower == computed ? Comparison::Equal : Comparison::Different;
}

std::string_view comparisonStatus(Comparison comparison) {
    return comparison == Comparison::Equal ? kEqualStatus : kDifferentStatus;
}
