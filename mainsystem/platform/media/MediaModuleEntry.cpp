// The media module's one export: the table of its decoders' openers.
#include "platform/MediaModule.h"

namespace platform {
std::unique_ptr<MediaAudioDecoder> openFfmpegAudio(MediaReader reader, std::string_view formatHint, std::string& error);
std::unique_ptr<MediaMovieDecoder> openFfmpegMovie(MediaReader reader, std::string_view formatHint, std::string& error,
                                                   const MovieLimits& limits);
} // namespace platform

// C linkage keeps the exported name unmangled, so it can be looked up as plain vnMediaModule.
extern "C" __attribute__((visibility("default"))) const platform::MediaModuleTable* vnMediaModule() {
    // Being static, the table outlives the call, so the returned pointer stays valid while the
    // module is loaded.
    static const platform::MediaModuleTable table{platform::MediaModuleVersion, platform::openFfmpegAudio,
                                                  platform::openFfmpegMovie};
    return &table;
}
