#pragma once
// WAV files made by the tests: any PCM format, extra chunks before the data (to test chunk
// walking), an optional "cue " chunk. Header-only so the platform tests use it too.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace wavfixture {

inline void putLe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

inline void putTag(std::vector<uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(tag[i]));
}

struct Chunk {
    std::string id; // four characters
    std::vector<uint8_t> body;
    bool pad = false; // RIFF pads odd chunks with one byte; some files do not
};

inline Chunk cueChunk(const std::vector<uint32_t>& positions, uint32_t declaredCount = UINT32_MAX) {
    Chunk c{"cue ", {}, false};
    putLe(c.body, declaredCount == UINT32_MAX ? static_cast<uint32_t>(positions.size()) : declaredCount, 4);
    uint32_t id = 1;
    for (uint32_t p : positions) {
        putLe(c.body, id++, 4);
        putLe(c.body, p, 4); // position in samples
        putTag(c.body, "data");
        putLe(c.body, 0, 4);
        putLe(c.body, 0, 4);
        putLe(c.body, p, 4);
    }
    return c;
}

struct WavLayout {
    uint32_t rate = 44100;
    uint16_t channels = 2;
    uint16_t bits = 16;
    std::vector<uint8_t> pcm;
    std::vector<Chunk> before; // chunks between "fmt " and "data"
    std::vector<Chunk> after;  // chunks after "data"
};

inline std::vector<uint8_t> buildWav(const WavLayout& layout) {
    std::vector<uint8_t> body;
    putTag(body, "WAVE");
    auto chunk = [&](const Chunk& c) {
        putTag(body, c.id.c_str());
        putLe(body, static_cast<uint32_t>(c.body.size()), 4);
        body.insert(body.end(), c.body.begin(), c.body.end());
        if (c.pad && c.body.size() % 2)
            body.push_back(0);
    };
    Chunk fmt{"fmt ", {}, false};
    const uint32_t block = layout.channels * (layout.bits / 8u);
    putLe(fmt.body, 1, 2);
    putLe(fmt.body, layout.channels, 2);
    putLe(fmt.body, layout.rate, 4);
    putLe(fmt.body, layout.rate * block, 4);
    putLe(fmt.body, block, 2);
    putLe(fmt.body, layout.bits, 2);
    chunk(fmt);
    for (const Chunk& c : layout.before)
        chunk(c);
    chunk(Chunk{"data", layout.pcm, true});
    for (const Chunk& c : layout.after)
        chunk(c);
    std::vector<uint8_t> file;
    putTag(file, "RIFF");
    putLe(file, static_cast<uint32_t>(body.size()), 4);
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

// 16-bit frames whose every sample is its frame index modulo 32768: what plays is
// readable from the output.
inline std::vector<uint8_t> rampPcm(uint32_t frames, uint16_t channels) {
    std::vector<uint8_t> pcm;
    for (uint32_t i = 0; i < frames; ++i)
        for (uint16_t c = 0; c < channels; ++c)
            putLe(pcm, i % 32768, 2);
    return pcm;
}

inline std::vector<uint8_t> sinePcm(uint32_t rate, uint16_t channels, uint32_t frames, double hz, double amplitude) {
    std::vector<uint8_t> pcm;
    for (uint32_t i = 0; i < frames; ++i) {
        auto v = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * M_PI * hz * i / rate)));
        for (uint16_t c = 0; c < channels; ++c)
            putLe(pcm, static_cast<uint16_t>(v), 2);
    }
    return pcm;
}

inline void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A mono 22050 Hz sine of 440 Hz lasting `seconds`, as the bytes of a WAV file: the sound a
// test game plays when only its presence and length matter.
inline std::string sineWavFile(double seconds) {
    WavLayout layout;
    layout.rate = 22050;
    layout.channels = 1;
    layout.pcm = sinePcm(22050, 1, uint32_t(22050 * seconds), 440, 8000);
    const std::vector<uint8_t> bytes = buildWav(layout);
    return std::string(bytes.begin(), bytes.end());
}

} // namespace wavfixture
