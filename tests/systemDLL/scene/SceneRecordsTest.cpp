/*
 * Writes scene records to a scratch file in a given format version, reads them back and compares
 * both the fields and the raw bytes. Each test fills a record, and roundTrip passes it through the
 * writer and the reader and checks that both agree on the length. The byte counts and offsets pin
 * the stored layout, so a change that writer and reader share still fails here. The last test
 * bypasses roundTrip to feed the reader a file that ends too early.
 */
#include "graphics/SceneRecords.h"

#include "resource/ResourceStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <unistd.h>

using namespace graphics;
using resource::ResourceStream;

namespace {

// A file of this test alone: CTest runs the tests of the program side by side.
std::string scratchFile(const char* what) {
    // There is a current test only while one runs, so this must be called from inside a test body.
    // The test name and the process id keep parallel runs apart; a test that loops over versions
    // reuses one path, one round after the other.
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return ::testing::TempDir() + "scene-" + test->name() + "-" + std::to_string(getpid()) + what;
}

// Writes with write, then reads the bytes back with read; answers the bytes.
template <typename Write, typename Read>
std::vector<uint8_t> roundTrip(Write write, Read read) {
    const std::string path = scratchFile(".bin");
    {
        // The inner scope ends the writer before the same path is opened for reading.
        ResourceStream out;
        // EXPECT rather than ASSERT, because a failing ASSERT returns without a value and this
        // function has a result.
        EXPECT_TRUE(out.open(path, resource::OpenWrite));
        write(out);
    }
    ResourceStream in;
    EXPECT_TRUE(in.open(path));
    std::vector<uint8_t> bytes(in.size());
    in.read(bytes.data(), bytes.size());
    // Taking the raw copy moved the stream on, so the reader has to start again from the first
    // byte.
    in.seek(0, resource::SeekOrigin::Start);
    read(in);
    EXPECT_EQ(in.position(), static_cast<int64_t>(bytes.size())) << "the reader took another length";
    return bytes;
}

// Reads four bytes in the byte order of the machine; memcpy is used because the offset need not be
// aligned. There is no bounds check: the caller must make sure that at + 4 lies within b.
int32_t i32At(const std::vector<uint8_t>& b, size_t at) {
    int32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// The numbers differ from one another, so two swapped fields show up. The values of dirty and
// screenId must not come back: a read record is expected to have dirty true and screenId -1.
void stagePicture(PictureRecord& r) {
    r.name = "bg01";
    r.x = 12;
    r.y = -7;
    r.zoom = 150;
    r.zoomType = 2;
    r.shade = 3;
    r.opacity = 40;
    r.reverse = true;
    r.dirty = false;
    r.screenId = 9;
}

} // namespace

TEST(SceneRecords, PictureRecordStoresTheNegatedPosition) {
    PictureRecord written, read;
    stagePicture(written);
    const auto bytes = roundTrip([&](ResourceStream& s) { writePictureRecord(s, written, 17); },
                                 [&](ResourceStream& s) { readPictureRecord(s, read, 17); });
    // name (4 + 4 bytes), then -x, -y, zoom, zoomtype, shade, opacity, reverse
    ASSERT_EQ(bytes.size(), 8u + 7 * 4);
    // The name takes bytes 0 to 7, so x lies at 8 and y at 12. The staged 12 and -7 are stored as
    // -12 and 7, and the reader negates them again.
    EXPECT_EQ(i32At(bytes, 8), -12);
    EXPECT_EQ(i32At(bytes, 12), 7);
    EXPECT_EQ(read.name, "bg01");
    EXPECT_EQ(read.x, 12);
    EXPECT_EQ(read.y, -7);
    EXPECT_EQ(read.zoom, 150);
    EXPECT_EQ(read.zoomType, 2);
    EXPECT_EQ(read.shade, 3);
    EXPECT_EQ(read.opacity, 40);
    EXPECT_TRUE(read.reverse);
    // A read record has no layer yet and is rebuilt at the next apply.
    EXPECT_EQ(read.screenId, -1);
    EXPECT_TRUE(read.dirty);
}

TEST(SceneRecords, OlderVersionsLackOpacityAndMirror) {
    struct Case {
        uint32_t version;
        // The number of four-byte fields that follow the name in this version.
        size_t tailFields;
        // The value expected after reading: 100 where the version does not store the opacity,
        // otherwise the staged 40.
        int32_t opacity;
        bool reverse;
    };
    // The versions come in pairs around each change: opacity is stored from 2 on, reverse from 13
    // on. The sizes are therefore 28, 32, 32 and 36 bytes.
    const Case cases[] = {{1, 5, 100, false}, {2, 6, 40, false}, {12, 6, 40, false}, {13, 7, 40, true}};
    for (const Case& c : cases) {
        PictureRecord written, read;
        stagePicture(written);
        const auto bytes = roundTrip([&](ResourceStream& s) { writePictureRecord(s, written, c.version); },
                                     [&](ResourceStream& s) { readPictureRecord(s, read, c.version); });
        EXPECT_EQ(bytes.size(), 8 + c.tailFields * 4) << c.version;
        EXPECT_EQ(read.opacity, c.opacity) << c.version;
        EXPECT_EQ(read.reverse, c.reverse) << c.version;
        EXPECT_EQ(read.shade, 3) << c.version;
    }
}

TEST(SceneRecords, BustupSlotRoundTrip) {
    BustupSlot written, read;
    written.name = "hero";
    written.body = "body1";
    written.face = "smile";
    written.front = "arm";
    written.mode = "on";
    written.positionName = "left";
    written.x = 200;
    written.y = -40;
    written.zoom = 80;
    written.zoomType = -1;
    written.shade = 2;
    written.reverse = true;
    // composed and present get opposite values, so a reader that mixes up the two flags fails.
    written.composed = false;
    written.present = true;
    const auto bytes = roundTrip([&](ResourceStream& s) { writeBustupSlot(s, written, 17); },
                                 [&](ResourceStream& s) { readBustupSlot(s, read, 17); });
    // 7 strings (one reserved and empty), composed, 3 reserved, present, the tail of 7
    const size_t strings = 7 * 4 + 4 + 5 + 5 + 3 + 2 + 4;
    // The strings take 28 bytes of lengths and 23 of text, 51 in all; with 20 for the flags and
    // reserved fields and 28 for the tail that makes 99.
    EXPECT_EQ(bytes.size(), strings + 5 * 4 + 7 * 4);
    // Byte 51 + 20 = 71 is the start of the tail. Unlike in a picture record, the sign of x is
    // kept.
    EXPECT_EQ(i32At(bytes, strings + 5 * 4), 200); // the position is stored as it is
    EXPECT_EQ(read.name, "hero");
    EXPECT_EQ(read.body, "body1");
    EXPECT_EQ(read.face, "smile");
    EXPECT_EQ(read.front, "arm");
    EXPECT_EQ(read.mode, "on");
    EXPECT_EQ(read.positionName, "left");
    EXPECT_EQ(read.x, 200);
    EXPECT_EQ(read.y, -40);
    EXPECT_EQ(read.zoom, 80);
    EXPECT_EQ(read.zoomType, -1);
    EXPECT_EQ(read.shade, 2);
    EXPECT_TRUE(read.reverse);
    EXPECT_FALSE(read.composed);
    EXPECT_TRUE(read.present);
    EXPECT_EQ(read.screenId, -1);
}

// Version 11 stores neither box nor reverse, 12 adds the box and 17 has both. A field that is not
// stored must read as 0 or false, although the written slot had it set.
TEST(SceneRecords, FaceSlotKeepsItsBoxFromVersionTwelve) {
    for (uint32_t version : {11u, 12u, 17u}) {
        FaceSlot written, read;
        written.name = "hero";
        written.face = "cry";
        written.mode = "ON";
        written.positionName = "f1";
        written.x = 10;
        written.y = 400;
        written.shade = 1;
        written.box = 3;
        written.present = true;
        written.reverse = true;
        roundTrip([&](ResourceStream& s) { writeFaceSlot(s, written, version); },
                  [&](ResourceStream& s) { readFaceSlot(s, read, version); });
        EXPECT_EQ(read.box, version > 11 ? 3 : 0) << version;
        EXPECT_EQ(read.reverse, version > 12) << version;
        EXPECT_EQ(read.name, "hero");
        EXPECT_EQ(read.face, "cry");
        EXPECT_EQ(read.positionName, "f1");
        EXPECT_EQ(read.x, 10);
        EXPECT_EQ(read.y, 400);
        EXPECT_EQ(read.shade, 1);
        EXPECT_TRUE(read.present);
    }
}

// Uses entries beyond the first of each array, so a reader that takes the parts in another order,
// or another number of slots, finds the names in the wrong place.
TEST(SceneRecords, TheWholeStagedSceneInItsOrder) {
    StagedScene written, read;
    stagePicture(written.background);
    written.bustups[1].name = "b1";
    written.faces[4].name = "f4";
    written.layers[5].name = "top";
    written.layers[5].x = 3;
    roundTrip([&](ResourceStream& s) { writeStagedScene(s, written, 17); },
              [&](ResourceStream& s) { readStagedScene(s, read, 17); });
    EXPECT_EQ(read.background.name, "bg01");
    EXPECT_EQ(read.bustups[1].name, "b1");
    EXPECT_EQ(read.faces[4].name, "f4");
    EXPECT_EQ(read.layers[5].name, "top");
    EXPECT_EQ(read.layers[5].x, 3);
}

TEST(SceneRecords, ACutRecordReadsAsEmptyFields) {
    const std::string path = scratchFile("-cut.bin");
    {
        ResourceStream out;
        ASSERT_TRUE(out.open(path, resource::OpenWrite));
        // The length promises 1000 bytes but only two follow, so the file is six bytes long and
        // ends within the first string.
        out.writeU32(1000); // a name longer than the file
        out.write("ab", 2);
    }
    ResourceStream in;
    ASSERT_TRUE(in.open(path));
    BustupSlot slot;
    readBustupSlot(in, slot, 17);
    // The reader keeps the part of the name that is there; the strings, flags and numbers after it
    // come out empty, false and 0.
    EXPECT_EQ(slot.name, "ab");
    EXPECT_TRUE(slot.body.empty());
    EXPECT_FALSE(slot.present);
    EXPECT_EQ(slot.zoom, 0);
}
