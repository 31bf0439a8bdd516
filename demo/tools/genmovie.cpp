// genmovie: writes the sample game's movie, MPEG-1 video with MP2 sound.
//   genmovie PATH [SECONDS]
#include "MovieEncoder.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: genmovie PATH [SECONDS]\n");
        return 2;
    }
    movie::Options options;
    if (argc > 2)
        options.seconds = std::atof(argv[2]);
    const std::filesystem::path path(argv[1]);
    std::filesystem::create_directories(path.parent_path());
    std::string error;
    if (!movie::write(path.string(), options, error)) {
        std::fprintf(stderr, "genmovie: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
