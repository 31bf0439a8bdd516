// Writes the seed corpus of fuzz_slotfile into the folder given: a saved game of version 17
// and one of version 9, each with every kind of record filled.
#include "runtime/SlotFile.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

// The values are the same for either version and only s.version differs, so any other difference
// between the two seeds comes from writeSlotFile.
void fill(runtime::SlotFile& s, uint32_t version) {
    s.version = version;
    s.scriptName = "script\\main.txt";
    s.position = 17;
    for (int i = 0; i < 2; ++i) {
        text::ChoiceRecord c;
        c.href = ScanString::format("main.txt*c%d", i);
        // Bytes above 0x7F put text outside ASCII into the record, as the first work variable does
        // below.
        c.text = ScanString::format("\x82\xa0%d", i);
        c.disabled = i;
        c.kind = text::TextChoiceRecordKind;
        c.pushse = "push";
        c.onse = "on";
        s.choices.push_back(c);
    }
    s.workVariables = {{"date", "4\x8c\x8e"}, {"n", "3"}};
    s.scene.background.name = "bg01";
    s.scene.background.x = -8;
    // One slot is filled in each array, at a different index for bustups, faces and layers; the
    // other slots keep their defaults, so a seed holds both used and unused entries.
    s.scene.bustups[0].name = "hero";
    s.scene.bustups[0].body = "body";
    s.scene.bustups[0].mode = "ON";
    s.scene.bustups[0].present = true;
    s.scene.faces[1].name = "hero";
    s.scene.faces[1].box = 2;
    s.scene.faces[1].present = true;
    s.scene.layers[2].name = "#102030";
    s.scene.layers[2].opacity = 50;
    s.scene.layers[2].reverse = true;
    s.messageFont = "font";
    // Points at boxes[1], the box filled below; the two indexes belong together.
    s.messageWindow.current = 1;
    s.messageWindow.boxes[1].pageText = "<b>page</b>";
    s.messageWindow.boxes[1].linksShown = 1;
    s.messageWindow.boxes[1].oldTexts = {"old"};
    s.messageWindow.boxes[1].frameName = "frame";
    s.messageWindow.boxes[1].right = 640;
    s.messageWindow.history = {"one", "two"};
    // The music and effect records are filled by position, so these values must follow the order
    // in which the structs declare their members.
    s.sound.music = {"bgm01", true, 0, "2,1", 1};
    s.sound.effects[1] = {"rain", 1, "3", 0, 60, 0};
    s.menuMask = 3;
    s.discName = "DISC1";
    s.autoAdvance = 1;
}

void put(const std::filesystem::path& folder, const char* name, uint32_t version) {
    runtime::SlotFile slot;
    fill(slot, version);
    const std::vector<uint8_t> bytes = runtime::writeSlotFile(slot);
    // Binary mode keeps a byte that happens to equal a line feed from being expanded on Windows,
    // which would shift everything after it.
    std::ofstream out(folder / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_slotfile_seeds FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    // Creates missing parent folders too and accepts a folder that already exists, so the tool can
    // be run again over its earlier seeds.
    std::filesystem::create_directories(folder);
    put(folder, "save-v17.bin", 17);
    put(folder, "save-v9.bin", 9);
    return 0;
}
