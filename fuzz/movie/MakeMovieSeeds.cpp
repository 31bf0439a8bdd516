// make_movie_seeds FOLDER: small movies in the containers and codecs the player meets, each
// prefixed with the byte that picks its extension in the fuzz target.
#include "MovieEncoder.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

// Each table row is encoded into a temporary file, read back whole and written again under its
// final name with the hint byte in front. The first row the encoder refuses ends the run with 1;
// seeds written before it stay in the folder.
int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    const std::filesystem::path folder(argv[1]);
    std::filesystem::create_directories(folder);
    struct Seed {
        const char* name;
        // The fuzz target takes its first byte modulo the length of kHints, so 0 to 3 give mpg,
        // avi, mov and mpv. Reordering that list changes what these seeds are decoded as.
        unsigned char hint; // the index in the fuzz target's extension list
        const char* container;
        const char* video;
        const char* audio;
    };
    const Seed seeds[] = {
        {"mpeg1-mp2.mpg", 0, "mpeg", "mpeg1video", "mp2"},
        {"mpeg4-mp2.avi", 1, "avi", "mpeg4", "mp2"},
        {"mpeg4.mov", 2, "mov", "mpeg4", nullptr},
        {"mpeg1.mpv", 3, "mpeg1video", "mpeg1video", nullptr},
    };
    for (const Seed& s : seeds) {
        movie::Options o;
        o.width = 64;
        o.height = 48;
        o.seconds = 0.5;
        o.container = s.container;
        o.videoCodec = s.video;
        // A null audio entry means a silent movie, and audioCodec then keeps its default.
        o.audio = s.audio != nullptr;
        if (s.audio)
            o.audioCodec = s.audio;
        o.videoBitRate = 100000;
        const std::filesystem::path raw = folder / (std::string(s.name) + ".raw");
        std::string error;
        if (!movie::write(raw.string(), o, error)) {
            std::fprintf(stderr, "make_movie_seeds: %s: %s\n", s.name, error.c_str());
            return 1;
        }
        std::ifstream in(raw, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Closed before the removal, since Windows refuses to delete a file that is still open.
        in.close();
        std::filesystem::remove(raw);
        std::ofstream out(folder / s.name, std::ios::binary);
        out.put(static_cast<char>(s.hint));
        out << bytes;
    }
    return 0;
}
