#pragma once
// How a media decoder reads its bytes: through the caller's own functions (the engine's
// media source), so that media can come from plain files or package archives alike.
#include <cstdint>
#include <functional>

namespace platform {

struct MediaReader {
    // Reads up to `size` bytes; answers the count, 0 at the end, negative on an error.
    std::function<int(uint8_t* destination, int size)> read;
    // Moves to offset from the start (whence 0), the current position (1) or the end (2),
    // as fseek does; answers the new position, or negative when refused.
    std::function<int64_t(int64_t offset, int whence)> seek;
    // The total size in bytes, or -1 when it is not known.
    std::function<int64_t()> size;
};

} // namespace platform
