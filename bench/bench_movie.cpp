// Movies: the player's work per picture, and how well the pictures keep to the sound.
//
//   pipeline/KIND   a whole movie decoded (pictures and sound), every picture converted with
//                   libswscale into the 800 x 600 back buffer at its place (scaled to the
//                   width, centred) and presented (the back buffer's one pass to the
//                   window's 32-bit image); counters: frames per second, times real time,
//                   and the shares of decode, convert and present
//   drift/SECONDS   the demo's kind of movie (640 x 480 MPEG-1 with MP2; 10 s is the demo's
//                   own, 60 s the longest the player is held to) played in real time on
//                   the null sound output, its pictures timed by the sound's clock; counters:
//                   the largest and the mean lateness of a shown picture against the clock
//                   (ms), shown and dropped pictures
//
//   build/default/bin/bench_movie --benchmark_filter=pipeline
//   build/default/bin/bench_movie --benchmark_filter=drift/10
//
// KIND: 0 = 640 x 480 MPEG-1 with MP2 (10 s), 1 = 1280 x 720 H.264 with AAC (10 s).
#include "MovieEncoder.h"

#include "graphics/SurfacePicture.h"
#include "platform/AudioDevice.h"
#include "platform/MediaMovieDecoder.h"
#include "platform/Present.h"
#include "platform/Surface.h"
#include "sound/MoviePlayback.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <unistd.h>

namespace {

std::shared_ptr<const std::string> encoded(const movie::Options& o) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("bench_movie-" + std::to_string(getpid()) + ".bin")).string();
    std::string error;
    if (!movie::write(path, o, error))
        return nullptr;
    std::ifstream in(path, std::ios::binary);
    auto bytes = std::make_shared<const std::string>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    return bytes;
}

movie::Options kindOptions(int kind) {
    movie::Options o;
    if (kind == 1) {
        o.width = 1280;
        o.height = 720;
        o.container = "mp4";
        o.videoCodec = "libx264";
        o.audioCodec = "aac";
        o.videoBitRate = 2000000;
        o.audioBitRate = 128000;
    }
    return o;
}

std::shared_ptr<const std::string> movieOfKind(int kind) {
    static std::shared_ptr<const std::string> cache[2];
    if (!cache[kind])
        cache[kind] = encoded(kindOptions(kind));
    return cache[kind];
}

platform::MediaReader memoryReader(std::shared_ptr<const std::string> bytes) {
    auto at = std::make_shared<int64_t>(0);
    platform::MediaReader r;
    r.read = [bytes, at](uint8_t* destination, int count) {
        const int64_t left = static_cast<int64_t>(bytes->size()) - *at;
        const int n = static_cast<int>(std::max<int64_t>(0, std::min<int64_t>(count, left)));
        if (n > 0)
            std::memcpy(destination, bytes->data() + *at, static_cast<size_t>(n));
        *at += n;
        return n;
    };
    r.seek = [bytes, at](int64_t offset, int whence) -> int64_t {
        const int64_t base = whence == SEEK_CUR ? *at : whence == SEEK_END ? static_cast<int64_t>(bytes->size()) : 0;
        if (base + offset < 0 || base + offset > static_cast<int64_t>(bytes->size()))
            return -1;
        return *at = base + offset;
    };
    r.size = [bytes] { return static_cast<int64_t>(bytes->size()); };
    return r;
}

using Clock = std::chrono::steady_clock;
double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void pipeline(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    const auto bytes = movieOfKind(kind);
    if (!bytes) {
        state.SkipWithError("the movie cannot be encoded");
        return;
    }
    const movie::Options o = kindOptions(kind);
    platform::Surface back(800, 600);
    std::vector<uint8_t> window(size_t(800) * 600 * 4);
    const platform::Rect place = sound::moviePlacement(o.width, o.height, 800, 600, 0, 0, true);
    double decode = 0, convert = 0, present = 0;
    int64_t frames = 0;
    std::vector<uint8_t> sound(16384);
    for (auto _ : state) {
        std::string error;
        auto decoder = platform::MediaMovieDecoder::open(memoryReader(bytes), "", error);
        if (!decoder) {
            state.SkipWithError(error.c_str());
            return;
        }
        int64_t pts = 0;
        for (;;) {
            auto t0 = Clock::now();
            const bool more = decoder->nextFrame(pts);
            // The sound the player decodes beside each picture (a frame's worth and more).
            if (more)
                decoder->readAudio(sound.data(), 44100 * 4 / 25);
            auto t1 = Clock::now();
            decode += seconds(t1 - t0);
            if (!more)
                break;
            decoder->convert(back.rowFromTop(place.top) + size_t(place.left) * 3, -back.stride(), place.width(),
                             place.height());
            auto t2 = Clock::now();
            platform::convertToRgb32(back, platform::Rect{0, 0, 800, 600}, window.data(), 800 * 4, 800, 600);
            benchmark::DoNotOptimize(window.data());
            auto t3 = Clock::now();
            convert += seconds(t2 - t1);
            present += seconds(t3 - t2);
            ++frames;
        }
    }
    const double total = decode + convert + present;
    state.counters["fps"] = frames / total;
    state.counters["xRealTime"] = frames / double(o.fps) / total;
    state.counters["decode%"] = 100 * decode / total;
    state.counters["convert%"] = 100 * convert / total;
    state.counters["present%"] = 100 * present / total;
}
BENCHMARK(pipeline)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void drift(benchmark::State& state) {
    movie::Options o;
    o.seconds = static_cast<double>(state.range(0));
    const auto bytes = encoded(o);
    if (!bytes) {
        state.SkipWithError("the movie cannot be encoded");
        return;
    }
    platform::AudioDeviceOptions options;
    options.output = platform::AudioOutputKind::Null;
    auto audio = platform::AudioDevice::create(options);
    graphics::Picture screen;
    screen.create(800, 600, 24);
    sound::MovieStats stats;
    int64_t worst = 0;
    for (auto _ : state) {
        std::string error;
        auto decoder = platform::MediaMovieDecoder::open(memoryReader(bytes), "mpg", error);
        if (!decoder || !audio) {
            state.SkipWithError("no decoder or no sound output");
            return;
        }
        const platform::Rect place = sound::moviePlacement(640, 480, 800, 600, 0, 0, true);
        sound::MoviePlayback playback(
            *decoder, place, [&screen](const auto& draw) { draw(screen); }, audio.get(), 0);
        stats = playback.run();
        worst = std::max(worst, stats.maxDriftMs);
    }
    state.counters["maxLateMs"] = static_cast<double>(worst);
    state.counters["meanLateMs"] = stats.shown ? double(stats.sumDriftMs) / stats.shown : 0.0;
    state.counters["shown"] = stats.shown;
    state.counters["dropped"] = stats.dropped;
    state.counters["ms"] = stats.ms;
}
BENCHMARK(drift)->Arg(10)->Arg(60)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

BENCHMARK_MAIN();
