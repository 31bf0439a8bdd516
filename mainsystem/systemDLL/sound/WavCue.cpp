#include "sound/WavCue.h"

#include <cstring>

namespace sound {

namespace {
uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
} // namespace

bool readCuePoints(resource::ResourceStream& stream, std::vector<uint32_t>& positions) {
    const int64_t size = stream.size();
    int64_t at = 12;
    while (at + 8 <= size) {
        stream.seek(at, resource::SeekOrigin::Start);
        uint8_t header[8];
        if (stream.read(header, 8) != 8)
            return false;
        const uint32_t chunkSize = le32(header + 4);
        if (std::memcmp(header, "cue ", 4) == 0) {
            uint8_t count[4];
            if (stream.read(count, 4) != 4)
                return true;
            // The count is not trusted: records end where the file does.
            uint8_t record[24];
            for (uint32_t i = le32(count); i > 0 && stream.read(record, 24) == 24; --i)
                positions.push_back(le32(record + 4));
            return true;
        }
        at += int64_t(chunkSize) + 8;
    }
    return false;
}

} // namespace sound
