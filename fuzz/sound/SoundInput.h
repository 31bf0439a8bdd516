#pragma once
// How fuzz_sound reads its input, shared with the program that writes its seeds.
//   byte 0, low four bits: the file's extension (SoundExtensions), or SavedSoundMode
//   byte 0, bit 4: the last byte gives the length of a ".sfl" companion at the end
//   saved sound records: byte 1 is the file version, the rest the record
#include <cstddef>
#include <cstdint>

namespace soundfuzz {

inline constexpr const char* SoundExtensions[] = {"ogg", "wav", "mp3", "mpg", "avi",
                                                  "mov", "dat", "mpa", "sfd", "adx"};
inline constexpr size_t ExtensionCount = sizeof SoundExtensions / sizeof SoundExtensions[0];
inline constexpr uint8_t SavedSoundMode = 15;
inline constexpr uint8_t WithCompanion = 0x10;

inline uint8_t extensionIndex(const char* ext) {
    for (size_t i = 0; i < ExtensionCount; ++i) {
        const char* a = SoundExtensions[i];
        const char* b = ext;
        while (*a && *a == *b)
            ++a, ++b;
        if (!*a && !*b)
            return static_cast<uint8_t>(i);
    }
    return 0;
}

} // namespace soundfuzz
