// Writes the seed corpus of fuzz_sysdata into the folder given: each file is the reader's
// byte (0 save.dat, 1 sys01.dat, 2 sys02.dat) followed by the file.
#include "runtime/SystemData.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Builds a file by hand from chained calls. Numbers go low byte first: u32(5) gives 05 00 00 00.
// The calls return the same object, so b of a temporary may be used only within the same full
// expression, as the put calls below do.
struct Bytes {
    std::vector<uint8_t> b;
    Bytes& u16(uint16_t v) { b.push_back(uint8_t(v)); b.push_back(uint8_t(v >> 8)); return *this; }
    Bytes& u32(uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back(uint8_t(v >> (8 * i)));
        return *this;
    }
    // The length, four bytes, precedes the characters and no terminator follows: str("g") gives 01
    // 00 00 00 67.
    Bytes& str(std::string_view s) {
        u32(uint32_t(s.size()));
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    Bytes& sound() { return u32(1).u32(0).u32(1).u32(0).u32(80).u32(100).u32(50); }
};

void put(const std::filesystem::path& folder, const char* name, uint8_t reader, const std::vector<uint8_t>& file) {
    std::ofstream out(folder / name, std::ios::binary);
    out.put(char(reader));
    out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sysdata_seeds FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);

    runtime::SaveDat d;
    d.globals = {{"flag", "1"}, {"name", "\x83\x41"}};
    d.lastSavedSlot = 99;
    d.lastSavedSlotNot99 = 3;
    d.customColours.fill(0xFF);
    d.voiceSwitches = {1, 0};
    put(folder, "save-v4.bin", 0, runtime::writeSaveDat(d));
    // Ten bytes, without the u32 version that the next three start with.
    put(folder, "save-v0.bin", 0, Bytes{}.u16(0).u32(0).u32(4).b);
    // str writes its own length, but counts are plain numbers that must be changed by hand with
    // the items, such as the u16 1 before the single pair "g" and "v".
    put(folder, "save-v1.bin", 0,
        Bytes{}.u32(1).u16(1).str("g").str("v").u32(1).str("a.txt").u32(2).u16(0x0001).u32(2).u32(1).str("bg01").b);
    put(folder, "save-v2.bin", 0,
        Bytes{}.u32(2).u16(0).u32(0).u32(5).u32(1).str("ev").sound().u32(1).u32(1).b);
    put(folder, "save-v3.bin", 0,
        Bytes{}.u32(3).u16(0).u32(1).str("b.txt").u32(1).u16(0x0101).b); // cut short on purpose

    // The second script has an empty list of flags.
    script::ReadFlagStore store{{"script\\a.txt", {1, 0, 1}}, {"script\\B.txt", {}}};
    put(folder, "sys01.bin", 1, runtime::writeReadFlagFile(store));
    put(folder, "sys02.bin", 2, runtime::writeSeenPictureFile({"bg\\room", "ev01"}));
    return 0;
}
