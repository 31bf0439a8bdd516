// gensound: composes the sample game's music and effect and writes them as Ogg Vorbis.
//   gensound SOUND_DIR
// bgm_night.ogg: a slow music-box waltz of twelve bars that loops cleanly (every note has
// died away before the end); se_star.ogg: a falling star's chime.
#include "OggEncoder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int Rate = 22050;
constexpr float Pi = 3.14159265f;

float noteFrequency(int semitonesFromA4) { return 440.0f * std::pow(2.0f, semitonesFromA4 / 12.0f); }

// A plucked bell: a sine with two soft overtones and an exponential decay.
void addBell(std::vector<float>& out, double atSeconds, float frequency, float level, float decay) {
    const size_t start = static_cast<size_t>(atSeconds * Rate);
    const size_t length = static_cast<size_t>(decay * 6 * Rate);
    for (size_t i = 0; i < length && start + i < out.size(); ++i) {
        const float t = static_cast<float>(i) / Rate;
        const float attack = std::min(1.0f, t * 200);
        const float env = attack * std::exp(-t / decay);
        const float w = 2 * Pi * frequency * t;
        out[start + i] += level * env * (std::sin(w) + 0.3f * std::sin(2 * w) + 0.1f * std::sin(3 * w));
    }
}

std::vector<float> nightWaltz() {
    // Melody and bass in semitones from A4; 0 = rest. Three beats a bar at 96 beats a minute.
    const int melody[] = {3, 7, 10, 8, 7, 3, 5, 7, 8, 7, 5, 2, 3, 7, 10, 12, 10, 7, 8, 7, 5, 3, 0, 0,
                          10, 12, 15, 12, 10, 8, 7, 8, 10, 8, 7, 5};
    const int bass[] = {-21, -14, -16, -21, -14, -11, -16, -21, -18, -21, -14, -16};
    const double beat = 60.0 / 96;
    const double length = 36 * beat + 2.5; // room for the last notes to die away
    std::vector<float> out(static_cast<size_t>(length * Rate), 0.0f);
    for (int i = 0; i < 36; ++i)
        if (melody[i])
            addBell(out, i * beat, noteFrequency(melody[i]), 0.22f, 0.45f);
    for (int bar = 0; bar < 12; ++bar) {
        addBell(out, bar * 3 * beat, noteFrequency(bass[bar]), 0.18f, 0.9f);
        addBell(out, (bar * 3 + 1) * beat, noteFrequency(bass[bar] + 12), 0.08f, 0.4f);
        addBell(out, (bar * 3 + 2) * beat, noteFrequency(bass[bar] + 19), 0.08f, 0.4f);
    }
    return out;
}

std::vector<float> starChime() {
    std::vector<float> out(static_cast<size_t>(1.2 * Rate), 0.0f);
    const int notes[] = {27, 24, 22, 19, 15};
    for (int i = 0; i < 5; ++i)
        addBell(out, i * 0.07, noteFrequency(notes[i]), 0.25f, 0.18f);
    return out;
}

bool writeOgg(const std::filesystem::path& path, const std::vector<float>& samples) {
    const std::vector<uint8_t> bytes =
        oggencoder::encode(vorbis_encode_init_vbr, Rate, 1, static_cast<uint32_t>(samples.size()), 0.2f,
                           [&](uint32_t frame, int) { return std::clamp(samples[frame], -1.0f, 1.0f); });
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return !bytes.empty() && static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gensound SOUND_DIR\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    try {
        if (writeOgg(dir / "bgm_night.ogg", nightWaltz()) && writeOgg(dir / "se_star.ogg", starChime()))
            return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gensound: %s\n", e.what());
    }
    std::fprintf(stderr, "gensound: cannot write the sounds in %s\n", argv[1]);
    return 1;
}
