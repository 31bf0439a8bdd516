#include "sound/WavCue.h"

#include <cstring>

namespace sound {

namespace {

uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

struct Found {
    int64_t body = -1;            // where the chunk's body starts; -1: not found
    std::vector<int64_t> oddEnds; // the ends of the odd-sized chunks passed on the way
};

// Walks the chunks from offset 12 to the first one named `id`.
Found findChunk(resource::ResourceStream& stream, const char* id, bool padded) {
    Found found;
    const int64_t size = stream.size();
    int64_t at = 12;
    while (at + 8 <= size) {
        stream.seek(at, resource::SeekOrigin::Start);
        uint8_t header[8];
        if (stream.read(header, 8) != 8)
            break;
        if (std::memcmp(header, id, 4) == 0) {
            found.body = at + 8;
            return found;
        }
        const uint32_t chunkSize = le32(header + 4);
        at += int64_t(chunkSize) + 8;
        if (chunkSize % 2) {
            found.oddEnds.push_back(at);
            if (padded)
                ++at;
        }
    }
    found.oddEnds.clear();
    return found;
}

Found findEitherWay(resource::ResourceStream& stream, const char* id) {
    Found found = findChunk(stream, id, true);
    return found.body >= 0 ? found : findChunk(stream, id, false);
}

} // namespace

bool readCuePoints(resource::ResourceStream& stream, std::vector<uint32_t>& positions) {
    const Found cue = findEitherWay(stream, "cue ");
    if (cue.body < 0)
        return false;
    stream.seek(cue.body, resource::SeekOrigin::Start);
    uint8_t count[4];
    if (stream.read(count, 4) != 4)
        return true;
    // The count is not trusted: records end where the file does.
    uint8_t record[24];
    for (uint32_t i = le32(count); i > 0 && stream.read(record, 24) == 24; --i)
        positions.push_back(le32(record + 4));
    return true;
}

std::vector<int64_t> missingPadOffsets(resource::ResourceStream& stream) {
    if (findChunk(stream, "data", true).body >= 0)
        return {};
    return findChunk(stream, "data", false).oddEnds;
}

} // namespace sound
