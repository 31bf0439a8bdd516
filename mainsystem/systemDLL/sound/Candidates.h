#pragma once
// The candidate files of a name pattern, for channels that pick a random sound.
#include "frame/ScanString.h"

#include <string_view>
#include <vector>

namespace sound {

// Appends the files matching the pattern: the disk first (folder part of the pattern plus
// each file name found), else the archive members that begin with the pattern cut at its
// first "*", in the current folder's archives and then in each data folder's, stopping at
// the first folder that has any. Answers whether anything was appended.
bool listCandidates(std::string_view pattern, std::vector<ScanString>& list);

} // namespace sound
