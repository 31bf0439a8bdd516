/*
 * Keeps the list of seen pictures, in first-seen order and compared without case, behind one
 * mutex. A loaded picture goes through recordLoadName, reduce and add; names copies the whole list
 * out and assign replaces it. The members that touch the list lock the mutex themselves, so none
 * may call another while holding it.
 */
#include "graphics/SeenPictures.h"

#include <algorithm>

namespace graphics {

ScanString SeenPictures::reduce(std::string_view loadName) {
    const ScanString text(loadName);
    size_t from = text.find('\\');
    from = from == ScanString::npos ? 0 : from + 1;
    size_t dot = ScanString::npos;
    // The last dot counts, and dots before the first backslash are not looked at: "cg.x\\a.b.*"
    // gives "a.b".
    for (size_t at = text.find('.', from); at != ScanString::npos; at = text.find('.', at + 1))
        dot = at;
    return text.substring(from, dot == ScanString::npos ? text.size() : dot);
}

void SeenPictures::recordLoadName(std::string_view loadName) {
    const ScanString name = reduce(loadName);
    if (!name.empty())
        add(name);
}

bool SeenPictures::add(std::string_view name) {
    std::lock_guard lock(m_mutex);
    for (const ScanString& n : m_names) {
        if (textrules::equalsNoCase(n, name))
            return false;
    }
    m_names.emplace_back(name);
    return true;
}

bool SeenPictures::contains(std::string_view name) const {
    std::lock_guard lock(m_mutex);
    return std::any_of(m_names.begin(), m_names.end(),
                       [&](const ScanString& n) { return textrules::equalsNoCase(n, name); });
}

std::vector<ScanString> SeenPictures::names() const {
    std::lock_guard lock(m_mutex);
    return m_names;
}

void SeenPictures::assign(std::vector<ScanString> names) {
    std::lock_guard lock(m_mutex);
    m_names.clear();
    for (ScanString& n : names) {
        // Calling add here would lock the mutex twice. Of names differing only in case, the first
        // spelling stays.
        const bool repeated = std::any_of(m_names.begin(), m_names.end(), [&](const ScanString& m) {
            return textrules::equalsNoCase(m, n);
        });
        if (!repeated)
            m_names.push_back(std::move(n));
    }
}

void SeenPictures::clear() {
    std::lock_guard lock(m_mutex);
    m_names.clear();
}

size_t SeenPictures::size() const {
    std::lock_guard lock(m_mutex);
    return m_names.size();
}

} // namespace graphics
