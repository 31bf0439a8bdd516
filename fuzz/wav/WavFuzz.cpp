// Any bytes as a WAV or ".sfl" file: the chunk walks must end, the cue records taken must
// lie inside the file, and the missing pad bytes found must stand in it in ascending order.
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
    int64_t previous = 12;
    for (int64_t at : sound::missingPadOffsets(stream)) {
        if (at <= previous || at > int64_t(size))
            std::abort();
        previous = at;
    }
    return 0;
}
