// vnplay as a player or a script starts it: exit status, messages, trace, screenshot.
#include "E2eSupport.h"

#include <QImage>

#include <gtest/gtest.h>

using e2e::Scratch;

TEST(Vnplay, MissingGameIniExitsNonZeroNamingTheFileAndTheFolder) {
    Scratch s;
    std::filesystem::create_directories(s.path() / "game");
    s.write("acts.txt", "answer ignore   # the missing-file prompt\n");
    const auto o = e2e::runVnplay({"--headless", "--autoplay", s.file("acts.txt"), s.file("game")}, s.file("err"));
    EXPECT_NE(o.exitCode, 0);
    EXPECT_NE(o.errors.find("vnplay: cannot open game.ini in the game folder " + s.file("game")), std::string::npos)
        << o.errors;

    // Nobody answers the prompt of a headless run: it ends, quoting the box.
    const auto unanswered = e2e::runVnplay({"--headless", s.file("game")}, s.file("err"));
    EXPECT_NE(unanswered.exitCode, 0);
    EXPECT_NE(unanswered.errors.find("a message box had no answer"), std::string::npos) << unanswered.errors;
    EXPECT_NE(unanswered.errors.find("game.ini"), std::string::npos);
}

TEST(Vnplay, WithoutAStartScriptTheRunEndsAtOnceAndSilently) {
    Scratch s;
    s.writeGameText("game/game.ini", "[設定]\nname\t=\tnostart\n");
    const auto o = e2e::runVnplay({"--headless", "--trace", s.file("trace"), s.file("game")}, s.file("err"));
    EXPECT_EQ(o.exitCode, 0);
    EXPECT_EQ(o.errors.find("vnplay:"), std::string::npos) << o.errors;
    EXPECT_EQ(e2e::lines(e2e::readFile(s.file("trace"))), std::vector<std::string>{"end\tnostart"});
}

TEST(Vnplay, BadOptionsAndAnUnreadableAutoplayFileAreReported) {
    Scratch s;
    s.writeGameText("game/game.ini", "[設定]\nstart\t=\tstart.txt\n");
    s.write("acts.txt", "click\nwiggle 3\n");
    auto o = e2e::runVnplay({"--headless", "--autoplay", s.file("acts.txt"), s.file("game")}, s.file("err"));
    EXPECT_NE(o.exitCode, 0);
    EXPECT_NE(o.errors.find("autoplay line 2: unknown act: wiggle 3"), std::string::npos) << o.errors;
    o = e2e::runVnplay({"--codepage", "1252", s.file("game")}, s.file("err"));
    EXPECT_EQ(o.exitCode, 2);
    o = e2e::runVnplay({"--headless", s.file("no such folder")}, s.file("err"));
    EXPECT_NE(o.exitCode, 0);
    EXPECT_NE(o.errors.find("cannot open the game folder"), std::string::npos);
}
