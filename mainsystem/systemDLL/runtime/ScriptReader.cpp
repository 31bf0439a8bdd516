/*
 * Steps the script one entry at a time and keeps a copy of the entry last taken, so that code()
 * and text() answer from the copy while the position has already moved on. Read flags travel with
 * the file name: a load first puts the old file's flags into the store, then brings in the new
 * script and lays the stored flags over it. The two helpers ending in Locked take no lock
 * themselves and rely on their caller holding it.
 */
#include "runtime/ScriptReader.h"

#include <algorithm>

namespace runtime {

bool ScriptReader::nextEntry(script::TagEntry& entry) {
    std::lock_guard guard(m_lock);
    const bool taken = m_script.nextEntry(entry);
    // Copied even when nothing was taken, so that the copy does not keep the previous entry after
    // the end of the script.
    m_code = entry.code;
    m_text = entry.text;
    return taken;
}

bool ScriptReader::stepBack() {
    std::lock_guard guard(m_lock);
    script::TagEntry entry;
    // At the start the copy keeps the entry it had.
    if (!m_script.stepBack(entry))
        return false;
    m_code = entry.code;
    m_text = entry.text;
    return true;
}

void ScriptReader::copyCurrent() {
    std::lock_guard guard(m_lock);
    const auto& entries = m_script.entries();
    const size_t at = m_script.position();
    // After the last entry the position equals the entry count; there is nothing to copy then and
    // the old copy stays.
    if (at < entries.size()) {
        m_code = entries[at].code;
        m_text = entries[at].text;
    }
}

bool ScriptReader::currentRead() const {
    std::lock_guard guard(m_lock);
    return m_script.currentRead();
}

void ScriptReader::storeLocked(script::ReadFlagStore& store) {
    // Without a name there is no key to file the flags under.
    if (m_script.fileName().empty())
        return;
    store[m_script.fileName().str()] = m_script.readFlags();
}

void ScriptReader::restoreLocked(const script::ReadFlagStore& store) {
    auto it = store.find(m_script.fileName().str());
    if (it == store.end())
        return;
    // A file changed since its flags were stored keeps its entry count: the flags cover
    // what both have.
    std::vector<uint32_t>& flags = m_script.readFlags();
    // With 10 stored flags and 8 entries, 8 are copied; with 12 entries, the last two keep the
    // value the load gave them.
    const size_t n = std::min(flags.size(), it->second.size());
    std::copy_n(it->second.begin(), n, flags.begin());
}

ScanString ScriptReader::load(std::string_view request, script::ReadFlagStore& store,
                              const script::LoadOptions& options) {
    std::lock_guard guard(m_lock);
    // Must come before the load, which replaces both the name and the flags; reloading the same
    // file thus gets its own flags back.
    storeLocked(store);
    m_script.load(request, options);
    restoreLocked(store);
    m_unloaded = false;
    return m_script.fileName();
}

ScanString ScriptReader::loadFile(std::string_view fileName, script::ReadFlagStore& store,
                                  const script::LoadOptions& options) {
    std::lock_guard guard(m_lock);
    storeLocked(store);
    std::string text;
    if (!script::readScript(fileName, options, text))
        text.clear(); // a file that cannot be read leaves an empty script under its name
    m_script.setText(fileName, text);
    restoreLocked(store);
    m_unloaded = false;
    return m_script.fileName();
}

void ScriptReader::setPendingFile(std::string_view fileName) {
    std::lock_guard guard(m_lock);
    // One request is kept: a second file set before the first is taken replaces it.
    m_pendingFile = fileName;
    m_filePending = true;
}

bool ScriptReader::takePendingFile(ScanString& fileName) {
    std::lock_guard guard(m_lock);
    if (!m_filePending)
        return false;
    fileName = m_pendingFile;
    m_filePending = false;
    return true;
}

void ScriptReader::storeReadFlags(script::ReadFlagStore& store) {
    std::lock_guard guard(m_lock);
    storeLocked(store);
}

void ScriptReader::unload() {
    std::lock_guard guard(m_lock);
    // Nothing is stored here, so flags that are to be kept must go through storeReadFlags first.
    m_script.clear();
    m_code = 0;
    m_text.clear();
    // A file still waiting is dropped with the script, so that a later step does not load it.
    m_filePending = false;
    m_unloaded = true;
}

bool ScriptReader::unloaded() const {
    std::lock_guard guard(m_lock);
    return m_unloaded;
}

bool ScriptReader::loaded() const {
    std::lock_guard guard(m_lock);
    return !m_script.fileName().empty();
}

ScanString ScriptReader::fileName() const {
    std::lock_guard guard(m_lock);
    return m_script.fileName();
}

size_t ScriptReader::position() const {
    std::lock_guard guard(m_lock);
    return m_script.position();
}

void ScriptReader::setPosition(size_t position) {
    std::lock_guard guard(m_lock);
    m_script.setPosition(position);
}

uint32_t ScriptReader::code() const {
    std::lock_guard guard(m_lock);
    return m_code;
}

ScanString ScriptReader::text() const {
    std::lock_guard guard(m_lock);
    return m_text;
}

} // namespace runtime
