// Decoding an 800 x 600 RGBA PNG and an 800 x 600 baseline JPEG through the engine's
// loader, beside libpng's and libjpeg's own decode loops with the same conversions and
// no picture code, in the same iterations: the difference is what the engine adds.
//
//   build/default/bin/bench_decode --benchmark_min_time=1
//
// "memory" reads from a memory stream, "file" from a file in the temporary folder (in the
// page cache after the first run).
#include "graphics/MaskedPicture.h"
#include "resource/ResourceStream.h"
#include "resource/image/PictureLoader.h"

#include <benchmark/benchmark.h>
#include <png.h>
// jpeglib.h needs size_t and FILE declared first.
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int32_t Width = 800;
constexpr int32_t Height = 600;

// A character-like picture: smooth shading with some grain, inside an opaque ellipse
// with a soft edge.
graphics::MaskedPicture& sourcePicture() {
    static graphics::MaskedPicture picture;
    if (!picture.empty())
        return picture;
    picture.create(Width, Height, 24);
    picture.mask().create(Width, Height, 8);
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> grain(-6, 6);
    for (int32_t y = 0; y < Height; ++y) {
        for (int32_t x = 0; x < Width; ++x) {
            uint8_t* p = picture.pixel(x, y);
            p[0] = static_cast<uint8_t>(std::clamp(x * 255 / Width + grain(rng), 0, 255));
            p[1] = static_cast<uint8_t>(std::clamp(y * 255 / Height + grain(rng), 0, 255));
            p[2] = static_cast<uint8_t>(
                std::clamp(128 + static_cast<int>(60 * std::sin(x * 0.02 + y * 0.03)), 0, 255));
            const double dx = (x - Width / 2.0) / 300.0, dy = (y - Height / 2.0) / 290.0;
            const double edge = (1.0 - std::sqrt(dx * dx + dy * dy)) * 30.0;
            picture.maskPixel(x, y)[0] = static_cast<uint8_t>(std::clamp(edge, 0.0, 1.0) * 255);
        }
    }
    return picture;
}

const std::vector<uint8_t>& pngBytes() {
    static const std::vector<uint8_t> bytes = resource::image::encodePng(sourcePicture());
    return bytes;
}

const std::vector<uint8_t>& jpegBytes() {
    static const std::vector<uint8_t> bytes = [] {
        const graphics::Picture& picture = sourcePicture();
        jpeg_compress_struct cinfo;
        jpeg_error_mgr errors;
        cinfo.err = jpeg_std_error(&errors);
        jpeg_create_compress(&cinfo);
        unsigned char* buffer = nullptr;
        unsigned long size = 0;
        jpeg_mem_dest(&cinfo, &buffer, &size);
        cinfo.image_width = Width;
        cinfo.image_height = Height;
        cinfo.input_components = 3;
        cinfo.in_color_space = JCS_EXT_BGR;
        jpeg_set_defaults(&cinfo);
        jpeg_set_quality(&cinfo, 90, TRUE);
        jpeg_start_compress(&cinfo, TRUE);
        while (cinfo.next_scanline < cinfo.image_height) {
            JSAMPROW row =
                const_cast<JSAMPROW>(picture.row(static_cast<int32_t>(cinfo.next_scanline)));
            jpeg_write_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_compress(&cinfo);
        std::vector<uint8_t> out(buffer, buffer + size);
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
        return out;
    }();
    return bytes;
}

// The files the "file" benchmarks read, written once; the engine opens them by name from
// their folder.
const std::string& benchFolder() {
    static const std::string folder = [] {
        std::string path =
            (std::filesystem::temp_directory_path() / "vn-bench-decode-XXXXXX").string();
        if (!mkdtemp(path.data()))
            std::abort();
        std::ofstream(path + "/picture.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(pngBytes().data()),
                   static_cast<std::streamsize>(pngBytes().size()));
        std::ofstream(path + "/picture.jpg", std::ios::binary)
            .write(reinterpret_cast<const char*>(jpegBytes().data()),
                   static_cast<std::streamsize>(jpegBytes().size()));
        return path;
    }();
    return folder;
}

struct MemoryReader {
    const uint8_t* data;
    size_t left;
};

void readMemory(png_structp png, png_bytep out, size_t length) {
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    if (length > reader->left)
        png_error(png, "Read Error");
    std::memcpy(out, reader->data, length);
    reader->data += length;
    reader->left -= length;
}

// libpng alone: the same conversions the engine asks for an RGBA file, every row into one
// row buffer. From memory, or from a C file when file is set.
void libpngLoop(const std::vector<uint8_t>& bytes, FILE* file) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    MemoryReader reader{bytes.data(), bytes.size()};
    if (file)
        png_init_io(png, file);
    else
        png_set_read_fn(png, &reader, readMemory);
    png_read_info(png, info);
    png_set_bgr(png);
    png_read_update_info(png, info);
    std::vector<uint8_t> row(png_get_rowbytes(png, info));
    for (png_uint_32 y = 0; y < png_get_image_height(png, info); ++y)
        png_read_row(png, row.data(), nullptr);
    png_read_end(png, nullptr);
    benchmark::DoNotOptimize(row.data());
    png_destroy_read_struct(&png, &info, nullptr);
}

// libjpeg alone: blue-green-red scanlines into one row buffer.
void libjpegLoop(const std::vector<uint8_t>& bytes, FILE* file) {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&cinfo);
    if (file)
        jpeg_stdio_src(&cinfo, file);
    else
        jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&cinfo);
    std::vector<uint8_t> row(static_cast<size_t>(cinfo.output_width) * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW pointer = row.data();
        jpeg_read_scanlines(&cinfo, &pointer, 1);
    }
    jpeg_finish_decompress(&cinfo);
    benchmark::DoNotOptimize(row.data());
    jpeg_destroy_decompress(&cinfo);
}

// Every iteration runs the library's own loop and then the engine's decode of the same
// file, timing both, so that the overhead holds on a busy machine. The time shown is the
// engine's; library_ms is the library loop's and overhead the engine's time over it, less 1.
template <typename Library, typename Engine>
void beside(benchmark::State& state, Library library, Engine engine) {
    using Clock = std::chrono::steady_clock;
    double librarySeconds = 0, engineSeconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        library();
        const auto between = Clock::now();
        engine();
        const auto done = Clock::now();
        librarySeconds += std::chrono::duration<double>(between - start).count();
        const double seconds = std::chrono::duration<double>(done - between).count();
        engineSeconds += seconds;
        state.SetIterationTime(seconds);
    }
    state.counters["library_ms"] = librarySeconds / static_cast<double>(state.iterations()) * 1e3;
    state.counters["overhead"] = engineSeconds / librarySeconds - 1;
}

void fromMemory(benchmark::State& state, const std::vector<uint8_t>& bytes,
                void (*loop)(const std::vector<uint8_t>&, FILE*)) {
    graphics::MaskedPicture picture;
    beside(
        state, [&] { loop(bytes, nullptr); },
        [&] {
            // A memory stream owns its bytes: the copy it takes is part of reading from memory.
            resource::ResourceStream stream;
            stream.openMemory(bytes, "picture");
            resource::image::decodePicture(stream, picture, false);
            benchmark::DoNotOptimize(picture.pixels());
        });
    if (picture.width() != Width)
        state.SkipWithError("the picture did not decode");
    state.SetLabel(std::to_string(bytes.size()) + " bytes");
}

void fromFile(benchmark::State& state, const char* name,
              void (*loop)(const std::vector<uint8_t>&, FILE*)) {
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(benchFolder());
    resource::setMissingFilePrompt(false);
    static const std::vector<uint8_t> none;
    graphics::MaskedPicture picture;
    beside(
        state,
        [&] {
            FILE* file = std::fopen(name, "rb");
            loop(none, file);
            std::fclose(file);
        },
        [&] {
            resource::image::loadPicture(true, picture, name, false);
            benchmark::DoNotOptimize(picture.pixels());
        });
    std::filesystem::current_path(previous);
    if (picture.width() != Width)
        state.SkipWithError("the picture did not decode");
}

void pngMemory(benchmark::State& state) {
    fromMemory(state, pngBytes(), libpngLoop);
}
void pngFile(benchmark::State& state) {
    fromFile(state, "picture.png", libpngLoop);
}
void jpegMemory(benchmark::State& state) {
    fromMemory(state, jpegBytes(), libjpegLoop);
}
void jpegFile(benchmark::State& state) {
    fromFile(state, "picture.jpg", libjpegLoop);
}

} // namespace

BENCHMARK(pngMemory)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(pngFile)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(jpegMemory)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(jpegFile)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
