#pragma once
// The media module: FFmpeg and everything it pulls in (a few hundred libraries) live in
// libvnmedia.so, loaded the first time a decoder is opened, so that a game that plays no
// movie and no FFmpeg-decoded sound never maps them. It is looked for beside the platform
// library only (the program's own folder in an installed layout), never in the game's.
#include "platform/MediaReader.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

class MediaAudioDecoder;
class MediaMovieDecoder;
struct MovieLimits;

inline constexpr uint32_t MediaModuleVersion = 1;

// What the module hands out (built with the same compiler and library as the engine).
struct MediaModuleTable {
    uint32_t version;
    std::unique_ptr<MediaAudioDecoder> (*openAudio)(MediaReader reader, std::string_view formatHint,
                                                    std::string& error);
    std::unique_ptr<MediaMovieDecoder> (*openMovie)(MediaReader reader, std::string_view formatHint,
                                                    std::string& error, const MovieLimits& limits);
};

// The module's entry point, by this name.
inline constexpr const char* MediaModuleEntry = "vnMediaModule";
inline constexpr const char* MediaModuleFile = "libvnmedia.so";

// Loads the module on the first call (once a process; a failure is kept too). Null with the
// reason in error.
const MediaModuleTable* mediaModule(std::string& error);
// Whether the module has been loaded (by this process's first open).
bool mediaModuleLoaded();

} // namespace platform
