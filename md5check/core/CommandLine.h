#pragma once
// md5check's command line: with a FILE or --text it works without a window.

#include "core/Language.h"
#include "core/TextCodePage.h"

#include <cstdio>
#include <optional>
#include <span>
#include <string>

enum class RunMode { Window, File, Text, Help, Version, Usage };

// Exit codes of the command-line mode.
enum ExitCode : int {
    kExitEqual = 0,      // equal, or no expected digest given
    kExitDifferent = 1,  // the digests differ
    kExitUnreadable = 2, // the file cannot be read (also: the command line is wrong)
};

struct CommandLine {
    RunMode mode = RunMode::Window;
    std::optional<TextCodePage> codePage; // --codepage N; empty: the locale's character set
    std::string file;
    std::optional<std::string> expected;
    std::string text;
    std::string error; // RunMode::Usage: what is wrong
};

[[nodiscard]] CommandLine parseCommandLine(std::span<char* const> args);

// Runs the modes without a window (File, Text, Help, Version, Usage) and returns the exit code.
// Output goes to out, errors and warnings to err, in the language given or, without one, in
// the language of the environment's locale. What the player typed wrong (the details of a
// usage error) stays as the parser wrote it.
[[nodiscard]] int runCommandLine(const CommandLine& commandLine, std::FILE* out, std::FILE* err);
[[nodiscard]] int runCommandLine(const CommandLine& commandLine, std::FILE* out, std::FILE* err,
                                 Language language);
