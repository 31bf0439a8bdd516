// One step of the ending roll at the two screen sizes that matter, beside a memcpy of one
// 24-bit frame: the credits (a full-width picture many screens tall, layer 200) moved up a
// pixel while two side pictures cross-fade (one slot's layer coming in, the layer two slots
// back going out), then presentDirect() of what changed.
//
//   endingStep/SIZE
#include "BesideMemcpy.h"

#include "graphics/EndingRoll.h"
#include "graphics/MaskedPicture.h"
#include "graphics/Screen.h"
#include "platform/Surface.h"

#include <cstring>
#include <memory>
#include <random>
#include <string>

using namespace graphics;
using benchsupport::besideMemcpy;
using benchsupport::ScreenSize;
using benchsupport::Sizes;

namespace {

void randomise(Picture& p, std::mt19937& rng) {
    std::uniform_int_distribution<int> any(0, 255);
    for (int32_t y = 0; y < p.height(); ++y) {
        uint8_t* row = p.row(y);
        for (int32_t i = 0; i < p.width() * p.bits() / 8; ++i)
            row[i] = static_cast<uint8_t>(any(rng));
    }
}

// A roll of the size's credits, run on (without presenting) until its third side slot is
// half-way through its cross-fade with the first: two side pictures on screen, fading.
std::unique_ptr<CreditsRoll> rollWithTwoSidesFading(Screen& screen, ScreenSize size, const Picture& side) {
    std::vector<ScanString> names(64, ScanString("side"));
    auto roll = std::make_unique<CreditsRoll>(screen, size.height, 7 * size.height, names,
                                              [&side](MaskedPicture& p, const ScanString&) {
                                                  if (!p.create(side.width(), side.height(), 24))
                                                      return false;
                                                  std::memcpy(p.pixels(), side.pixels(), side.imageBytes());
                                                  return true;
                                              });
    screen.moveLayer(CreditsLayer, 0, size.height);
    while (!screen.findLayer(FirstSideLayer + 2))
        roll->step();
    for (int i = 0; i < 60; ++i) // past the multiples of 4 the side pictures rest on
        roll->step();
    return roll;
}

void endingStep(benchmark::State& state) {
    const ScreenSize size = Sizes[state.range(0)];
    std::mt19937 rng(7);
    platform::Surface back(size.width, size.height);
    Picture credits;
    credits.create(size.width, 8 * size.height, 24);
    randomise(credits, rng);
    Picture side;
    side.create(300, 225, 24);
    randomise(side, rng);
    Screen screen;
    screen.start(nullptr, back);
    screen.pausePresentation();
    screen.addLayer(CreditsLayer, &credits, ColourKey::none(), 1, Visible::Yes);
    std::unique_ptr<CreditsRoll> roll = rollWithTwoSidesFading(screen, size, side);
    screen.presentDirect();
    besideMemcpy(state, size, [&] {
        if (roll->through()) {
            roll.reset();
            roll = rollWithTwoSidesFading(screen, size, side);
        }
        roll->step();
        screen.presentDirect();
    });
    roll.reset();
    screen.stop();
    state.SetLabel(std::to_string(size.width) + "x" + std::to_string(size.height) + " credits and two side pictures");
}

} // namespace

BENCHMARK(endingStep)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
