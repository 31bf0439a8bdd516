#pragma once
// The script being executed: the loaded script, the entry being executed and the lock that
// serialises access to them between the script thread (every step, every jump) and the
// window thread (a dropped file, the shut-down's persistent data and unload). Every
// operation takes the lock itself; it is never held while a tag handler runs, so a handler
// may wait for the player or for the window thread.
#include "base/ScanString.h"
#include "frame/OCThread.h"
#include "script/LoadedScript.h"

#include <cstdint>
#include <mutex>
#include <string_view>

namespace runtime {

class ScriptReader {
public:
    // The entry at the position: copied into the reader (and into entry), marked read, the
    // position advanced. False, with code 0, past the last entry.
    bool nextEntry(script::TagEntry& entry);
    // The entry at the position copied into the reader, the position moved back by one;
    // false, without moving, at position 0.
    bool stepBack();
    // The entry at the position copied into the reader; the position stays.
    void copyCurrent();
    // Whether the entry at the position has been executed before.
    bool currentRead() const;

    // The jump's load: stores the current file's read flags in the store (replacing the
    // list kept for its name), carries out the load request, copies the flags the store
    // keeps for the (possibly new) file over the loaded script's. Answers the file name.
    ScanString load(std::string_view request, script::ReadFlagStore& store,
                    const script::LoadOptions& options = {});
    // The same for a file named as it is (no label, no script folder, no ".*").
    ScanString loadFile(std::string_view fileName, script::ReadFlagStore& store,
                        const script::LoadOptions& options = {});
    // A file to load at the next step (a file dropped on the window): the script thread
    // takes it, so that nothing it is doing with the current script is cut in half.
    void setPendingFile(std::string_view fileName);
    bool takePendingFile(ScanString& fileName);

    // Stores the current file's read flags in the store (nothing when no file is loaded).
    void storeReadFlags(script::ReadFlagStore& store);

    // Forgets the script (shut-down): from then on unloaded() is true.
    void unload();
    bool unloaded() const;
    // Whether a file has been loaded (its name is known, even when it could not be read).
    bool loaded() const;

    ScanString fileName() const;
    size_t position() const;
    void setPosition(size_t position);
    // The code and text of the entry last copied into the reader (script thread).
    uint32_t code() const;
    ScanString text() const;

    // Runs fn with the loaded script under the lock (save files, tools, tests).
    template <typename Fn>
    auto withScript(Fn&& fn) {
        std::lock_guard guard(m_lock);
        return fn(m_script);
    }
    template <typename Fn>
    auto withScript(Fn&& fn) const {
        std::lock_guard guard(m_lock);
        return fn(static_cast<const script::LoadedScript&>(m_script));
    }
    OCLock& lock() const { return m_lock; }

private:
    void storeLocked(script::ReadFlagStore& store);
    void restoreLocked(const script::ReadFlagStore& store);

    mutable OCLock m_lock;
    script::LoadedScript m_script;
    uint32_t m_code = 0;
    ScanString m_text;
    ScanString m_pendingFile;
    bool m_filePending = false;
    bool m_unloaded = false;
};

} // namespace runtime
