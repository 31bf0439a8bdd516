// Any bytes as a WAV or ".sfl" file: the chunk walk must end, and the cue records it takes
// must lie inside the file.
#include "sound/WavCue.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    resource::ResourceStream stream;
    stream.openMemory(std::vector<uint8_t>(data, data + size));
    std::vector<uint32_t> positions;
    sound::readCuePoints(stream, positions);
    // The records are 24 bytes each and follow at least 24 bytes of headers (RIFF header,
    // chunk header, count): more than that cannot have come from the file.
    if (!positions.empty() && 24 + positions.size() * 24 > size)
        std::abort();
    return 0;
}
