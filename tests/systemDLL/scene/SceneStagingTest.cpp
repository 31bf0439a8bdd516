/*
 * Checks how requests turn into staged records, using plain data and no screen. Position tables
 * come from INI text; stageBustup combines a request with such a table to choose a slot and a
 * position, and stageLayer writes a request into a numbered record. The last test covers the step
 * before that, where the text of a tag and the script variables become a request. Names are
 * matched without regard to case throughout these tests.
 */
#include "graphics/SceneStaging.h"

#include "script/Variables.h"

#include <gtest/gtest.h>

using namespace graphics;

namespace {

// The default align is the value that readBustupAttributes gives when a tag names none, so leaving
// it out here acts like leaving it out in a script.
BustupRequest character(std::string_view name, std::string_view align = "default", int32_t x = 0,
                        std::string_view body = "body") {
    BustupRequest r;
    r.name = name;
    r.body = body;
    r.face = "f";
    r.align = align;
    r.picture.x = x;
    return r;
}

PositionTable table() {
    IniFile ini("[ALIGN0]\r\nalignX\t=\t200\r\nalignY\t=\t10\r\nalignname\t=\tleft\r\n"
                "[ALIGN1]\r\nalignX\t=\t600\r\nalignname\t=\tRight\r\n");
    PositionTable t;
    t.read(ini);
    return t;
}

} // namespace

TEST(PositionTable, ReadsTheNamedSectionsAndAddsUnknownNames) {
    PositionTable t = table();
    ASSERT_EQ(t.entries().size(), 2u);
    // ASSERT stops the test here if the entry is absent, before the lines below dereference the
    // result of find.
    ASSERT_TRUE(t.find("LEFT"));
    EXPECT_EQ(t.find("left")->x, 200);
    EXPECT_EQ(t.find("left")->y, 10);
    EXPECT_EQ(t.find("right")->x, 600);
    EXPECT_FALSE(t.find("centre"));
    // The failed find just before shows that searching adds nothing; only lookupOrAdd does. The
    // entry is held as a copy, so it does not depend on the table's storage.
    const AlignEntry added = t.lookupOrAdd("centre");
    EXPECT_EQ(added.x, 0);
    EXPECT_TRUE(t.find("centre"));
}

TEST(FaceTable, ReadsOffsetsAndTheMessageBox) {
    IniFile ini("[ALIGN0]\r\nLeft\t=\t16\r\nTop\t=\t420\r\nmessage\t=\t2\r\nalignname\t=\tf1\r\n");
    FaceTable t;
    t.read(ini);
    ASSERT_TRUE(t.find("F1"));
    EXPECT_EQ(t.find("f1")->left, 16);
    EXPECT_EQ(t.find("f1")->top, 420);
    EXPECT_EQ(t.find("f1")->box, 2);
}

TEST(StageBustup, AlignOmittedKeepsThePositionEvenWithXAndY) {
    StagedScene scene;
    PositionTable positions = table();
    EXPECT_EQ(stageBustup(scene, positions, character("hero", "left", 5)), 0);
    // The table's 200 plus the request's own 5.
    EXPECT_EQ(scene.bustups[0].x, 205);
    EXPECT_EQ(scene.bustups[0].y, 10);
    // Finds the slot of hero despite the capitals. With the default align, the new x and y are
    // ignored and only the face changes.
    BustupRequest again = character("HERO", "default", 300);
    again.picture.y = 99;
    again.face = "angry";
    EXPECT_EQ(stageBustup(scene, positions, again), 0);
    EXPECT_EQ(scene.bustups[0].x, 205);
    EXPECT_EQ(scene.bustups[0].y, 10);
    EXPECT_EQ(scene.bustups[0].face, "angry");
    // The slot takes over the align of the latest request, so after this it no longer carries the
    // name left, though it still stands there.
    EXPECT_EQ(scene.bustups[0].positionName, "default");
}

TEST(StageBustup, ASecondCharacterAtAUsedPositionReplacesTheFirst) {
    StagedScene scene;
    PositionTable positions = table();
    stageBustup(scene, positions, character("hero", "left"));
    stageBustup(scene, positions, character("friend", "right"));
    // LEFT matches the position name stored for hero, so rival takes over slot 0 instead of the
    // free slot 2.
    EXPECT_EQ(stageBustup(scene, positions, character("rival", "LEFT")), 0);
    EXPECT_EQ(scene.bustups[0].name, "rival");
    EXPECT_EQ(scene.bustups[1].name, "friend");
    for (const BustupSlot& s : scene.bustups)
        EXPECT_NE(s.name, "hero");
}

TEST(StageBustup, TheCharactersOwnSlotWinsOverAPositionTakenBefore) {
    StagedScene scene;
    PositionTable positions = table();
    stageBustup(scene, positions, character("hero", "left"));
    stageBustup(scene, positions, character("friend", "right"));
    // friend moves to the left: hero makes way, friend stays in its own slot
    EXPECT_EQ(stageBustup(scene, positions, character("friend", "left")), 1);
    // The result 1 is friend's own slot. An empty name marks slot 0 as free again.
    EXPECT_TRUE(scene.bustups[0].name.empty());
    EXPECT_EQ(scene.bustups[1].x, 200);
}

TEST(StageBustup, ModeOffRemovesAndFullSlotsRefuse) {
    StagedScene scene;
    PositionTable positions = table();
    const char* names[] = {"a", "b", "c", "d", "e"};
    // None of these position names is in the table, so each joins it at the same point. The five
    // still keep separate slots: a position counts as used by its name, not by its coordinates.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(stageBustup(scene, positions, character(names[i], std::string("p") + names[i])), i);
    // A new character at a new position finds no free slot. The answer is -1 and nobody is pushed
    // out, as the loop below confirms.
    EXPECT_EQ(stageBustup(scene, positions, character("f", "pf")), -1);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(scene.bustups[static_cast<size_t>(i)].name, names[i]);

    // The name alone finds the slot to clear; the position is left at its default.
    BustupRequest off = character("c");
    off.mode = "off";
    EXPECT_EQ(stageBustup(scene, positions, off), 2);
    EXPECT_TRUE(scene.bustups[2].name.empty());
    EXPECT_FALSE(scene.bustups[2].present);
    // The emptied slot stays marked as changed, so the removal is not lost on the next apply.
    EXPECT_TRUE(scene.bustups[2].dirty);
}

TEST(StageBustup, WithoutABodyAtANamedPositionThePictureIsPrecomposed) {
    StagedScene scene;
    PositionTable positions = table();
    stageBustup(scene, positions, character("hero", "left", 0, ""));
    EXPECT_FALSE(scene.bustups[0].composed);
    stageBustup(scene, positions, character("friend", "right", 0, "b"));
    EXPECT_TRUE(scene.bustups[1].composed);
    // An unknown position joins the table at (0, 0).
    stageBustup(scene, positions, character("third", "middle", 30));
    // The new entry's 0 plus the request's 30.
    EXPECT_EQ(scene.bustups[2].x, 30);
    EXPECT_TRUE(positions.find("middle"));
}

TEST(StageLayer, NumberRangeModeAndDefaults) {
    StagedScene scene;
    LayerRequest r;
    r.src = "glass";
    EXPECT_TRUE(stageLayer(scene, r)); // num omitted: record 1
    EXPECT_EQ(scene.layers[1].name, "glass");
    EXPECT_EQ(pictureLayerId(1), 8);
    EXPECT_EQ(pictureLayerId(0), 1);
    EXPECT_EQ(pictureLayerId(5), -1);

    // -1 and 6 are the nearest numbers on either side of 0 to 5. Each gets a fresh scene, so an
    // empty name in every record proves that nothing was written.
    for (int32_t bad : {-1, 6, 100}) {
        StagedScene untouched;
        LayerRequest b;
        b.num = bad;
        b.src = "x";
        EXPECT_FALSE(stageLayer(untouched, b)) << bad;
        for (const PictureRecord& l : untouched.layers)
            EXPECT_TRUE(l.name.empty());
    }

    // Cleared by hand so that the last check can tell whether switching off sets it. It does not,
    // unlike the removal of a bustup.
    scene.layers[1].dirty = false;
    LayerRequest off;
    off.mode = "FALSE";
    off.picture.x = 50;
    EXPECT_TRUE(stageLayer(scene, off));
    EXPECT_TRUE(scene.layers[1].name.empty());
    EXPECT_EQ(scene.layers[1].x, 0); // nothing else changes
    EXPECT_FALSE(scene.layers[1].dirty);
}

TEST(TagAttributes, DefaultsCaseAndEmptyNumbers) {
    script::Variables vars;
    const BackgroundRequest plain = readBackgroundAttributes("<BACKGROUND src=\"bg01\">", vars);
    EXPECT_EQ(plain.src, "bg01");
    EXPECT_EQ(plain.picture.zoom, 100);
    EXPECT_FALSE(plain.picture.reverse);

    // An empty zoom falls back to 100 instead of counting as 0, and reverse accepts "on" in small
    // letters.
    const BackgroundRequest odd =
        readBackgroundAttributes("<BACKGROUND src=\"bg01\" x=\"-30\" zoom=\"\" reverse=\"on\">", vars);
    EXPECT_EQ(odd.picture.x, -30);
    EXPECT_EQ(odd.picture.zoom, 100);
    EXPECT_TRUE(odd.picture.reverse);

    const LayerRequest layer =
        readLayerAttributes("<GLASS src=\"g\" transparent=\"40\" reverse=\"TRUE\">", vars);
    EXPECT_EQ(layer.num, 1);
    EXPECT_EQ(layer.opacity, 40);
    EXPECT_EQ(layer.mode, "ON");
    EXPECT_FALSE(layer.picture.reverse); // only "ON" mirrors

    // The name in braces is replaced by the variable's value while the attributes are read, so
    // staging sees hero and never the placeholder.
    vars.set("who", "hero", script::Scope::Work);
    const BustupRequest b = readBustupAttributes("<BUSTUP name=\"{who}\" face=\"f\" effect=\"x\">", vars);
    EXPECT_EQ(b.name, "hero");
    EXPECT_EQ(b.align, "default");
    EXPECT_EQ(b.mode, "ON");
}
