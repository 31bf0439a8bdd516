#pragma once
// Loop points in RIFF files: the sample positions of a "cue " chunk.
#include "resource/ResourceStream.h"

#include <cstdint>
#include <vector>

namespace sound {

// Walks the chunks of a RIFF file from offset 12 (each chunk is passed by its size + 8,
// with no pad byte after odd sizes) to its "cue " chunk and appends the sample position
// of every cue record (the second 32-bit field of each 24-byte record) as far as the file
// holds them. Answers whether a cue chunk was found.
bool readCuePoints(resource::ResourceStream& stream, std::vector<uint32_t>& positions);

} // namespace sound
