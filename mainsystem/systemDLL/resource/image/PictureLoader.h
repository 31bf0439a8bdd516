#pragma once
// Picture files into pictures, and pictures into files.
//
// Formats are recognised by their first bytes, in this order: PNG (its 8-byte signature),
// BMP ("BM"), JPEG (exactly FF D8 FF E0 00 10 "JFIF": a JFIF segment first), TIM2 ("TIM2");
// anything else is offered to the picture plug-in. Every decoder honours the mirror flag
// (each row stored right to left).
//
// Errors: PNG raises OCErrorException with the library's message ("ＣＧ文件夹的格式 : ...\n");
// JPEG fails silently keeping what it decoded; BMP and TIM2 leave the picture empty;
// an unknown format without the plug-in leaves it unchanged.
#include "resource/ResourceStream.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace graphics {
class Picture;
class MaskedPicture;
} // namespace graphics

namespace resource::image {

enum class PictureFormat { Png, Bmp, Jpeg, Tim2, Other };

// The format the first bytes of a file name (at most 10 are looked at).
PictureFormat identify(const uint8_t* head, size_t size);

// The general loader: the picture and its mask (from the file's alpha; released for
// formats without any). Answers whether the file opened, even when nothing was decoded.
// localOnly keeps the archive search in the current folder.
bool loadPicture(bool localOnly, graphics::MaskedPicture& picture, std::string_view name,
                 bool mirror);
// The same from an open stream positioned at the file's start.
void decodePicture(ResourceStream& stream, graphics::MaskedPicture& picture, bool mirror);

// The plain loader (Picture::load): PNG, BMP and JPEG only, no mask; palette PNGs stay 8-bit.
// Other content leaves the picture unchanged. Answers whether the file opened.
bool loadPlainPicture(graphics::Picture& picture, std::string_view name, bool mirror,
                      bool localOnly);
void decodePlainPicture(ResourceStream& stream, graphics::Picture& picture, bool mirror);

// A PNG file of the picture at compression level 9: RGB, or RGBA when it is a masked
// picture with a mask. Empty when the picture is empty or cannot be written.
std::vector<uint8_t> encodePng(const graphics::Picture& picture);

enum class WriteFormat { Png = 0, Bmp = 1 };
// Writes the picture to the engine file name (created or truncated); false when there was
// nothing to write. A failing write raises the stream's error.
bool writePicture(const graphics::Picture& picture, std::string_view path, WriteFormat format);

} // namespace resource::image
