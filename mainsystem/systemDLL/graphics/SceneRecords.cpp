/*
 * Copies staged records and moves them to and from the saved-game stream. The stream has no field
 * names or record counts, so each read function must take exactly what its write counterpart put
 * there, in the same order and under the same version tests; one field out of step would shift
 * everything after it. All records share the Tail helpers for their last fields. The decoded
 * picture and the screen id are neither copied nor saved: copying leaves the target's own in
 * place, while reading resets the id to -1 and marks the record dirty.
 */
#include "graphics/SceneRecords.h"

#include "resource/ResourceStream.h"

namespace graphics {

namespace {

using resource::ResourceStream;

// The bit pattern is stored unchanged, so negative values survive the round trip: -1 is written as
// 0xFFFFFFFF.
void writeI32(ResourceStream& s, int32_t v) { s.writeU32(static_cast<uint32_t>(v)); }
int32_t readI32(ResourceStream& s) { return static_cast<int32_t>(s.readU32()); }

// The stored position of pictures is negated; the most negative value stays itself, as
// two's complement has it, instead of overflowing.
int32_t negated(int32_t v) { return static_cast<int32_t>(0u - static_cast<uint32_t>(v)); }

// The common tail of every record.
struct Tail {
    int32_t x = 0;
    int32_t y = 0;
    int32_t zoom = 100;
    int32_t zoomType = 0;
    int32_t shade = 0;
    int32_t opacity = 100;
    bool reverse = false;
};

// The length depends on the version: five values in version 1, six in versions 2 to 12, seven from
// 13 on. A new field needs its own version test here and in readTail.
void writeTail(ResourceStream& s, const Tail& t, uint32_t version) {
    writeI32(s, t.x);
    writeI32(s, t.y);
    writeI32(s, t.zoom);
    writeI32(s, t.zoomType);
    writeI32(s, t.shade);
    if (version > 1)
        writeI32(s, t.opacity);
    if (version > 12)
        s.writeU32(t.reverse ? 1 : 0);
}

Tail readTail(ResourceStream& s, uint32_t version) {
    Tail t;
    t.x = readI32(s);
    t.y = readI32(s);
    t.zoom = readI32(s);
    t.zoomType = readI32(s);
    t.shade = readI32(s);
    // Older files lack these two values. Nothing may be read for them, and the defaults stand in:
    // full opacity and no mirroring.
    t.opacity = version > 1 ? readI32(s) : 100;
    t.reverse = version > 12 ? s.readU32() != 0 : false;
    return t;
}

} // namespace

void PictureRecord::clearStaged() {
    name.clear();
    x = y = 0;
    zoom = 100;
    zoomType = 0;
    shade = 0;
    opacity = 100;
    reverse = false;
    dirty = true;
}

// A new staged field has to be added here and in clearStaged, or it would be lost in a copy or
// survive a clear.
void PictureRecord::takeStaged(const PictureRecord& from) {
    name = from.name;
    x = from.x;
    y = from.y;
    zoom = from.zoom;
    zoomType = from.zoomType;
    shade = from.shade;
    opacity = from.opacity;
    reverse = from.reverse;
    // The flag is copied, not set, so a record copied from a clean one is clean as well.
    dirty = from.dirty;
}

void copyStagedScene(const StagedScene& from, StagedScene& to) {
    to.background.takeStaged(from.background);
    for (size_t i = 0; i < from.bustups.size(); ++i)
        to.bustups[i].takeStaged(from.bustups[i]);
    for (size_t i = 0; i < from.faces.size(); ++i)
        to.faces[i].takeStaged(from.faces[i]);
    for (size_t i = 0; i < from.layers.size(); ++i)
        to.layers[i].takeStaged(from.layers[i]);
}

// Takes the fields of a default slot, so the defaults live only in the struct. That slot is dirty
// and not present.
void BustupSlot::clearStaged() { takeStaged(BustupSlot{}); }

void BustupSlot::takeStaged(const BustupSlot& from) {
    name = from.name;
    body = from.body;
    face = from.face;
    front = from.front;
    mode = from.mode;
    positionName = from.positionName;
    x = from.x;
    y = from.y;
    zoom = from.zoom;
    zoomType = from.zoomType;
    shade = from.shade;
    reverse = from.reverse;
    composed = from.composed;
    present = from.present;
    dirty = from.dirty;
}

void FaceSlot::clearStaged() { takeStaged(FaceSlot{}); }

void FaceSlot::takeStaged(const FaceSlot& from) {
    name = from.name;
    face = from.face;
    mode = from.mode;
    positionName = from.positionName;
    x = from.x;
    y = from.y;
    shade = from.shade;
    reverse = from.reverse;
    box = from.box;
    present = from.present;
    dirty = from.dirty;
}

int32_t pictureLayerId(int n) {
    static constexpr int32_t ids[PictureLayers] = {1, 8, 9, 10, 11, -1};
    // An n outside the table gives -1, the same answer as for the layer without a screen id.
    return n >= 0 && n < PictureLayers ? ids[n] : -1;
}

void writePictureRecord(ResourceStream& stream, const PictureRecord& r, uint32_t version) {
    stream.writeCountedString(r.name);
    // The values fill Tail in the order of its members. A position of x = 30 is stored as -30, and
    // readPictureRecord negates it back.
    writeTail(stream, {negated(r.x), negated(r.y), r.zoom, r.zoomType, r.shade, r.opacity, r.reverse},
              version);
}

void readPictureRecord(ResourceStream& stream, PictureRecord& r, uint32_t version) {
    r.name = stream.readCountedString();
    const Tail t = readTail(stream, version);
    r.x = negated(t.x);
    r.y = negated(t.y);
    r.zoom = t.zoom;
    r.zoomType = t.zoomType;
    r.shade = t.shade;
    r.opacity = t.opacity;
    r.reverse = t.reverse;
    r.screenId = -1;
    r.dirty = true;
}

void writeBustupSlot(ResourceStream& stream, const BustupSlot& s, uint32_t version) {
    for (const ScanString* text : {&s.name, &s.body, &s.face, &s.front})
        stream.writeCountedString(*text);
    stream.writeCountedString({}); // reserved
    stream.writeCountedString(s.mode);
    stream.writeCountedString(s.positionName);
    stream.writeU32(s.composed ? 1 : 0);
    // These zeros keep the place of three values; readBustupSlot reads and drops three in return.
    for (int i = 0; i < 3; ++i)
        stream.writeU32(0); // reserved
    stream.writeU32(s.present ? 1 : 0);
    // A bust-up has no opacity of its own, so 100 fills that place in the tail and readBustupSlot
    // ignores it.
    writeTail(stream, {s.x, s.y, s.zoom, s.zoomType, s.shade, 100, s.reverse}, version);
}

void readBustupSlot(ResourceStream& stream, BustupSlot& s, uint32_t version) {
    s.name = stream.readCountedString();
    s.body = stream.readCountedString();
    s.face = stream.readCountedString();
    s.front = stream.readCountedString();
    (void)stream.readCountedString(); // reserved
    s.mode = stream.readCountedString();
    s.positionName = stream.readCountedString();
    s.composed = stream.readU32() != 0;
    for (int i = 0; i < 3; ++i)
        (void)stream.readU32(); // reserved
    s.present = stream.readU32() != 0;
    const Tail t = readTail(stream, version);
    s.x = t.x;
    s.y = t.y;
    s.zoom = t.zoom;
    s.zoomType = t.zoomType;
    s.shade = t.shade;
    s.reverse = t.reverse;
    s.screenId = -1;
    s.dirty = true;
}

void writeFaceSlot(ResourceStream& stream, const FaceSlot& s, uint32_t version) {
    for (const ScanString* text : {&s.name, &s.face, &s.mode, &s.positionName})
        stream.writeCountedString(*text);
    stream.writeU32(s.present ? 1 : 0);
    // The box number sits between the present flag and the tail. For a file before version 12 it
    // is left out, and reading such a file gives box 0.
    if (version > 11)
        stream.writeU32(static_cast<uint32_t>(s.box));
    // Zoom 100, zoom type 0 and opacity 100 only fill the common tail; readFaceSlot does not take
    // them back.
    writeTail(stream, {s.x, s.y, 100, 0, s.shade, 100, s.reverse}, version);
}

void readFaceSlot(ResourceStream& stream, FaceSlot& s, uint32_t version) {
    s.name = stream.readCountedString();
    s.face = stream.readCountedString();
    s.mode = stream.readCountedString();
    s.positionName = stream.readCountedString();
    s.present = stream.readU32() != 0;
    s.box = version > 11 ? static_cast<int32_t>(stream.readU32()) : 0;
    const Tail t = readTail(stream, version);
    s.x = t.x;
    s.y = t.y;
    s.shade = t.shade;
    s.reverse = t.reverse;
    s.screenId = -1;
    s.dirty = true;
}

void writeStagedScene(ResourceStream& stream, const StagedScene& scene, uint32_t version) {
    writePictureRecord(stream, scene.background, version);
    // Empty slots are written as well, and no count is stored. The array sizes are therefore part
    // of the file format: changing one would shift every item after it.
    for (const BustupSlot& s : scene.bustups)
        writeBustupSlot(stream, s, version);
    for (const FaceSlot& s : scene.faces)
        writeFaceSlot(stream, s, version);
    for (const PictureRecord& r : scene.layers)
        writePictureRecord(stream, r, version);
}

// Overwrites the scene in place, record by record. The decoded pictures are not touched here; the
// dirty flags mark them as out of date.
void readStagedScene(ResourceStream& stream, StagedScene& scene, uint32_t version) {
    readPictureRecord(stream, scene.background, version);
    for (BustupSlot& s : scene.bustups)
        readBustupSlot(stream, s, version);
    for (FaceSlot& s : scene.faces)
        readFaceSlot(stream, s, version);
    for (PictureRecord& r : scene.layers)
        readPictureRecord(stream, r, version);
}

} // namespace graphics
