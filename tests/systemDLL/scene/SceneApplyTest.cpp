// The staged scene on screen: the picture tags run through the dispatch table, a WIPE
// without an effect applies them, and the Screen's layers and back buffer show the result.
#include "SceneGameSupport.h"

#include "graphics/Scene.h"
#include "runtime/Attach.h"
#include "runtime/Interpreter.h"

#include <fstream>

using namespace graphics;
using scenetest::writeSolidPng;
namespace tag = script::tag;

namespace {

// Adds nothing to SceneGame; it gives these tests their own suite name while they share the
// started 80 x 60 screen and the tag helpers.
class SceneApply : public scenetest::SceneGame {};

struct Position {
    int32_t left, top;
};
// A missing layer gives -999, a place no test expects, so the comparison fails instead of reading
// through a null pointer.
Position at(const ScreenLayer* l) { return l ? Position{l->left, l->top} : Position{-999, -999}; }

} // namespace

TEST_F(SceneApply, AColourBackgroundFillsTheScreenAtTheWipe) {
    tag(tag::Background, R"(<BACKGROUND src="#FF0000">)");
    EXPECT_EQ(shown(10, 10), 0u); // staged only
    wipe();
    EXPECT_EQ(shown(0, 0), 0xFF0000u);
    // The last pixel of the 80 x 60 screen, which shows that the colour reaches the far corner.
    EXPECT_EQ(shown(79, 59), 0xFF0000u);
    EXPECT_EQ(reports.take("bg"), (std::vector<std::string>{"#FF0000"}));

    // CLEAR: black at the next apply, not before.
    tag(tag::Clear, "<CLEAR>");
    EXPECT_EQ(shown(10, 10), 0xFF0000u);
    wipe();
    EXPECT_EQ(shown(10, 10), 0u);
}

TEST_F(SceneApply, ZoomedBackgroundStaysAtTheOriginAReducedLayerMoves) {
    writeSolidPng("cg\\bg.png", 40, 30, 0x00FF00);
    writeSolidPng("cg\\glass.png", 20, 20, 0x0000FF);
    // 40 x 30 at 150 % becomes 60 x 45. The x and y given here must have no effect on an enlarged
    // background.
    tag(tag::Background, R"(<BACKGROUND src="bg" zoom="150" x="17" y="9">)");
    tag(tag::Glass, R"(<GLASS num="2" src="glass" zoom="50" x="30" y="20">)");
    wipe();
    const ScreenLayer* bg = layer(0);
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(at(bg).left, 0);
    EXPECT_EQ(at(bg).top, 0);
    EXPECT_EQ(bg->picture->width(), 60);
    // Record 2 appears as screen layer 9: the ids of the glass records run on from 8 for record 1.
    const ScreenLayer* glass = layer(9);
    ASSERT_NE(glass, nullptr);
    EXPECT_EQ(at(glass).left, 30);
    EXPECT_EQ(at(glass).top, 20);
    EXPECT_EQ(glass->picture->width(), 10);
    // The glass shrinks to 10 x 10 and covers x 30 to 39 and y 20 to 29, so this point is on it
    // and (50, 25) is beside it.
    EXPECT_EQ(shown(35, 25), 0x0000FFu);
    EXPECT_EQ(shown(50, 25), 0x00FF00u);
    EXPECT_EQ(shown(70, 50), 0u); // beyond the zoomed background

    // An unzoomed background goes where it is told.
    tag(tag::Background, R"(<BACKGROUND src="bg" x="17" y="9">)");
    wipe();
    EXPECT_EQ(at(layer(0)).left, 17);
    EXPECT_EQ(at(layer(0)).top, 9);
}

TEST_F(SceneApply, GlassNumbersAndTheirScreenIds) {
    tag(tag::Glass, R"(<GLASS src="#00FF00">)");
    wipe();
    ASSERT_NE(layer(8), nullptr); // num omitted: record 1
    // Record 0 stays empty, which shows that a missing num does not fall back to 0.
    EXPECT_TRUE(staged().layers[0].name.empty());
    EXPECT_EQ(reports.take("glass"), (std::vector<std::string>{"\t#00FF00\t"}));

    // LAYER and GLASS stage into the same records; record 0 is the one that appears as screen
    // layer 1, apart from the ids that start at 8.
    tag(tag::Layer, R"(<LAYER num="0" src="#0000FF" transparent="40">)");
    tag(tag::Glass, R"(<GLASS num="5" src="#FFFFFF">)");
    wipe();
    ASSERT_NE(layer(1), nullptr);
    EXPECT_EQ(layer(1)->opacity, 40);
    EXPECT_EQ(staged().layers[5].name.view(), "#FFFFFF");
    EXPECT_EQ(staged().layers[5].screenId, -1); // layer 5 is never on screen
    // Id 12 is where record 5 would land if the numbering simply ran on; 9 to 11 belong to records
    // 2 to 4, which are unused here.
    for (int32_t id : {9, 10, 11, 12})
        EXPECT_EQ(layer(id), nullptr) << id;
    // The green glass covers the blue layer, so blue at opacity 40 leaves no tint.
    EXPECT_EQ(shown(5, 5), 0x00FF00u);

    // Outside 0-5: nothing changes.
    for (const char* num : {"6", "-1"}) {
        // The red name is searched for in all the records, so a number that was clamped or wrapped
        // into range would be caught too.
        tag(tag::Glass, std::string(R"(<GLASS num=")") + num + R"(" src="#FF0000">)");
        for (const PictureRecord& r : staged().layers)
            EXPECT_NE(r.name.view(), "#FF0000") << num;
    }
    // mode off: the layer vanishes at the next apply.
    tag(tag::Glass, R"(<GLASS mode="off">)");
    EXPECT_NE(layer(8), nullptr);
    wipe();
    EXPECT_EQ(layer(8), nullptr);
}

TEST_F(SceneApply, RemovingTheMiddleOfThreeCharactersPacksTheSlots) {
    // The temporary stream is destroyed at the end of this statement, which closes the file before
    // readSceneLayoutFiles() opens it.
    std::ofstream("ALIGN.INI") << "[ALIGN0]\r\nalignname=left\r\nalignX=10\r\nalignY=0\r\n"
                                  "[ALIGN1]\r\nalignname=centre\r\nalignX=40\r\nalignY=0\r\n"
                                  "[ALIGN2]\r\nalignname=right\r\nalignX=70\r\nalignY=0\r\n";
    readSceneLayoutFiles(game);
    for (const char* who : {"ann", "bob", "cat"}) {
        writeSolidPng(std::string("cg\\") + who + "\\body.png", 10, 20, 0x808080);
        // The mask of 0 makes the white face fully transparent, so ann has a face to load that
        // does not change her grey body.
        writeSolidPng(std::string("cg\\") + who + "\\smile.png", 10, 20, 0xFFFFFF, 0);
    }
    tag(tag::Bustup, R"(<BUSTUP name="ann" body="body" face="smile" align="left">)");
    tag(tag::Bustup, R"(<BUSTUP name="bob" body="body" align="centre">)");
    tag(tag::Bustup, R"(<BUSTUP name="cat" body="body" align="right">)");
    wipe();
    // alignX is the middle of the figure: with a width of 10 the left edges are 10 - 5, 40 - 5 and
    // 70 - 5. Slots 0 to 2 hold the layer ids 2 to 4.
    EXPECT_EQ(at(layer(2)).left, 5);
    EXPECT_EQ(at(layer(3)).left, 35);
    EXPECT_EQ(at(layer(4)).left, 65);
    // All five slots are reported, the empty ones as a bare number and a tab.
    EXPECT_EQ(reports.take("bustup"), (std::vector<std::string>{"0\tann body smile", "1\tbob body ",
                                                                "2\tcat body ", "3\t", "4\t"}));

    // The name is matched without regard to case: BOB removes bob.
    tag(tag::Bustup, R"(<BUSTUP name="BOB" mode="off">)");
    wipe();
    // Cat moves down from slot 2, so the occupied slots stay without a gap. Code that keeps a slot
    // number across a removal would point at another character.
    EXPECT_EQ(staged().bustups[1].name.view(), "cat");
    EXPECT_TRUE(staged().bustups[1].present);
    EXPECT_FALSE(staged().bustups[2].present);
    EXPECT_EQ(at(layer(3)).left, 65); // cat, moved into slot 1, rebuilt with the lowest free id
    EXPECT_EQ(layer(4), nullptr);
    // Bob's old place, x 35 to 44, is black again because no background is staged.
    EXPECT_EQ(shown(40, 10), 0u);
    EXPECT_EQ(shown(70, 10), 0x808080u);
}

TEST_F(SceneApply, FacesArePlacedAtOnceBesideTheirBox) {
    std::ofstream("FACE.INI") << "[ALIGN0]\r\nalignname=low\r\nLeft=4\r\nTop=40\r\nmessage=2\r\n";
    readSceneLayoutFiles(game);
    writeSolidPng("cg\\ann_smile.png", 8, 8, 0xFFFF00);
    // -1 is not the number of the box in use, so the later check for 2 also proves that the hook
    // ran.
    int hiddenExcept = -1;
    game.hooks.text.hideOtherMessageBoxes = [&](int32_t keep) {
        hiddenExcept = keep;
        return false;
    };
    // No wipe follows: the tag itself must put the layer on screen. Its x is added to Left from
    // the file, 4 + 1 = 5, and message=2 names the box that is kept.
    tag(tag::Face, R"(<FACE name="ann" face="smile" align="low" x="1">)");
    EXPECT_EQ(hiddenExcept, 2);
    ASSERT_NE(layer(60), nullptr);
    EXPECT_EQ(at(layer(60)).left, 5);
    EXPECT_EQ(at(layer(60)).top, 40);
    EXPECT_EQ(staged().faces[0].box, 2);

    bool hidden = false;
    game.hooks.text.hideMessageBoxes = [&] {
        hidden = true;
        return false;
    };
    // Without a name the tag still removes the face, and it has the message boxes hidden as well.
    tag(tag::Face, R"(<FACE mode="off">)");
    EXPECT_TRUE(hidden);
    EXPECT_EQ(layer(60), nullptr);
    EXPECT_FALSE(staged().faces[0].present);
}

TEST_F(SceneApply, LoadedPicturesAreSeenByTheExpressionSeam) {
    writeSolidPng("cg\\ev01.png", 4, 4, 0x123456);
    auto& seam = runtime::runtimeState(game).seams.scene.pictureSeen;
    ASSERT_TRUE(seam);
    EXPECT_FALSE(seam("ev01"));
    tag(tag::Background, R"(<BACKGROUND src="ev01">)");
    wipe();
    // The picture was staged as ev01 and is found as EV01, so the lookup ignores case.
    EXPECT_TRUE(seam("EV01"));
    EXPECT_FALSE(seam("ev02"));
}

TEST_F(SceneApply, TheFrameHooksClearAndTransition) {
    tag(tag::Background, R"(<BACKGROUND src="#0000FF">)");
    ASSERT_TRUE(game.hooks.graphics.transition);
    // With two empty strings the hook applies the staged scene just as a WIPE without an effect
    // does.
    game.hooks.graphics.transition("", "");
    EXPECT_EQ(shown(1, 1), 0x0000FFu);
    // The frame asks on the window thread; the clear happens at the next apply.
    ASSERT_TRUE(game.hooks.graphics.clearScene);
    game.hooks.graphics.clearScene();
    // The staged background is untouched at this point, because clearScene() has only left a
    // request that the next transition carries out.
    EXPECT_EQ(staged().background.name.view(), "#0000FF");
    game.hooks.graphics.transition("", "");
    EXPECT_TRUE(staged().background.name.empty());
    EXPECT_EQ(shown(1, 1), 0u);
    // Empties the reports gathered so far, so that the next take() sees only what resetScene()
    // sends.
    reports.take();
    resetScene(game);
    EXPECT_EQ(reports.take(), (std::vector<std::string>{"reset"}));
}

TEST_F(SceneApply, ADroppedScriptKeepsWhatItStagesAndLosesTheOldScene) {
    runtime::attachRuntime(game);
    playerSettings().SkipMessage = 1; // skipping goes on through the new script's text
    playerSettings().SkipEffect = 1;  // no need to watch the fades
    std::ofstream("dropped.txt") << R"(<BACKGROUND src="#FF0000"><WIPE effect="fade">)";
    // Both passes run on the same game, so the second also starts from the red scene the first
    // left behind.
    for (const bool skippingWithoutDrawing : {false, true}) {
        SCOPED_TRACE(skippingWithoutDrawing ? "skipping without drawing" : "playing");
        tag(tag::Background, R"(<BACKGROUND src="#0000FF">)");
        tag(tag::Glass, R"(<GLASS num="1" src="#00FF00" x="0" y="0">)");
        wipe();
        EXPECT_NE(layer(8), nullptr);
        game.holdSkip = skippingWithoutDrawing;
        game.skipIndicatorShown = skippingWithoutDrawing;
        // What the window does with the drop, then the load hand-over's transition.
        game.hooks.graphics.clearScene();
        game.hooks.runtime.loadScriptFile(ScanString("dropped.txt"));
        game.hooks.graphics.transition("fade", "7");
        // Steps until the script has nothing left to run; step() then returns false.
        while (runtime::step(game)) {
        }
        // Skip mode ends: the step after it repaints the scene.
        game.holdSkip = 0;
        EXPECT_FALSE(runtime::step(game));
        EXPECT_EQ(staged().background.name.view(), "#FF0000");
        EXPECT_EQ(shown(40, 30), 0xFF0000u);
        EXPECT_EQ(layer(8), nullptr); // the old scene's picture layer went with the drop
    }
    // The fixture's constructor sets SkipEffect back for each test but not SkipMessage, so that
    // one has to be undone here or it would carry over into later tests.
    playerSettings().SkipMessage = 0;
}

TEST_F(SceneApply, FacesLeaveWithTheBoxesAtAWipeAndComeBackWithTheirBox) {
    std::ofstream("FACE.INI") << "[ALIGN0]\r\nalignname=low\r\nLeft=4\r\nTop=40\r\nmessage=3\r\n";
    readSceneLayoutFiles(game);
    writeSolidPng("cg\\ann_smile.png", 8, 8, 0xFFFF00);
    tag(tag::Face, R"(<FACE name="ann" face="smile" align="low">)");
    ASSERT_NE(layer(60), nullptr);
    EXPECT_TRUE(layer(60)->visible);
    wipe();
    // The wipe hides the face but keeps layer 60, so the pointer is still valid and the face can
    // return without another FACE tag.
    EXPECT_FALSE(layer(60)->visible);
    ASSERT_TRUE(game.hooks.graphics.showFacesOfBox);
    // Box 0 is not the one named by message=3, so the face has to stay hidden.
    game.hooks.graphics.showFacesOfBox(0);
    EXPECT_FALSE(layer(60)->visible);
    game.hooks.graphics.showFacesOfBox(3);
    EXPECT_TRUE(layer(60)->visible);
}

TEST_F(SceneApply, ASavedSceneReplacesTheShownOneWithoutLeavingItsLayersBehind) {
    std::ofstream("ALIGN.INI") << "[ALIGN0]\r\nalignname=left\r\nalignX=10\r\nalignY=0\r\n"
                                  "[ALIGN1]\r\nalignname=centre\r\nalignX=40\r\nalignY=0\r\n"
                                  "[ALIGN2]\r\nalignname=right\r\nalignX=70\r\nalignY=0\r\n";
    readSceneLayoutFiles(game);
    writeSolidPng("cg\\ann\\body.png", 10, 20, 0x808080);
    writeSolidPng("cg\\bob\\body.png", 10, 20, 0x404040);
    writeSolidPng("cg\\cat\\body.png", 10, 20, 0xC0C0C0);
    tag(tag::Background, R"(<BACKGROUND src="#102030">)");
    tag(tag::Bustup, R"(<BUSTUP name="ann" body="body" align="left">)");
    tag(tag::Bustup, R"(<BUSTUP name="bob" body="body" align="centre">)");
    wipe();
    resource::ResourceStream saved;
    saved.openMemory({});
    writeStagedScene(saved, staged(), 17);

    // Another scene on screen: a third character and another background.
    tag(tag::Bustup, R"(<BUSTUP name="cat" body="body" align="right">)");
    tag(tag::Background, R"(<BACKGROUND src="#302010">)");
    wipe();
    // Makes sure the third character really was on screen; otherwise its absence after the restore
    // would prove nothing.
    ASSERT_NE(layer(4), nullptr);

    StagedScene read;
    // Writing left the position at the end of the data, so the stream is rewound before reading.
    // The 17 passed to the reader matches the one given to the writer.
    saved.seek(0, resource::SeekOrigin::Start);
    readStagedScene(saved, read, 17);
    restoreStagedScene(game, read);
    wipe();
    EXPECT_EQ(at(layer(2)).left, 5);  // ann, left
    EXPECT_EQ(at(layer(3)).left, 35); // bob, centre
    EXPECT_EQ(layer(4), nullptr);     // nothing of the other scene stays
    EXPECT_EQ(shown(10, 10), 0x808080u);
    EXPECT_EQ(shown(40, 10), 0x404040u);
    // Cat stood here, at x 65 to 74. Seeing the saved background shows that both the layer and the
    // other scene's colour are gone.
    EXPECT_EQ(shown(70, 10), 0x102030u);
}
