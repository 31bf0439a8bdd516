#pragma once
// The engine's reports: what ran, what changed. The same reports go to the debugger bridge
// and to the --trace file; a subsystem emits them without knowing who listens.
//
//   report::emit("tag", {hexCode, entryText});
//
// Fields are engine text (code-page bytes); sinks convert and escape them as they need.
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace report {

using Sink = std::function<void(std::string_view kind, const std::vector<std::string>& fields)>;

// True when anyone listens; callers may skip building expensive fields otherwise.
bool active();
void emit(std::string_view kind, std::initializer_list<std::string_view> fields);
void emit(std::string_view kind, const std::vector<std::string>& fields);

// Answers a handle for removeSink.
int addSink(Sink sink);
void removeSink(int handle);

} // namespace report
