// Input: up to three texts (game.ini, SYSTEM.INI, the start script) separated by NUL bytes.
// The guess must follow its own scores whatever the bytes are.
#include "base/CodePageGuess.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> texts(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0 && texts.size() < 3)
            texts.emplace_back();
        else
            texts.back() += static_cast<char>(data[i]);
    }
    const base::CodePageGuess g = base::guessCodePage(texts);
    if (g.codePage != (g.score932 > g.score936 ? 932u : 936u))
        std::abort();
    return 0;
}
