// ASYNCHRONOUS: which distortion runs on ticker slot 4, and that stopping it shows the
// composition again.
#include "SceneGameSupport.h"

#include "graphics/Screen.h"

#include <cstring>

using namespace scenetest;
namespace tag = script::tag;

class Asynchronous : public SceneGame {};

TEST_F(Asynchronous, OneAndZeroStartADistortionAndNoValueStopsItAndRepaints) {
    tag(tag::Background, R"(<BACKGROUND src="#3366CC">)");
    wipe();
    ASSERT_EQ(shown(40, 30), 0x3366CCu);
    const int slot = graphics::ticker::Distortion;
    struct Step {
        const char* tag;
        bool running; // slot 4 holds a distortion afterwards
    };
    const Step steps[] = {
        {R"(<ASYNCHRONOUS no="2">)", false}, // not a distortion: nothing starts
        {R"(<ASYNCHRONOUS no="1">)", true},  // the shake
        {R"(<ASYNCHRONOUS no="2">)", true},  // ... and it goes on
        {R"(<ASYNCHRONOUS no="0">)", true},  // the row tear in its place
        {R"(<ASYNCHRONOUS no="">)", false},
        {R"(<ASYNCHRONOUS no="1">)", true},
        {R"(<ASYNCHRONOUS>)", false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.tag);
        const bool stopping = screen().tickerSet(slot) && !s.running;
        if (stopping) {
            // A distorted frame is on the window as the effect stops.
            std::lock_guard lock(screen().lock());
            auto& back = const_cast<graphics::Picture&>(screen().backBuffer());
            std::memset(back.pixels(), 0, back.imageBytes());
        }
        tag(tag::Asynchronous, s.tag);
        EXPECT_EQ(screen().tickerSet(slot), s.running);
        if (stopping) {
            EXPECT_EQ(shown(0, 0), 0x3366CCu);
            EXPECT_EQ(shown(ScreenW - 1, ScreenH - 1), 0x3366CCu);
        }
    }
}
