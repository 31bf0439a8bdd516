#include "automation/Trace.h"

#include "base/Report.h"
#include "platform/CodePage.h"

namespace frame {

std::string escapeTraceField(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (char c : utf8) {
        switch (c) {
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string traceLine(std::string_view kind, const std::vector<std::string>& fields, int codePage) {
    std::string line(kind);
    for (const std::string& f : fields) {
        line += '\t';
        // Escaping after the conversion: in UTF-8 a backslash byte is always a backslash,
        // never the second byte of a double-byte character.
        line += escapeTraceField(platform::toUtf8(f, codePage));
    }
    line += '\n';
    return line;
}

TraceWriter::~TraceWriter() { close(); }

bool TraceWriter::open(const std::string& path) {
    close();
    m_file = std::fopen(path.c_str(), "wb");
    if (!m_file)
        return false;
    FILE* file = m_file;
    // report::emit holds its lock while sinks run, so lines never interleave.
    m_sink = report::addSink([file](std::string_view kind, const std::vector<std::string>& fields) {
        const std::string line = traceLine(kind, fields, platform::ansiCodePage());
        std::fwrite(line.data(), 1, line.size(), file);
        std::fflush(file);
    });
    return true;
}

void TraceWriter::close() {
    if (m_sink) {
        report::removeSink(m_sink);
        m_sink = 0;
    }
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
}

} // namespace frame
