#pragma once
// The pictures the player has seen: every scene and transition picture loaded, named as
// formed for loading ("cg\\hero\\smile.*") without the first folder and the extension
// ("hero\\smile"). An ordered list without repeats (compared without case), in the order
// first seen; graphic(...) of expressions and the picture gallery ask it, the system-wide
// save data keeps it.
#include "base/ScanString.h"

#include <mutex>
#include <string_view>
#include <vector>

namespace graphics {

class SeenPictures {
public:
    // Reduces a name as formed for loading and records it.
    void recordLoadName(std::string_view loadName);
    // Records a name as it stands (already reduced); answers whether it was new.
    bool add(std::string_view name);
    bool contains(std::string_view name) const;
    std::vector<ScanString> names() const;
    void assign(std::vector<ScanString> names);
    void clear();
    size_t size() const;

    // "cg\\hero\\smile.*" -> "hero\\smile": everything up to and including the first
    // backslash and everything from the last dot on removed.
    static ScanString reduce(std::string_view loadName);

private:
    mutable std::mutex m_mutex;
    std::vector<ScanString> m_names;
};

} // namespace graphics
