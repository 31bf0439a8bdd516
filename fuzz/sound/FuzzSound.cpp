// Any bytes as a sound file of the extension the first byte picks, opened by a media source
// as the sound channels open it, decoded to the end, seeked and decoded again; or as the
// sound record of a saved game, read, written and read back.
#include "SoundInput.h"

#include "base/OCException.h"
#include "resource/ResourceStream.h"
#include "sound/MediaSource.h"
#include "sound/PcmFeed.h"
#include "sound/SoundSave.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// One folder per process for the files the source opens by name.
const std::filesystem::path& workFolder() {
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "fuzz_sound.XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(workFolder(), ec);
        });
        return std::filesystem::path(pattern);
    }();
    return folder;
}

void writeFile(const std::filesystem::path& path, const uint8_t* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// Decoded bytes are whole frames and never more than asked for.
size_t drain(sound::PcmFeed& feed, size_t maxBlocks) {
    const uint32_t frame = feed.format().blockAlign();
    if (frame == 0)
        std::abort();
    std::vector<uint8_t> block(frame * ((16384 + frame - 1) / frame));
    size_t total = 0;
    for (size_t i = 0; i < maxBlocks; ++i) {
        const size_t n = feed.read(block.data(), block.size());
        if (n > block.size() || n % frame != 0)
            std::abort();
        if (n == 0)
            break;
        total += n;
    }
    return total;
}

void decodeFile(const std::filesystem::path& path) {
    resource::setMissingFilePrompt(false);
    sound::MediaSource source;
    const sound::MediaKind kind = source.open(path.string());
    if (kind == sound::MediaKind::None)
        return;
    const std::vector<uint32_t>& loops = source.loopPoints();
    for (size_t i = 0; i < loops.size(); ++i) {
        if ((i == 0 && loops[0] != 0) || (i > 0 && loops[i] < loops[i - 1]))
            std::abort();
    }
    const sound::MediaSource::Size size = source.size();
    if (kind != sound::MediaKind::Ogg) {
        // The raw bytes the media decoder reads.
        uint8_t bytes[512];
        if (size.total > 0) {
            (void)source.setPosition(size.total / 2);
            (void)source.read(bytes, sizeof bytes);
        }
        (void)source.setPosition(size.total + 1);
        (void)source.setPosition(-1);
    }
    std::unique_ptr<sound::PcmFeed> feed = sound::openFeed(source);
    if (!feed)
        return;
    const int64_t length = feed->lengthFrames();
    (void)drain(*feed, 64);
    const int64_t halfway = length > 0 ? length / 2 : 1;
    const uint32_t rate = feed->format().rate;
    if (rate > 0 && feed->seek(halfway * 10'000'000 / rate))
        (void)drain(*feed, 4);
    (void)feed->position();
    (void)feed->seek(0);
    (void)drain(*feed, 2);
    // Times of a damaged stream are still times.
    if (kind == sound::MediaKind::Ogg && (source.oggTotalHns() < 0 || source.oggPositionHns() < 0))
        std::abort();
}

void savedSound(const uint8_t* data, size_t size) {
    const uint32_t version = data[0];
    sound::SavedSound first;
    {
        resource::ResourceStream in;
        in.openMemory(std::vector<uint8_t>(data + 1, data + size));
        try {
            first = sound::readSavedSound(in, version);
        } catch (const OCException&) {
            return; // a record that ends early
        }
    }
    // What was read (its damaged values brought into range) survives a save and a load.
    const std::filesystem::path path = workFolder() / "sound.rec";
    {
        resource::ResourceStream out;
        if (!out.open(path.string(), resource::OpenWrite))
            std::abort();
        sound::writeSavedSound(out, first, version);
    }
    resource::ResourceStream again;
    if (!again.open(path.string(), resource::OpenRead))
        std::abort();
    if (!(sound::readSavedSound(again, version) == first))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    const uint8_t mode = data[0] & 0x0F;
    if (mode == soundfuzz::SavedSoundMode) {
        savedSound(data + 1, size - 1);
        return 0;
    }
    if (mode >= soundfuzz::ExtensionCount)
        return 0;
    size_t fileSize = size - 1;
    size_t companion = 0;
    if (data[0] & soundfuzz::WithCompanion) {
        companion = std::min<size_t>(data[size - 1], size - 2);
        fileSize = size - 2 - companion;
    }
    const std::filesystem::path path = workFolder() / (std::string("in.") + soundfuzz::SoundExtensions[mode]);
    const std::filesystem::path sfl = path.string() + ".sfl";
    writeFile(path, data + 1, fileSize);
    std::error_code ec;
    if (companion > 0)
        writeFile(sfl, data + 1 + fileSize, companion);
    else
        std::filesystem::remove(sfl, ec);
    decodeFile(path);
    return 0;
}
