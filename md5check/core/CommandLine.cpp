/*
 * Turns the program's arguments into a CommandLine and carries out the modes that need no window.
 * The parser reports mistakes as a mode with an error text instead of printing, and runCommandLine
 * does the output and picks the exit code. Text and file digests are computed elsewhere; here
 * their results are printed and, for a file, compared with the expected digest.
 */
#include "core/CommandLine.h"

#include "core/Comparison.h"
#include "core/FileDigest.h"
#include "core/Language.h"
#include "core/TextDigest.h"

#include <charconv>
#include <string_view>
#include <vector>

namespace {

// Starts from a fresh CommandLine, so options parsed before the mistake are dropped.
CommandLine usage(std::string error) {
    CommandLine commandLine;
    commandLine.mode = RunMode::Usage;
    commandLine.error = std::move(error);
    return commandLine;
}

} // namespace

// Options are collected first and the mode is chosen afterwards: help, then version, then text,
// then files. A bad option returns at once, so "--help --bad" is a usage error, while "--help a b
// c" still shows the help.
CommandLine parseCommandLine(std::span<char* const> args) {
    CommandLine commandLine;
    std::vector<std::string_view> positional;
    // Optional, so that --text with an empty value still selects the text mode.
    std::optional<std::string_view> text;
    bool help = false;
    bool version = false;
    bool optionsEnded = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // The empty test must come before arg[0]. A lone "-" counts as a file name, and after "--"
        // so does "-x".
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            positional.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--help" || arg == "-h") {
            help = true;
        } else if (arg == "--version") {
            version = true;
        } else if (arg == "--codepage" || arg == "--text") {
            if (i + 1 >= args.size()) {
                return usage(std::string(arg) + " needs a value");
            }
            // The next argument is taken whatever it looks like: "--text --help" digests the
            // string "--help".
            const std::string_view value = args[++i];
            if (arg == "--text") {
                text = value;
                continue;
            }
            int number = 0;
            const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
            // The whole value must be used up: for "936x" parsing stops at the x, so end falls
            // short and the value is refused.
            if (ec != std::errc() || end != value.data() + value.size()) {
                return usage("--codepage takes a number, not \"" + std::string(value) + "\"");
            }
            commandLine.codePage = windowsCodePage(number);
            if (!commandLine.codePage) {
                return usage("unknown code page " + std::string(value));
            }
        } else {
            return usage("unknown option " + std::string(arg));
        }
    }
    if (help) {
        commandLine.mode = RunMode::Help;
    } else if (version) {
        commandLine.mode = RunMode::Version;
    } else if (text) {
        if (!positional.empty()) {
            return usage("--text takes no FILE");
        }
        commandLine.mode = RunMode::Text;
        commandLine.text = *text;
    } else if (positional.size() > 2) {
        return usage("one FILE and at most one EXPECTED digest");
    } else if (!positional.empty()) {
        commandLine.mode = RunMode::File;
        commandLine.file = positional[0];
        if (positional.size() == 2) {
            commandLine.expected = std::string(positional[1]);
        }
    }
    // With no mode option and no file, the mode is still Window, even if a code page was given.
    return commandLine;
}

int runCommandLine(const CommandLine& commandLine, std::FILE* out, std::FILE* err) {
    return runCommandLine(commandLine, out, err, environmentLanguage());
}

int runCommandLine(const CommandLine& commandLine, std::FILE* out, std::FILE* err, Language language) {
    const CommandLineTexts& texts = commandLineTexts(language);
    // Writes by length, because a string_view need not end in a null character.
    const auto put = [](std::string_view text, std::FILE* to) {
        std::fwrite(text.data(), 1, text.size(), to);
    };
    switch (commandLine.mode) {
    case RunMode::Window:
    case RunMode::Usage:
        std::fputs("md5check: ", err);
        // In Window mode the error is empty, so the noDisplay text is printed in its place.
        put(commandLine.error.empty() ? texts.noDisplay : std::string_view(commandLine.error), err);
        std::fputc('\n', err);
        put(texts.usage, err);
        return kExitUnreadable;
    case RunMode::Help:
        put(texts.usage, out);
        return kExitEqual;
    case RunMode::Version:
        std::fprintf(out, "md5check %s\n", MD5CHECK_VERSION);
        return kExitEqual;
    case RunMode::Text: {
        // Arguments arrive in the locale's character set.
        const TextCodePage locale = localeCodePage();
        const TextCodePage codePage = commandLine.codePage.value_or(locale);
        const TextDigest digest = textDigest(commandLine.text, locale.charset, codePage);
        if (digest.replaced != 0) {
            // The translated text is itself the format string, so every language must keep the
            // same conversions in the same order: the count, then the character set name. The
            // warning leaves the exit code alone.
            std::fprintf(err, texts.replaced, digest.replaced, codePage.charset.c_str());
        }
        std::fprintf(out, "%s\n", digest.digest.c_str());
        return kExitEqual;
    }
    case RunMode::File:
        break;
    }
    const FileDigestResult result = digestFile(commandLine.file);
    if (!result.ok()) {
        std::fprintf(err, "md5check: %s: %s\n", commandLine.file.c_str(),
                     failureText(result).c_str());
        return kExitUnreadable;
    }
    const std::string digest = hexDigest(result.digest);
    std::fprintf(out, "%s  %s\n", digest.c_str(), commandLine.file.c_str());
    // An empty EXPECTED argument still counts as given: it goes on to the comparison and ends in
    // kExitDifferent.
    if (!commandLine.expected) {
        return kExitEqual;
    }
    const Comparison comparison = compareDigest(digest, *commandLine.expected);
    put(comparison == Comparison::Equal ? texts.equal : texts.different, out);
    std::fputc('\n', out);
    return comparison == Comparison::Equal ? kExitEqual : kExitDifferent;
}
