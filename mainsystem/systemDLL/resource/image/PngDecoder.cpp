// PNG through libpng, read row by row from the stream.
//
// libpng reports errors through a handler that must not return. Ours records the message
// and jumps back to readPng(); the structures are destroyed and only then is the engine's
// exception thrown, so no C++ exception ever crosses libpng's frames.
#include "base/OCException.h"
#include "graphics/Picture.h"
#include "platform/CodePage.h"
#include "resource/image/Decoders.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace resource::image::detail {

namespace {

// The display gamma every picture is corrected for (with the file's own, when it has one).
constexpr double ScreenGamma = 2.2;

// The texts live here, built before reading starts: nothing may need destroying on the
// way out of a libpng error.
struct PngContext {
    ResourceStream* stream = nullptr;
    // The error text names what was being read, then the library's message.
    std::string owner = platform::fromUtf8("ＣＧ文件夹的格式");
    std::string unsupported = platform::fromUtf8("PNG: 不被支持的格式。");
    char message[512] = {};
};

void onError(png_structp png, png_const_charp message) {
    auto* context = static_cast<PngContext*>(png_get_error_ptr(png));
    std::snprintf(context->message, sizeof context->message, "%s : %s\n", context->owner.c_str(),
                  message);
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp message) {
    // Warnings are formatted and dropped, as the engine always has.
    char text[512];
    std::snprintf(text, sizeof text, "Warning : %s\n", message);
}

void readData(png_structp png, png_bytep data, size_t length) {
    auto* context = static_cast<PngContext*>(png_get_io_ptr(png));
    if (context->stream->read(data, length) != length)
        png_error(png, "Read Error");
}

void requestConversions(png_structp png, png_infop info, PngMode mode, int colourType, int depth) {
    if (depth == 16)
        png_set_strip_16(png);
    if (mode == PngMode::Plain && colourType == PNG_COLOR_TYPE_PALETTE) {
        png_set_packing(png); // indices kept, one byte each whatever the file's depth
    } else {
        if (colourType == PNG_COLOR_TYPE_PALETTE) {
            png_set_expand(png);
            png_set_bgr(png);
        }
        if (depth < 8 || png_get_valid(png, info, PNG_INFO_PLTE))
            png_set_expand(png);
        if (colourType == PNG_COLOR_TYPE_RGB || colourType == PNG_COLOR_TYPE_RGB_ALPHA)
            png_set_bgr(png);
        if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
            png_set_gray_to_rgb(png);
    }
    // A kept palette is corrected by correctPalette(): how the library treats the palette
    // of a file it does not expand differs between its patch levels.
    if (mode == PngMode::Plain && colourType == PNG_COLOR_TYPE_PALETTE)
        return;
    double fileGamma = 0;
    if (png_get_gAMA(png, info, &fileGamma))
        png_set_gamma(png, ScreenGamma, fileGamma);
}

// The palette entries of a kept palette, gamma corrected as the library corrects expanded
// colours: each channel becomes 255 * (v / 255) ^ (1 / (file gamma * screen gamma)),
// rounded, unless that exponent is within 5 % of 1, where the library leaves colours alone.
void correctPalette(png_structp png, png_infop info, graphics::RgbQuad* palette, int count) {
    double fileGamma = 0;
    if (!png_get_gAMA(png, info, &fileGamma) || !(fileGamma > 0))
        return;
    const double product = fileGamma * ScreenGamma;
    if (product > 0.95 && product < 1.05)
        return;
    uint8_t table[256];
    for (int v = 0; v < 256; ++v)
        table[v] = static_cast<uint8_t>(std::floor(255 * std::pow(v / 255.0, 1 / product) + 0.5));
    for (int i = 0; i < count; ++i) {
        palette[i].blue = table[palette[i].blue];
        palette[i].green = table[palette[i].green];
        palette[i].red = table[palette[i].red];
    }
}

// Copies one decoded row (channels 1, 3 or 4) into the picture, and alpha into the mask.
void storeRow(const uint8_t* in, uint8_t* out, uint8_t* maskOut, int32_t width, int channels,
              bool mirror) {
    if (channels == 1) {
        std::memcpy(out, in, static_cast<size_t>(width));
        if (mirror)
            reverseRow(out, width, 8);
        return;
    }
    if (channels == 4 && maskOut && !mirror) {
        // The common case (a character picture): whole 4-byte stores, each overlapping the
        // next pixel; the last pixel must not touch the byte after the row.
        for (int32_t x = 0; x + 1 < width; ++x, in += 4) {
            std::memcpy(out + 3 * x, in, 4);
            maskOut[x] = in[3];
        }
        std::memcpy(out + 3 * (width - 1), in, 3);
        maskOut[width - 1] = in[3];
        return;
    }
    for (int32_t x = 0; x < width; ++x, in += channels) {
        const int32_t column = mirror ? width - 1 - x : x;
        std::memcpy(out + 3 * column, in, 3);
        if (maskOut)
            maskOut[column] = in[3];
    }
}

// Everything between setjmp and the end of reading. Locals here are not touched after a
// jump; the row buffer belongs to the caller.
bool readPng(png_structp png, png_infop info, const PngContext& context, graphics::Picture& picture,
             graphics::Picture* mask, bool mirror, PngMode mode, std::vector<uint8_t>& rowBuffer) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_sig_bytes(png, 8);
    png_set_user_limits(png, graphics::MaxPictureSide, graphics::MaxPictureSide);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colourType = 0, interlace = 0, compression = 0, filter = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colourType, &interlace, &compression,
                 &filter);
    if (interlace != 0 || compression != 0 || filter != 0)
        png_error(png, context.unsupported.c_str());
    // Deflate packs at most 1032 bytes into one, so a file too short for its rows is
    // refused before the picture is allocated; a tiny damaged file cannot ask for 256 MB.
    const uint64_t rawBytes = uint64_t{height} * (png_get_rowbytes(png, info) + 1);
    const int64_t left = static_cast<int64_t>(context.stream->size()) - context.stream->position();
    if (rawBytes > static_cast<uint64_t>(std::max<int64_t>(left, 0)) * 1032 + 65536)
        png_error(png, "Not enough image data");
    requestConversions(png, info, mode, colourType, depth);
    png_read_update_info(png, info);

    const bool indexed = mode == PngMode::Plain && colourType == PNG_COLOR_TYPE_PALETTE;
    const int channels = png_get_channels(png, info);
    if (indexed ? channels != 1 : channels != 3 && channels != 4)
        png_error(png, context.unsupported.c_str());
    const size_t rowBytes = png_get_rowbytes(png, info);
    rowBuffer.resize(rowBytes);

    const auto w = static_cast<int32_t>(width);
    const auto h = static_cast<int32_t>(height);
    if (!picture.create(w, h, indexed ? 8 : 24))
        png_error(png, "Image exceeds the picture size limits");
    graphics::Picture* alpha = channels == 4 && mode == PngMode::General ? mask : nullptr;
    if (mask) {
        if (alpha)
            alpha->create(w, h, 8);
        else
            mask->release();
    }
    if (indexed) {
        png_colorp colours = nullptr;
        int count = 0;
        if (png_get_PLTE(png, info, &colours, &count)) {
            graphics::RgbQuad* palette = picture.palette();
            count = std::min(count, 256);
            for (int i = 0; i < count; ++i)
                palette[i] =
                    graphics::RgbQuad{colours[i].blue, colours[i].green, colours[i].red, 0};
            correctPalette(png, info, palette, count);
        }
    }
    // Rows that need no conversion are decoded straight into the picture.
    const bool direct = !mirror && (indexed || channels == 3);
    for (int32_t y = 0; y < h; ++y) {
        if (direct) {
            png_read_row(png, picture.row(y), nullptr);
            continue;
        }
        png_read_row(png, rowBuffer.data(), nullptr);
        storeRow(rowBuffer.data(), picture.row(y), alpha ? alpha->row(y) : nullptr, w, channels,
                 mirror);
    }
    png_read_end(png, nullptr);
    return true;
}

} // namespace

void decodePng(ResourceStream& stream, graphics::Picture& picture, graphics::Picture* mask,
               bool mirror, PngMode mode) {
    PngContext context;
    context.stream = &stream;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &context, onError, onWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        throw errorFromUtf8(0, "PNG: out of memory");
    }
    png_set_read_fn(png, &context, readData);
    std::vector<uint8_t> rowBuffer;
    bool ok = false;
    try {
        ok = readPng(png, info, context, picture, mask, mirror, mode, rowBuffer);
    } catch (const std::bad_alloc&) {
        png_destroy_read_struct(&png, &info, nullptr);
        throw OCErrorException(0, ScanString(context.owner + " : PNG: out of memory\n"));
    } catch (...) {
        png_destroy_read_struct(&png, &info, nullptr);
        throw;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok) {
        // A half-built picture must not be shown: leave nothing to show.
        picture.release();
        if (mask)
            mask->release();
        throw OCErrorException(0, ScanString(context.message));
    }
}

} // namespace resource::image::detail
