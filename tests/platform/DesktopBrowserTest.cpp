// A web address handed to the desktop under a real window platform: the probe program
// opens addresses on the xcb platform of a private X server, with a recording xdg-open
// first on PATH standing in for the player's browser.
#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

namespace fs = std::filesystem;

namespace {

// The recorded invocations of xdg-open: one line each, the argument count and then every
// argument after a tab.
std::vector<std::string> recordedLines(const fs::path& record) {
    std::vector<std::string> lines;
    std::ifstream in(record);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Our environment for the probe, with the display, the platform and PATH replaced and
// whatever would pick another browser or a session bus removed.
std::vector<std::string> probeEnvironment(const std::vector<std::string>& set) {
    const char* const dropped[] = {
        "DISPLAY=",          "QT_QPA_PLATFORM=",         "PATH=",
        "BROWSER=",          "DEFAULT_BROWSER=",         "DBUS_SESSION_BUS_ADDRESS=",
        "WAYLAND_DISPLAY=",  "XDG_CURRENT_DESKTOP=",     "DESKTOP_SESSION=",
        "KDE_FULL_SESSION=", "GNOME_DESKTOP_SESSION_ID="};
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (std::none_of(std::begin(dropped), std::end(dropped),
                         [&](const char* d) { return entry.rfind(d, 0) == 0; }))
            env.push_back(entry);
    }
    env.insert(env.end(), set.begin(), set.end());
    return env;
}

} // namespace

TEST(DesktopBrowser, AddressReachesTheBrowserExactlyAndARefusedOneNothing) {
    struct Case {
        const char* address;
        bool opened;
    };
    const Case cases[] = {
        {"http://www.example.com/", true},
        {"http://example.com/path/page.html?a=1&b=two#part", true},
        {"http://localhost:8080/~user/a%20b;x=1", true},
        {"http://exa mple.com/", false},      // a space in the host
        {"http://example.com/\nnext", false}, // a control character
        {"http://[::1/", false},              // a broken address
    };
    const fs::path folder =
        fs::temp_directory_path() / ("vn-browser-" + std::to_string(::getpid()));
    fs::create_directories(folder / "bin");
    const fs::path record = folder / "xdg-open.log";
    const fs::path xdgOpen = folder / "bin" / "xdg-open";
    std::ofstream(xdgOpen) << "#!/bin/sh\n"
                              "line=\"$#\"\n"
                              "for a in \"$@\"; do line=\"$line\t$a\"; done\n"
                              "printf '%s\\n' \"$line\" >> \"$VN_XDG_OPEN_RECORD\"\n";
    fs::permissions(xdgOpen, fs::perms::owner_all);

    testsupport::ChildProcess server;
    ASSERT_TRUE(
        server.start({"Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "320x240x24"}))
        << "Xvfb did not start (package xvfb)";
    const std::optional<std::string> display = server.readLine(std::chrono::seconds(20));
    ASSERT_TRUE(display && !display->empty()) << "Xvfb named no display";

    const char* path = std::getenv("PATH");
    std::vector<std::string> args = {VN_WEB_ADDRESS_PROBE};
    for (const Case& c : cases)
        args.push_back(c.address);
    testsupport::ChildProcess probe;
    ASSERT_TRUE(probe.start(
        args, probeEnvironment({"DISPLAY=:" + *display, "QT_QPA_PLATFORM=xcb",
                                "PATH=" + (folder / "bin").string() + ":" + (path ? path : ""),
                                "VN_XDG_OPEN_RECORD=" + record.string()})));
    std::set<std::string> expected;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const std::optional<std::string> line = probe.readLine(std::chrono::seconds(30));
        ASSERT_TRUE(line) << "the probe gave no answer for " << c.address;
        EXPECT_EQ(*line, std::string(c.opened ? "opened\t" : "refused\t") + std::to_string(i + 1))
            << c.address;
        if (c.opened)
            expected.insert(std::string("1\t") + c.address);
    }
    EXPECT_EQ(probe.wait(), 0);

    // The browser runs detached: wait for every opened address to be recorded.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (recordedLines(record).size() < expected.size() &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::vector<std::string> lines = recordedLines(record);
    EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()), expected);
    EXPECT_EQ(lines.size(), expected.size()); // nothing else was started, refused addresses neither
    std::error_code ec;
    fs::remove_all(folder, ec);
}
