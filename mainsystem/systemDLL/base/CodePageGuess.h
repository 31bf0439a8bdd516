#pragma once
// Which code page a game's text is written in, guessed from the bytes of its start-up files
// when the player did not say. Japanese games are Shift-JIS (932), the games fontshim was
// made for are GBK (936); the same bytes read very differently in the two, so each reading
// is scored and the better one wins.
#include <cstdint>
#include <string>
#include <vector>

namespace base {

struct CodePageGuess {
    uint32_t codePage;
    int score932;
    int score936;
};

// Scores the texts (raw bytes of game.ini, SYSTEM.INI, the start script) as Shift-JIS and
// as GBK; the higher score wins, a tie gives 936.
//
// A reading gains for kana, for the common kanji or hanzi of its own character tables, for
// full-width punctuation and for the section names the engine reads ([設定], [システム], ...)
// spelled in its bytes; it loses for bytes it cannot decode, for user-defined characters
// and for half-width katakana (what GBK text turns into when read as Shift-JIS). A text that
// scores below zero both ways counts for neither (garbage says nothing). Only the
// first 64 KiB of each text count, so a long script costs no more than a short one.
CodePageGuess guessCodePage(const std::vector<std::string>& texts);

} // namespace base
