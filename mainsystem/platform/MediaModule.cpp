/*
 * Loads the FFmpeg side at run time and forwards both decoder factories to it. Each open function
 * asks mediaModule for the function table and, when there is one, moves the reader into the
 * matching entry. The first such call runs load, whose outcome, table or error text, is kept for
 * the rest of the process.
 */
#include "platform/MediaModule.h"

#include "platform/MediaAudioDecoder.h"
#include "platform/MediaMovieDecoder.h"

#include <atomic>
#include <dlfcn.h>
#include <filesystem>
#include <mutex>

namespace platform {

namespace {

struct Loaded {
    const MediaModuleTable* table = nullptr;
    std::string error;
};
std::atomic<bool> g_loaded{false};

// The folder this library was loaded from.
std::string platformFolder() {
    // dladdr names the shared object that contains mediaModule itself, so the folder is that of
    // this library even when the executable lies elsewhere.
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&mediaModule), &info) == 0 || !info.dli_fname)
        return ".";
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::canonical(info.dli_fname, ec);
    // Symbolic links are resolved first, so the module is sought beside the real file; if that
    // fails, the loader's own spelling of the path serves.
    return ec ? std::filesystem::path(info.dli_fname).parent_path().string() : self.parent_path().string();
}

Loaded load() {
    Loaded result;
    const std::string path = (std::filesystem::path(platformFolder()) / MediaModuleFile).string();
    // RTLD_NOW makes an unresolved symbol fail here, with a message, instead of in the middle of
    // decoding. The handle is not kept, and RTLD_NODELETE keeps the table's function pointers
    // valid.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle) {
        const char* why = dlerror();
        result.error = "the media library cannot be loaded: " + std::string(why ? why : path);
        return result;
    }
    using Entry = const MediaModuleTable* (*)();
    const auto entry = reinterpret_cast<Entry>(dlsym(handle, MediaModuleEntry));
    const MediaModuleTable* table = entry ? entry() : nullptr;
    // The version is compared before the entries are read, since a different version may lay out
    // the table differently.
    if (!table || table->version != MediaModuleVersion || !table->openAudio || !table->openMovie) {
        result.error = "the media library " + path + " is not this engine's";
        return result;
    }
    result.table = table;
    g_loaded = true;
    return result;
}

} // namespace

const MediaModuleTable* mediaModule(std::string& error) {
    // A static local is initialised once even when several threads arrive together; the others
    // wait for the result.
    static const Loaded loaded = load();
    if (!loaded.table)
        error = loaded.error;
    return loaded.table;
}

bool mediaModuleLoaded() { return g_loaded; }

MediaAudioDecoder::~MediaAudioDecoder() = default;
MediaMovieDecoder::~MediaMovieDecoder() = default;

std::unique_ptr<MediaAudioDecoder> MediaAudioDecoder::open(MediaReader reader, std::string_view formatHint,
                                                           std::string& error) {
    const MediaModuleTable* module = mediaModule(error);
    return module ? module->openAudio(std::move(reader), formatHint, error) : nullptr;
}

std::unique_ptr<MediaMovieDecoder> MediaMovieDecoder::open(MediaReader reader, std::string_view formatHint,
                                                           std::string& error, const MovieLimits& limits) {
    const MediaModuleTable* module = mediaModule(error);
    return module ? module->openMovie(std::move(reader), formatHint, error, limits) : nullptr;
}

} // namespace platform
