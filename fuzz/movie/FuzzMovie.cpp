// Any bytes as a movie: the first byte picks the extension the decoder is told, the rest is
// the file, read through a MediaReader as the movie player reads a media source. Every
// picture is converted; converted rows and decoded sound stay inside what was asked for.
#include "platform/MediaMovieDecoder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr const char* kHints[] = {"mpg", "avi", "mov", "mpv", "dat", "mp4", "wmv", "xyz"};

platform::MediaReader memoryReader(const uint8_t* data, size_t size) {
    auto at = std::make_shared<int64_t>(0);
    platform::MediaReader r;
    r.read = [data, size, at](uint8_t* destination, int count) {
        const int64_t left = static_cast<int64_t>(size) - *at;
        const int n = static_cast<int>(std::max<int64_t>(0, std::min<int64_t>(count, left)));
        if (n > 0)
            std::memcpy(destination, data + *at, static_cast<size_t>(n));
        *at += n;
        return n;
    };
    r.seek = [size, at](int64_t offset, int whence) -> int64_t {
        const int64_t base = whence == SEEK_CUR ? *at : whence == SEEK_END ? static_cast<int64_t>(size) : 0;
        if (base + offset < 0 || base + offset > static_cast<int64_t>(size))
            return -1;
        return *at = base + offset;
    };
    r.size = [size] { return static_cast<int64_t>(size); };
    return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const char* hint = kHints[data[0] % std::size(kHints)];
    platform::MovieLimits limits;
    limits.maxSide = 1024;
    limits.maxPixels = 1024 * 1024;
    limits.probeBytes = 64 * 1024;
    limits.analyzeMicroseconds = 500000;
    std::string error;
    auto decoder = platform::MediaMovieDecoder::open(memoryReader(data + 1, size - 1), hint, error, limits);
    if (!decoder)
        return 0;
    if (decoder->width() <= 0 || decoder->height() <= 0 || decoder->width() > limits.maxSide ||
        decoder->height() > limits.maxSide)
        std::abort();
    // A guard row on either side of the picture: conversion must stay between them.
    constexpr int W = 40, H = 30, Stride = W * 3;
    std::vector<uint8_t> rows(size_t(Stride) * (H + 2), 0xA5);
    int64_t pts = 0;
    for (int frame = 0; frame < 200 && decoder->nextFrame(pts); ++frame) {
        decoder->convert(rows.data() + Stride, Stride, W, H);
        for (int i = 0; i < Stride; ++i)
            if (rows[size_t(i)] != 0xA5 || rows[size_t(Stride) * (H + 1) + size_t(i)] != 0xA5)
                std::abort();
    }
    std::vector<uint8_t> sound(4096 * 4);
    for (int block = 0; block < 64; ++block) {
        const size_t n = decoder->readAudio(sound.data(), sound.size());
        if (n > sound.size() || n % 4 != 0)
            std::abort();
        if (n == 0)
            break;
    }
    return 0;
}
