// Writes the seed corpus of fuzz_image: small pictures of every format the loader knows.
#include "ImageFixtures.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

void write(const std::filesystem::path& folder, const std::string& name,
           const std::vector<uint8_t>& bytes) {
    std::ofstream out(folder / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Row by row with the channels of a pixel side by side: w * h * channels bytes, so 5 by 3 with 3
// channels gives 45.
std::vector<uint8_t> samples(int32_t w, int32_t h, int channels) {
    std::vector<uint8_t> out;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c)
                out.push_back(fixtures::pattern(x, y, c));
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_image_seeds FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    // Must come before the first write, since opening an output stream creates no folders. A
    // folder that already exists is fine.
    std::filesystem::create_directories(folder);

    struct Png {
        const char* name;
        fixtures::PngOptions options;
    };
    // Options are filled by position, so they depend on the field order of PngOptions. The third
    // is the PNG colour type (0 grey, 2 RGB, 3 palette, 4 grey with alpha, 6 RGBA), the fourth the
    // bits per sample.
    const Png pngs[] = {
        {"grey1.png", {9, 4, 0, 1}},
        {"grey8-trns.png", {9, 4, 0, 8, true}},
        {"grey16-gamma.png", {9, 4, 0, 16, false, false, 1.0}},
        {"rgb8.png", {9, 4, 2, 8}},
        {"rgb16-trns-plte.png", {9, 4, 2, 16, true, true}},
        {"palette2-trns.png", {9, 4, 3, 2, true}},
        {"palette8.png", {9, 4, 3, 8}},
        {"grey-alpha8.png", {9, 4, 4, 8}},
        {"rgba8.png", {9, 4, 6, 8}},
        {"rgba16.png", {9, 4, 6, 16}},
        {"interlaced.png", {9, 4, 2, 8, false, false, 0, true}},
    };
    for (const Png& p : pngs)
        write(folder, p.name, fixtures::makePng(p.options));

    write(folder, "rgb24.bmp", fixtures::makeBmp({7, 3, 24}));
    // A negative height is how BMP marks rows stored from the top down.
    write(folder, "top-down.bmp", fixtures::makeBmp({7, -3, 24}));
    write(folder, "palette8.bmp", fixtures::makeBmp({7, 3, 8, 4}));

    write(folder, "colour.jpg", fixtures::makeJpeg(16, 16, 3, fixtures::JpegMarker::Jfif, 75));
    write(folder, "grey.jpg", fixtures::makeJpeg(16, 8, 1, fixtures::JpegMarker::Jfif, 75));
    write(folder, "exif.jpg", fixtures::makeJpeg(8, 8, 3, fixtures::JpegMarker::Exif, 75));

    // 256 entries of four bytes, 1024 in all; entry 10 is 10, 245, 7, 128.
    std::vector<uint8_t> palette;
    for (int i = 0; i < 256; ++i)
        palette.insert(palette.end(),
                       {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 7, 128});
    write(folder, "rgb.tm2", fixtures::makeTim2({{2, 5, 3, samples(5, 3, 3), {}}}));
    write(folder, "rgba.tm2", fixtures::makeTim2({{3, 5, 3, samples(5, 3, 4), {}}}));
    write(folder, "index8.tm2", fixtures::makeTim2({{5, 6, 4, samples(6, 4, 1), palette}}));
    // Two pixels share a byte, so 6 by 4 pixels take 12 bytes, and each 0x21 holds the indices 1
    // and 2. Four bits reach 16 colours, hence only the first 64 bytes of the palette.
    write(
        folder, "index4.tm2",
        fixtures::makeTim2(
            {{4, 6, 4, std::vector<uint8_t>(12, 0x21), {palette.begin(), palette.begin() + 64}}}));
    // Two pictures of different size and channel count in one file, each with 12 bytes of samples.
    write(folder, "two.tm2",
          fixtures::makeTim2({{2, 2, 2, samples(2, 2, 3), {}}, {3, 3, 1, samples(3, 1, 4), {}}}));
    return 0;
}
