/*
 * Turns a script file into a list of tag entries with a read flag beside each, and steps through
 * that list. load splits a request at '#', reads and preprocesses the file part through
 * readScript, fills the entries with setText, and then lets findLabel place the position.
 * nextEntry and stepBack move that same position. An entry and its flag share one index, so the
 * two lists have to grow and be cleared together.
 */
#include "script/LoadedScript.h"

#include "platform/CodePage.h"
#include "script/Attributes.h"
#include "script/TagTable.h"
#include "script/Tokenizer.h"

#include <mutex>

namespace script {

namespace {

std::mutex g_programFolderLock;
ScanString g_programFolder;

// Whether the last whole character of text is '\' (a trail byte 0x5C is not).
bool endsWithBackslash(std::string_view text) {
    bool last = false;
    // Walked from the front, since the last byte alone does not tell whether it is a trail byte.
    for (size_t i = 0; i < text.size();) {
        size_t n = platform::charLength(text, i);
        last = n == 1 && text[i] == '\\';
        i += n;
    }
    return last;
}

std::string_view withoutHash(std::string_view text) {
    if (!text.empty() && text.front() == '#')
        text.remove_prefix(1);
    return text;
}

} // namespace

void setProgramFolder(std::string_view folder) {
    std::lock_guard guard(g_programFolderLock);
    g_programFolder = folder;
}

ScanString programFolder() {
    std::lock_guard guard(g_programFolderLock);
    return g_programFolder;
}

std::string loadRequest(std::string_view target, std::string_view scriptFolder) {
    if (!target.empty() && target.front() == '#')
        return std::string(target);
    bool absolute = (!target.empty() && target.front() == '\\') ||
                    (target.size() > 1 && target[1] == ':');
    std::string request = absolute ? std::string(target) : std::string(scriptFolder) + std::string(target);
    if (request.find('.') != std::string::npos)
        return request;
    // ".*" goes in front of the label, also for an absolute path: behind it, it would
    // become part of the label.
    size_t hash = request.find('#', absolute ? 0 : scriptFolder.size());
    // The search began behind the script folder, so a '#' in the folder's own name is not taken
    // for the start of the label.
    if (hash == std::string::npos)
        request += ".*";
    else
        request.insert(hash, ".*");
    return request;
}

bool readScript(std::string_view fileName, const LoadOptions& options, std::string& text) {
    std::string resolved;
    bool read = options.source ? options.source(fileName, text, resolved)
                               : readResourceFile(fileName, text, resolved);
    if (!read)
        return false;
    PreprocessOptions pre;
    // INCLUDE names are built from fileName, while resolvedName is what an included file is
    // compared with to stop a file from including itself.
    pre.fileName = fileName;
    pre.resolvedName = resolved;
    pre.programFolder = options.programFolder;
    pre.source = options.source;
    pre.maxSize = options.maxSize;
    text = preprocess(std::move(text), pre);
    return true;
}

bool LoadedScript::load(std::string_view request, const LoadOptions& options) {
    size_t hash = request.find('#');
    std::string_view file = request.substr(0, hash);
    std::string_view label = hash == std::string_view::npos ? std::string_view() : request.substr(hash);
    bool read = false;
    if (!file.empty() && !endsWithBackslash(file)) {
        // Cleared before reading, so a file that cannot be opened leaves no old entries. request
        // must therefore not be a view into this object's own file name or entries.
        clear();
        m_fileName = file;
        std::string text;
        read = readScript(file, options, text);
        if (read)
            setText(file, text);
    }
    if (!label.empty())
        findLabel(label);
    // A bare "#label" answers false even when the label was found.
    return read;
}

void LoadedScript::clear() {
    m_entries.clear();
    m_readFlags.clear();
    m_fileName.clear();
    m_position = 0;
    m_textMode = false;
}

void LoadedScript::setText(std::string_view fileName, std::string_view text) {
    clear();
    m_fileName = fileName;
    m_entries.reserve(kReserve);
    m_readFlags.reserve(kReserve);
    Tokenizer tokenizer(text, m_textMode);
    Token token;
    while (tokenizer.next(token)) {
        // Skipped before both pushes, which keeps flag i belonging to entry i.
        if (token.code == tag::Unknown)
            continue;
        m_entries.push_back(TagEntry{token.code, ScanString(token.text)});
        m_readFlags.push_back(0);
    }
}

bool LoadedScript::findLabel(std::string_view label) {
    std::string_view wanted = withoutHash(label);
    bool found = false;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].code != tag::Marker)
            continue;
        ScanString name = directiveAttribute(m_entries[i].text, "name");
        if (textrules::namesEqual(withoutHash(name), wanted)) {
            m_position = i; // every match is visited: the last one wins
            found = true;
        }
    }
    return found;
}

bool LoadedScript::nextEntry(TagEntry& entry) {
    if (m_position >= m_entries.size()) {
        entry.code = 0;
        entry.text.clear();
        return false;
    }
    entry = m_entries[m_position];
    // readFlags() hands the list out for changing, so it may be shorter than the entries.
    if (m_position < m_readFlags.size())
        m_readFlags[m_position] = 1;
    ++m_position;
    return true;
}

bool LoadedScript::stepBack(TagEntry& entry) {
    if (m_position == 0)
        return false;
    // With entries 0 to 4 and position 3, entry 3 is copied and the position becomes 2. At the end
    // there is no entry to copy, so the caller's one is left as it was.
    if (m_position < m_entries.size())
        entry = m_entries[m_position];
    --m_position;
    return true;
}

bool LoadedScript::currentRead() const {
    return m_position < m_readFlags.size() && m_readFlags[m_position] != 0;
}

} // namespace script
