#pragma once
// The --trace file: one line per engine report, the kind and its fields separated by tabs,
// each field converted from the code page to UTF-8 with \r \n \t and \\ escaped.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace frame {

std::string escapeTraceField(std::string_view utf8);
// The line for a report (with its line feed); fields are code-page bytes.
std::string traceLine(std::string_view kind, const std::vector<std::string>& fields, int codePage);

class TraceWriter {
public:
    TraceWriter() = default;
    ~TraceWriter();
    TraceWriter(const TraceWriter&) = delete;
    TraceWriter& operator=(const TraceWriter&) = delete;

    // Creates the file and listens to every report from now on.
    [[nodiscard]] bool open(const std::string& path);
    void close();

private:
    FILE* m_file = nullptr;
    int m_sink = 0;
};

} // namespace frame
