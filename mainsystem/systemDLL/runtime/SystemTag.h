#pragma once
// SYSTEM: the script's door to what is neither drawing nor sound. In the order carried
// out: `init` "TRUE" starts a new game's variables; `cmd` with `value` runs one
// sub-command (config, sceneChange, exec, url, Shading, extraCG, wall, ending, cgmode,
// exmode, savemode, cgcount, inputname, battery, test); `menu` sets the menu mask; without
// `menu`, `VIEW` plays the letterbox animation on layers 41 to 43.
//
// Trace lines besides the mask's own: exec<TAB>NAME<TAB>OUTCOME, url<TAB>ADDRESS<TAB>OUTCOME,
// wall<TAB>PATH<TAB>OUTCOME, battery<TAB>USE<TAB>save|no save, cgcount<TAB>VARIABLE<TAB>COUNT.
#include "base/ScanString.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class OCGame;

namespace runtime {

void systemTag(OCGame& game, const ScanString& text);

// `menu`: the first character (written '#') dropped, the rest read as hexadecimal where
// '0'-'9' count 0 to 9 and letters count on from 10 ('a' and 'A' 10, 'z' and 'Z' 35);
// other characters are skipped. The word wraps as it grows, as a 32-bit word does.
uint32_t menuMaskFromText(std::string_view text);

// Where "exec" finds its program: the name itself, else "\name" under each data folder of
// the optical media. Only an existing regular file inside the game folder or one of the
// data folders is run; a name with a ".." component is refused before it is looked up, and
// so is a Windows program (a PE file, "MZ" at its start).
struct ProgramChoice {
    std::string hostPath; // set when the program may run
    std::string refusal;  // why it may not (UTF-8), empty when it may
};
ProgramChoice chooseProgram(std::string_view name, const std::string& gameFolder,
                            const std::vector<ScanString>& dataFolders);

// "url": the address opened is "http://" + the value. None when the value is empty or
// holds a space or a control character (a line break cannot reach the browser).
std::optional<ScanString> webAddressFor(std::string_view value);

// "cgcount": how many names of the gallery list files are among the seen pictures. Each
// file's lines (CR LF) hold a name, optionally followed by "," and further fields; a name
// listed twice counts once. seen answers for one name.
int32_t countSeenListed(const std::vector<ScanString>& listTexts,
                        const std::function<bool(std::string_view name)>& seen);

// Registers SYSTEM and fills the window thread's web-address hook.
void attachSystemTag(OCGame& game);

} // namespace runtime
