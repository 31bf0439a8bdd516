// Sound: mixing, Ogg decoding and refilling a channel's half buffer.
//   build/default/bin/bench_sound --benchmark_min_time=1
#include "platform/AudioDevice.h"
#include "resource/ResourceStream.h"
#include "sound/MediaSource.h"
#include "sound/PcmFeed.h"
#include "sound/SegmentReader.h"
#include "../tests/systemDLL/sound/OggEncoder.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

namespace {

std::vector<uint8_t> encodeOgg(uint32_t rate, int channels, uint32_t frames) {
    // Music-like content: a chord with some noise, so the encoder has work to keep.
    std::mt19937 random(1);
    std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
    return oggencoder::encode(vorbis_encode_init_vbr, rate, channels, frames, 0.4f, [&](uint32_t frame, int) {
        double t = double(frame) / rate;
        return static_cast<float>(0.2 * std::sin(2 * M_PI * 220 * t) + 0.15 * std::sin(2 * M_PI * 277 * t) +
                                  0.1 * std::sin(2 * M_PI * 330 * t)) +
               noise(random);
    });
}

// A 20-second 44.1 kHz stereo Ogg file in the temporary folder, made once.
const std::string& oggFile() {
    static const std::string path = [] {
        resource::setMissingFilePrompt(false); // the files have no loop-point companions
        std::string p = (std::filesystem::temp_directory_path() / "vn-bench-sound.ogg").string();
        std::vector<uint8_t> bytes = encodeOgg(44100, 2, 44100 * 20);
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return p;
    }();
    return path;
}

// Sixteen looping 44.1 kHz stereo buffers at different levels, mixed into 48 kHz in the
// 1024-frame pieces an output asks for. One iteration is one second of output.
void BM_Mix16ChannelsOneSecond(benchmark::State& state) {
    platform::AudioDeviceOptions options;
    options.output = platform::AudioOutputKind::Manual;
    options.rate = 48000;
    auto device = platform::AudioDevice::create(options);
    const platform::PcmFormat format{44100, 2, 16};
    std::vector<std::shared_ptr<platform::AudioBuffer>> buffers;
    std::mt19937 random(2);
    std::vector<int16_t> data(44100 * 2 * 2);
    for (int16_t& s : data)
        s = static_cast<int16_t>(random() % 20000 - 10000);
    for (int i = 0; i < 16; ++i) {
        auto b = device->createBuffer(format, 2 * format.bytesPerSecond());
        b->write(0, data.data(), static_cast<uint32_t>(data.size() * 2));
        b->setVolume(-100 * i);
        b->play(platform::PlayMode::Looping);
        buffers.push_back(b);
    }
    std::vector<int16_t> out(1024 * 2);
    for (auto _ : state) {
        for (int done = 0; done < 48000; done += 1024) {
            device->render(out.data(), static_cast<size_t>(std::min(1024, 48000 - done)));
            benchmark::DoNotOptimize(out.data());
        }
    }
    // CPU share of one core while this plays: seconds of CPU per second of sound.
    state.counters["core_percent"] =
        benchmark::Counter(static_cast<double>(state.iterations()) / 100.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Mix16ChannelsOneSecond)->Unit(benchmark::kMillisecond);

// Decoding the whole 20-second file through the media source, 10 000 bytes a read.
void BM_OggDecode(benchmark::State& state) {
    const std::string& path = oggFile();
    std::vector<uint8_t> chunk(10000);
    size_t bytes = 0;
    for (auto _ : state) {
        sound::MediaSource source;
        if (source.open(path) != sound::MediaKind::Ogg) {
            state.SkipWithError("the Ogg file does not open");
            return;
        }
        while (size_t n = source.read(chunk.data(), chunk.size()))
            bytes += n;
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    // Seconds of sound decoded per second of CPU.
    state.counters["x_realtime"] = benchmark::Counter(static_cast<double>(bytes) / (44100.0 * 4), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OggDecode)->Unit(benchmark::kMillisecond);

// One refill of a channel's half buffer: one second of 44.1 kHz stereo through the loop
// segments, from the Ogg path (argument 0) and from a WAV through the media decoder (1).
void BM_RefillHalf(benchmark::State& state) {
    std::string path = oggFile();
    if (state.range(0) == 1) {
        path = (std::filesystem::temp_directory_path() / "vn-bench-sound.wav").string();
        sound::MediaSource ogg;
        ogg.open(oggFile());
        std::vector<uint8_t> pcm(44100 * 4 * 20);
        pcm.resize(ogg.read(pcm.data(), pcm.size()));
        std::ofstream out(path, std::ios::binary);
        auto le = [&](uint32_t v, int n) {
            for (int i = 0; i < n; ++i)
                out.put(static_cast<char>(v >> (8 * i)));
        };
        out.write("RIFF", 4);
        le(36 + static_cast<uint32_t>(pcm.size()), 4);
        out.write("WAVEfmt ", 8);
        le(16, 4), le(1, 2), le(2, 2), le(44100, 4), le(44100 * 4, 4), le(4, 2), le(16, 2);
        out.write("data", 4);
        le(static_cast<uint32_t>(pcm.size()), 4);
        out.write(reinterpret_cast<const char*>(pcm.data()), static_cast<std::streamsize>(pcm.size()));
    }
    sound::MediaSource source;
    source.open(path);
    auto feed = sound::openFeed(source);
    if (!feed) {
        state.SkipWithError("no feed");
        return;
    }
    sound::SegmentReader reader;
    reader.attach(feed.get(), {});
    std::vector<uint8_t> half(feed->format().bytesPerSecond());
    for (auto _ : state) {
        sound::SegmentReader::Fill got = reader.fill(half.data(), half.size(), true);
        benchmark::DoNotOptimize(got);
    }
}
BENCHMARK(BM_RefillHalf)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
