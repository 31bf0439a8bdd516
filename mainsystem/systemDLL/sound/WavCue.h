#pragma once
// Chunks of RIFF files: the sample positions of a "cue " chunk, and the pad bytes a file
// left out.
//
// RIFF pads every odd-sized chunk with one byte, but some files are written without the
// pad. A walk from offset 12 passes each chunk by its size + 8, first with the pad byte
// after odd sizes; when that walk does not find the chunk it looks for, a second walk
// without the pad byte does.
#include "resource/ResourceStream.h"

#include <cstdint>
#include <vector>

namespace sound {

// Appends the sample position of every record of the "cue " chunk (the second 32-bit field
// of each 24-byte record) as far as the file holds them. Answers whether a cue chunk was
// found.
bool readCuePoints(resource::ResourceStream& stream, std::vector<uint32_t>& positions);

// For a file whose "data" chunk is reached only by the walk without pad bytes: the offsets
// (ascending) right after each odd-sized chunk before it, where the pad byte belongs.
// Empty for every other file.
std::vector<int64_t> missingPadOffsets(resource::ResourceStream& stream);

} // namespace sound
