/*
 * Tests the guess of a game's code page from the texts in its folder. One test puts game.ini,
 * SYSTEM.INI and a start script in different places and checks which texts are gathered; the other
 * writes small games in code page 932 or 936 and checks the number guessed. A GameFolder has to be
 * alive before the calls, because the files are looked up from the current directory and its
 * constructor resets the shared file state and sets the code page to 936.
 */
#include "resource/GameCodePage.h"

#include "GameFolder.h"

#include <gtest/gtest.h>

using testing_support::GameFolder;
using testing_support::makeArchive;

namespace {

std::string in(std::string_view utf8, int codePage) { return platform::fromUtf8(utf8, codePage); }

const char* Script = "「今夜は星がよく見えるね」<K>\r\n庭の向こうで、誰かが笑った。<P>\r\n";

} // namespace

TEST(GameCodePage, TheThreeFilesAreFoundWhereTheEngineLooks) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files; // host path, bytes
        size_t texts;   // how many of game.ini, SYSTEM.INI and the script were read
        bool hasScript; // whether the script is among them
    };
    // The start value names no extension and carries a label after "#", so prologue#begin has to
    // lead to prologue.txt, in the scenario folder that SYSTEM.INI gives.
    const std::string gameIni = in("[設定]\r\nstart\t=\tprologue#begin\r\n", 932);
    const std::string systemIni = in("[システム]\r\nscript\t=\tscenario\r\n", 932);
    const std::string script = in(Script, 932);
    const Case cases[] = {
        {"script folder from SYSTEM.INI, name without extension and with a label",
         {{"game.ini", gameIni}, {"SYSTEM.INI", systemIni}, {"scenario/prologue.txt", script}}, 3, true},
        {"SYSTEM.INI in data\\", {{"game.ini", gameIni}, {"data/SYSTEM.INI", systemIni}, {"scenario/prologue.txt", script}},
         3, true},
        {"script in an archive",
         {{"game.ini", gameIni},
          {"SYSTEM.INI", systemIni},
          {"script.pak", [&] {
               const auto bytes = makeArchive(2, {{"scenario\\prologue.txt", script, true}});
               return std::string(bytes.begin(), bytes.end());
           }()}},
         3, true},
        {"no SYSTEM.INI: the default script folder", {{"game.ini", gameIni}, {"script/PROLOGUE.TXT", script}}, 2, true},
        {"the script resolves to nothing", {{"game.ini", gameIni}, {"SYSTEM.INI", systemIni}}, 2, false},
        {"no game.ini", {{"scenario/prologue.txt", script}}, 0, false},
    };
    for (const Case& c : cases) {
        GameFolder folder;
        for (const auto& [path, bytes] : c.files)
            folder.write(path, bytes);
        // GameFolder switches the prompt off, so it is switched on again here; otherwise an empty
        // list of boxes would prove nothing, and the check that the setting survives the call
        // would be lost.
        resource::setMissingFilePrompt(true);
        testing_support::MessageBoxScript boxes;
        const std::vector<std::string> texts = resource::gameCodePageTexts();
        EXPECT_TRUE(boxes.asked.empty()) << c.what << ": the guess asked the player";
        EXPECT_TRUE(resource::missingFilePrompt()) << c.what;
        // 936 is what GameFolder set, so gathering 932 texts must not change the global code page.
        EXPECT_EQ(platform::ansiCodePage(), 936) << c.what;
        EXPECT_EQ(texts.size(), c.texts) << c.what;
        EXPECT_EQ(std::find(texts.begin(), texts.end(), script) != texts.end(), c.hasScript) << c.what;
    }
}

TEST(GameCodePage, AJapaneseGameFolderIsGuessed932AndAChineseOne936) {
    for (int codePage : {932, 936}) {
        GameFolder folder;
        folder.write("game.ini", in("[設定]\r\nname\t=\thoshi\r\nstart\t=\tstart.txt\r\n", codePage));
        folder.write("script/start.txt", in(codePage == 932 ? Script : "“今晚的星星真亮啊。”<K>\r\n有人轻轻地笑了。<P>\r\n",
                                            codePage));
        EXPECT_EQ(resource::guessGameCodePage().codePage, static_cast<uint32_t>(codePage));
    }
}
