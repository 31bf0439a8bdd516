// The motion effects' steps at the two screen sizes that matter, each beside a memcpy of
// one 24-bit frame timed in the same iterations (see besideMemcpy):
//
//   quakeStep/SIZE    one QUAKE step: the full-screen background and a masked character
//                     moved by offsetLayer, then presentDirect (what the tag does a step)
//   scrollStep/SIZE   one synchronous SCROLL step of a full-screen opaque layer twice the
//                     screen's width (the layers under it hidden, as the tag hides them):
//                     the group advanced, then presentDirect
//   scrollTick/SIZE   one tick of the asynchronous SCROLL as the presentation thread runs
//                     it: under the Screen lock, a masked strip of clouds over the
//                     background advanced and presented
//
//   build/default/bin/bench_motion --benchmark_min_time=0.5
//
// SIZE: 0 = 800 x 600, 1 = 1920 x 1080.
#include "BesideMemcpy.h"
#include "graphics/MaskedPicture.h"
#include "graphics/Motion.h"
#include "graphics/Screen.h"
#include "graphics/Scroll.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <random>
#include <string>

using namespace graphics;
using benchsupport::besideMemcpy;
using benchsupport::ScreenSize;
using benchsupport::Sizes;

namespace {

std::string label(ScreenSize size) {
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

void randomise(Picture& p, std::mt19937& rng) {
    std::uniform_int_distribution<int> any(0, 255);
    for (int32_t y = 0; y < p.height(); ++y) {
        uint8_t* row = p.row(y);
        for (int32_t i = 0; i < p.width() * p.bits() / 8; ++i)
            row[i] = static_cast<uint8_t>(any(rng));
    }
}

// Soft blobs in a mask: covered in their middle, clear between them, as clouds and
// characters are.
void blobMask(Picture& mask, int32_t period) {
    for (int32_t y = 0; y < mask.height(); ++y) {
        uint8_t* row = mask.row(y);
        for (int32_t x = 0; x < mask.width(); ++x) {
            const int32_t dx = x % period - period / 2;
            const int32_t dy = y - mask.height() / 2;
            const int32_t inside = period / 3 - (std::abs(dx) + std::abs(dy));
            row[x] = static_cast<uint8_t>(std::clamp(inside * 16, 0, 255));
        }
    }
}

// A started Screen of the size with its presentation thread paused (as the synchronous
// effects pause it) and a random full-screen background on layer 0.
struct MotionScreen {
    explicit MotionScreen(ScreenSize size) : back(size.width, size.height) {
        std::mt19937 rng(9);
        background.create(size.width, size.height, 24);
        randomise(background, rng);
        screen.start(nullptr, back);
        screen.pausePresentation();
        screen.addLayer(0, &background, ColourKey::none(), 1, Visible::Yes);
        screen.invalidate(screen.screenRect());
        screen.present();
    }
    ~MotionScreen() { screen.stop(); }

    platform::Surface back;
    Picture background;
    Screen screen;
};

void quakeStep(benchmark::State& state) {
    const ScreenSize size = Sizes[state.range(0)];
    MotionScreen m(size);
    std::mt19937 rng(10);
    MaskedPicture character;
    character.create(800, 600, 24);
    randomise(character, rng);
    character.mask().create(800, 600, 8);
    blobMask(character.mask(), 800);
    m.screen.addLayer(2, &character, ColourKey::none(), 1, Visible::Yes);
    m.screen.moveLayer(2, (size.width - 800) / 2, size.height - 600);
    int64_t i = 0;
    besideMemcpy(state, size, [&] {
        moveQuakeLayers(m.screen, graphics::quakeStep(i++, 8, 4));
        m.screen.presentDirect();
    });
    state.SetLabel(label(size) + " background + character");
}

void scrollStep(benchmark::State& state) {
    const ScreenSize size = Sizes[state.range(0)];
    MotionScreen m(size);
    std::mt19937 rng(11);
    Picture wide;
    wide.create(2 * size.width, size.height, 24);
    randomise(wide, rng);
    m.screen.addLayer(8, &wide, ColourKey::none(), 1, Visible::Yes);
    m.screen.hideLayer(0);
    ScrollGroup group;
    group.layerId = 8;
    group.waypoints = {{size.width, 0, 400}, {0, 0, 400}};
    prepareWaypoint(m.screen, group);
    besideMemcpy(state, size, [&] {
        advanceGroup(m.screen, group);
        m.screen.presentDirect();
    });
    state.SetLabel(label(size) + " full-screen opaque layer");
}

void scrollTick(benchmark::State& state) {
    const ScreenSize size = Sizes[state.range(0)];
    MotionScreen m(size);
    std::mt19937 rng(12);
    MaskedPicture clouds;
    clouds.create(2 * size.width, 160, 24);
    randomise(clouds, rng);
    clouds.mask().create(2 * size.width, 160, 8);
    blobMask(clouds.mask(), 160);
    m.screen.addLayer(8, &clouds, ColourKey::none(), 1, Visible::Yes);
    m.screen.moveLayer(8, 0, 10);
    ScrollGroup group;
    group.layerId = 8;
    group.waypoints = {{0, -10, 1}, {size.width, -10, 80}};
    prepareWaypoint(m.screen, group);
    besideMemcpy(state, size, [&] {
        std::lock_guard lock(m.screen.lock());
        advanceGroup(m.screen, group);
        m.screen.presentDirect();
    });
    state.SetLabel(label(size) + " masked strip of clouds, Screen lock held");
}

} // namespace

BENCHMARK(quakeStep)->DenseRange(0, 1)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(scrollStep)->DenseRange(0, 1)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(scrollTick)->DenseRange(0, 1)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
