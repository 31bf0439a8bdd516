/*
 * Keeps the process-wide settings store, implements the in-memory one and holds the helpers that
 * turn application names into file stems and stored text into numbers. A memory key carries only
 * its store and application name and looks its map up again on each access, so keys opened
 * separately for one application share their values. One mutex guards the choice of store, another
 * the contents of each memory store.
 */
#include "platform/SettingsStore.h"

#include "platform/CodePage.h"

#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>

namespace platform {

namespace {

std::mutex g_storeMutex;
std::shared_ptr<SettingsStore> g_store;

class MemoryStore;

// Values live in the store, so that a key opened again sees what an earlier one wrote.
class MemoryKey : public SettingsKey {
public:
    MemoryKey(std::shared_ptr<MemoryStore> store, std::string application)
        : m_store(std::move(store)), m_application(std::move(application)) {}
    std::optional<uint32_t> queryDword(std::string_view name) override;
    bool setDword(std::string_view name, uint32_t value) override;

private:
    // Shared ownership keeps the store alive as long as a key on it exists, even after
    // setSettingsStore has replaced it.
    std::shared_ptr<MemoryStore> m_store;
    std::string m_application;
};

class MemoryStore : public SettingsStore, public std::enable_shared_from_this<MemoryStore> {
public:
    std::unique_ptr<SettingsKey> openKey(std::string_view application, KeyOpen mode) override {
        std::lock_guard lock(mutex);
        auto it = keys.find(std::string(application));
        if (it == keys.end()) {
            if (mode == KeyOpen::Existing)
                return nullptr;
            keys.emplace(std::string(application), std::map<std::string, uint32_t>{});
        }
        // shared_from_this needs a store already owned by a shared_ptr, which is how
        // makeMemorySettingsStore creates it.
        return std::make_unique<MemoryKey>(shared_from_this(), std::string(application));
    }
    bool deleteKey(std::string_view application) override {
        std::lock_guard lock(mutex);
        return keys.erase(std::string(application)) > 0;
    }

    std::mutex mutex;
    std::map<std::string, std::map<std::string, uint32_t>> keys;
};

std::optional<uint32_t> MemoryKey::queryDword(std::string_view name) {
    std::lock_guard lock(m_store->mutex);
    auto key = m_store->keys.find(m_application);
    if (key == m_store->keys.end())
        return std::nullopt;
    auto value = key->second.find(std::string(name));
    if (value == key->second.end())
        return std::nullopt;
    return value->second;
}

bool MemoryKey::setDword(std::string_view name, uint32_t value) {
    std::lock_guard lock(m_store->mutex);
    auto key = m_store->keys.find(m_application);
    if (key == m_store->keys.end())
        return false; // deleted meanwhile
    key->second[std::string(name)] = value;
    return true;
}

} // namespace

std::shared_ptr<SettingsStore> settingsStore() {
    std::lock_guard lock(g_storeMutex);
    // Created on first use under the lock, so that simultaneous first callers get the same store.
    // Setting a null store makes the next call create a Qt store again.
    if (!g_store)
        g_store = makeQtSettingsStore();
    return g_store;
}

void setSettingsStore(std::shared_ptr<SettingsStore> store) {
    std::lock_guard lock(g_storeMutex);
    g_store = std::move(store);
}

std::shared_ptr<SettingsStore> makeMemorySettingsStore() { return std::make_shared<MemoryStore>(); }

std::string settingsFileStem(std::string_view application) {
    // Converted before splitting, because in double-byte code pages such as Shift-JIS the second
    // byte of a character can equal a backslash.
    const std::string utf8 = toUtf8(application);
    std::string stem;
    size_t start = 0;
    // Each round takes one part up to the next separator; the last part ends at the size, and
    // start then passes it and ends the loop. "a/../b\c" gives "a/b/c".
    while (start <= utf8.size()) {
        size_t end = utf8.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = utf8.size();
        const std::string_view part(utf8.data() + start, end - start);
        if (!part.empty() && part != "." && part != "..") {
            if (!stem.empty())
                stem += '/';
            stem += part;
        }
        start = end + 1;
    }
    // A name with no usable part, such as "" or "../", still needs a file name.
    return stem.empty() ? std::string("_") : stem;
}

std::optional<uint32_t> parseDword(std::string_view text) {
    // The copy supplies the terminating zero that strtoll and strtoull rely on.
    std::string s(text);
    size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::nullopt;
    const char* begin = s.c_str() + first;
    char* end = nullptr;
    errno = 0;
    if (*begin == '-') {
        // Base 0 lets the prefix choose: "-0x10" is -16 and "-010" is -8. The cast then wraps, so
        // "-1" becomes 0xFFFFFFFF.
        long long v = std::strtoll(begin, &end, 0);
        if (errno != 0 || end == begin || *end != '\0')
            return std::nullopt;
        return static_cast<uint32_t>(v);
    }
    unsigned long long v = std::strtoull(begin, &end, 0);
    // Text after the number, even a trailing space, is refused, and so is a number beyond 64 bits,
    // which sets errno. "0x100000005" passes and is cut to 5.
    if (errno != 0 || end == begin || *end != '\0')
        return std::nullopt;
    return static_cast<uint32_t>(v);
}

} // namespace platform
