// Writes the seed corpus of fuzz_sound: a few small sounds made by our own encoders (Ogg
// Vorbis through libvorbisenc, PCM WAVs with loop points), some under the names the media
// decoder reads, and saved sound records of the versions whose fields differ.
#include "OggEncoder.h"
#include "SoundInput.h"
#include "WavFixture.h"

#include "resource/ResourceStream.h"
#include "sound/SoundSave.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// A seed is the control byte, the sound, then the companion and its length; the length comes last
// so that a reader can cut the companion off from the end. For companion8.wav the mode is 1 (wav),
// so the first byte is 1 | 0x10 = 0x11. The length has one byte, so a companion must stay within
// 255 bytes. An empty one leaves out both the bit and the length.
void write(const std::filesystem::path& folder, const std::string& name, uint8_t mode,
           const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& companion = {}) {
    std::vector<uint8_t> seed{static_cast<uint8_t>(mode | (companion.empty() ? 0 : soundfuzz::WithCompanion))};
    seed.insert(seed.end(), bytes.begin(), bytes.end());
    if (!companion.empty()) {
        seed.insert(seed.end(), companion.begin(), companion.end());
        seed.push_back(static_cast<uint8_t>(companion.size()));
    }
    wavfixture::writeFile((folder / name).string(), seed);
}

// Channel c holds a sine of 440 + 110 * c Hz at half of full scale, so a stereo file has 440 Hz
// and 550 Hz. 1200 frames at 8000 Hz last 0.15 seconds.
std::vector<uint8_t> sineOgg(uint32_t rate, int channels, uint32_t frames) {
    return oggencoder::encode(&vorbis_encode_init_vbr, rate, channels, frames, 0.0f, [&](uint32_t frame, int c) {
        return static_cast<float>(0.5 * std::sin(2 * M_PI * (440.0 + 110 * c) * frame / rate));
    });
}

// Gives the effect slots differing values, lets writeSavedSound lay them out for the version, and
// returns the version byte followed by the record. The bytes go through a temporary file in the
// seed folder. If that cannot be opened the result is empty, and main then writes a seed of the
// mode byte alone.
std::vector<uint8_t> savedRecord(const std::filesystem::path& folder, uint32_t version) {
    sound::SavedSound s;
    s.music = {"bgm01", true, 0x800, "0;3;0", 2};
    for (int i = 0; i < sound::EffectSlotCount; ++i) {
        sound::EffectSlotRecord& e = s.effects[static_cast<size_t>(i)];
        e.name = "se0" + std::to_string(i);
        e.flags = 1u << i;
        e.counts = i == 2 ? "1;-1" : "";
        e.startSegment = i;
        e.level = 40 + i;
        e.voiceClass = i == 1 ? 3 : -1;
    }
    const std::filesystem::path path = folder / "record.tmp";
    {
        // The inner block destroys the stream before the file is opened for reading.
        resource::ResourceStream out;
        if (!out.open(path.string(), resource::OpenWrite))
            return {};
        sound::writeSavedSound(out, s, version);
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes{static_cast<uint8_t>(version)};
    bytes.insert(bytes.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    in.close();
    std::filesystem::remove(path);
    return bytes;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sound_seeds FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    using soundfuzz::extensionIndex;

    const std::vector<uint8_t> mono = sineOgg(8000, 1, 1200);
    const std::vector<uint8_t> stereo = sineOgg(11025, 2, 900);
    write(folder, "mono.ogg", extensionIndex("ogg"), mono);
    write(folder, "stereo.ogg", extensionIndex("ogg"), stereo);
    // The same Vorbis data through the media decoder's Ogg reader.
    write(folder, "vorbis.dat", extensionIndex("dat"), mono);

    wavfixture::WavLayout pcm16;
    pcm16.rate = 8000;
    pcm16.channels = 1;
    pcm16.pcm = wavfixture::rampPcm(400, 1);
    pcm16.before = {wavfixture::cueChunk({100, 300})};
    write(folder, "cue16.wav", extensionIndex("wav"), wavfixture::buildWav(pcm16));

    wavfixture::WavLayout pcm8;
    pcm8.rate = 11025;
    pcm8.channels = 2;
    pcm8.bits = 8;
    pcm8.pcm.assign(600, 0x80);
    // 600 bytes in two channels make 300 frames. The values swing between 68 and 188 round 0x80,
    // the midpoint of unsigned 8-bit PCM, so the cast cannot wrap.
    for (size_t i = 0; i < pcm8.pcm.size(); ++i)
        pcm8.pcm[i] = static_cast<uint8_t>(0x80 + 60 * std::sin(i * 0.2));
    pcm8.after = {wavfixture::Chunk{"LIST", {'I', 'N', 'F', 'O'}, true}};
    const std::vector<uint8_t> wav8 = wavfixture::buildWav(pcm8);
    wavfixture::WavLayout loops;
    // The companion carries no samples, just cue points. They are out of order (200 before 120)
    // and lie within the 300 frames of the sound.
    loops.pcm = {};
    loops.before = {wavfixture::cueChunk({50, 200, 120})};
    write(folder, "companion8.wav", extensionIndex("wav"), wav8, wavfixture::buildWav(loops));
    // A WAV under a name only the media decoder reads.
    write(folder, "pcm.mpg", extensionIndex("mpg"), wavfixture::buildWav(pcm16));

    // These seeds start with 15 (SavedSoundMode) and the version, so record-v14.bin begins 0x0F
    // 0x0E.
    for (uint32_t version : {3u, 4u, 14u, 15u, 16u, 17u})
        write(folder, "record-v" + std::to_string(version) + ".bin", soundfuzz::SavedSoundMode,
              savedRecord(folder, version));
    return 0;
}
