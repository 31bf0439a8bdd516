#pragma once
// The calls of a Susie-style picture import plug-in ("iftm2.spi", found as libiftm2.so),
// as this engine makes them. The plug-in is given the whole file in memory.
//
//   int IsSupported(const char* fileName, const void* data)
//       data: the file's bytes, at least 2048 readable (zero padded); non-zero when the
//       plug-in decodes this file.
//   int GetPictureInfo(const char* data, long size, unsigned flag, VnSusiePictureInfo* info)
//       flag 1: data is in memory. The engine does not use the answer; it frees info->text.
//   int GetPicture(const char* data, long size, unsigned flag, void** bitmapInfo,
//                  void** bits, VnSusieProgress progress, long userData)
//       0 on success: *bitmapInfo is a 40-byte bitmap information header followed, up to
//       8 bits a pixel, by its palette; *bits holds the rows bottom-up, padded to 4 bytes.
//       Both are allocated with malloc(); the engine frees them with free().
#include <cstddef>
#include <cstdint>

extern "C" {

struct VnSusiePictureInfo {
    int32_t left;
    int32_t top;
    int32_t width;
    int32_t height;
    uint16_t xDensity;
    uint16_t yDensity;
    int16_t colourDepth;
    void* text; // malloc()ed text information, or null
};

using VnSusieProgress = int (*)(int done, int total, long userData);
using VnSusieIsSupported = int (*)(const char* fileName, const void* data);
using VnSusieGetPictureInfo = int (*)(const char* data, long size, unsigned flag,
                                      VnSusiePictureInfo* info);
using VnSusieGetPicture = int (*)(const char* data, long size, unsigned flag, void** bitmapInfo,
                                  void** bits, VnSusieProgress progress, long userData);
}

namespace resource::image {
// The plug-in reads this many bytes of the file to decide whether it supports it.
inline constexpr size_t PluginProbeBytes = 2048;
// The plug-in's Windows name.
inline constexpr const char* PluginName = "iftm2.spi";
} // namespace resource::image
