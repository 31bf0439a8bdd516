#pragma once
// A script loaded for execution: its entries (tag code and raw text), the position of the
// next entry to execute and one read flag per entry.
//
//   script::LoadedScript s;
//   s.load(script::loadRequest("main#top", "script\\"), options);   // script\main.*#top
//   while (s.nextEntry(entry)) dispatch(entry.code, entry.text);
#include "base/ScanString.h"
#include "script/Preprocessor.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace script {

struct TagEntry {
    uint32_t code = 0; // a 16-bit tag code (tag::Text for message text)
    ScanString text;
};

// The folder of the running program in engine text (no final separator), set at start-up;
// what every load's INCLUDEs take as the program folder unless told otherwise.
void setProgramFolder(std::string_view folder);
ScanString programFolder();

// What a load needs besides the request.
struct LoadOptions {
    ScanString programFolder = script::programFolder(); // see PreprocessOptions
    FileSource source;        // the ResourceStream when empty
    size_t maxSize = size_t(256) << 20;
};

// The load request for a jump target T: "#label" stays as it is; an absolute path (first
// character '\' or second ':') stays, with ".*" appended when it holds no '.'; anything else
// is put behind the script folder, with ".*" inserted before the label (or appended) when
// the result holds no '.'.
std::string loadRequest(std::string_view target, std::string_view scriptFolder);

class LoadedScript {
public:
    static constexpr size_t kReserve = 2000;

    // Carries out a load request "file", "file#label" or "#label". A file part that is
    // empty or ends with '\' loads nothing: the label then moves within the current script.
    // A file that cannot be opened leaves the script empty. Answers true when a file was
    // read.
    bool load(std::string_view request, const LoadOptions& options = {});

    // Tokenizes preprocessed text into fresh entries under fileName (what load does after
    // preprocessing; tests and tools call it directly).
    void setText(std::string_view fileName, std::string_view preprocessedText);
    void clear();

    // The label search: the last MARKER whose name matches (without case, one leading '#'
    // ignored on both sides) becomes the position. Answers whether one matched; without a
    // match the position stays.
    bool findLabel(std::string_view label);

    // The entry at the position: copied out, marked read, the position advanced. False, with
    // code 0, past the last entry.
    bool nextEntry(TagEntry& entry);
    // Copies the entry at the position and moves back by one; false at position 0.
    bool stepBack(TagEntry& entry);
    // Whether the entry at the position has been executed before.
    bool currentRead() const;

    const ScanString& fileName() const { return m_fileName; }
    const std::vector<TagEntry>& entries() const { return m_entries; }
    std::vector<uint32_t>& readFlags() { return m_readFlags; }
    const std::vector<uint32_t>& readFlags() const { return m_readFlags; }
    size_t position() const { return m_position; }
    void setPosition(size_t position) { m_position = position; }
    bool textMode() const { return m_textMode; }

private:
    ScanString m_fileName;
    std::vector<TagEntry> m_entries;
    size_t m_position = 0;
    std::vector<uint32_t> m_readFlags;
    bool m_textMode = false;
};

// The read flags of the files left behind by jumps, by file name; names that differ only in
// case share one list.
using ReadFlagStore = std::map<std::string, std::vector<uint32_t>, textrules::NoCaseLess>;

// Reads and preprocesses a script file the way load does; false when it cannot be opened.
bool readScript(std::string_view fileName, const LoadOptions& options, std::string& text);

} // namespace script
