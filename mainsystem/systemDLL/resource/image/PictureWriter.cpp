// Pictures into PNG and BMP files. The PNG is built in memory first, so a failure leaves
// no half-written file behind.
#include "graphics/MaskedPicture.h"
#include "graphics/PixelOps.h"
#include "resource/image/PictureLoader.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <new>

namespace resource::image {

namespace {

// One row top-down as red, green, blue (and alpha): 24-bit pixels as they are, palette
// pictures through their palette, 16-bit pixels as 5-5-5, 32-bit ones without their
// fourth byte.
void rgbRow(const graphics::Picture& picture, const graphics::Picture* mask, int32_t y,
            uint8_t* out) {
    const uint8_t* in = picture.row(y);
    const graphics::RgbQuad* palette = picture.palette();
    const int bits = picture.bits();
    const int channels = mask ? 4 : 3;
    for (int32_t x = 0; x < picture.width(); ++x, out += channels) {
        uint8_t b = 0, g = 0, r = 0;
        if (bits == 24 || bits == 32) {
            const uint8_t* p = in + x * (bits / 8);
            b = p[0];
            g = p[1];
            r = p[2];
        } else if (bits == 16) {
            // Two bytes, low one first, hold blue in bits 0-4, green in 5-9 and red in 10-14.
            // Scaling by 255 / 31 maps 31 to 255 and 16 to 131, rounding down; the top bit is
            // dropped.
            const uint32_t v = in[2 * x] | in[2 * x + 1] << 8;
            b = static_cast<uint8_t>((v & 0x1F) * 255 / 31);
            g = static_cast<uint8_t>(((v >> 5) & 0x1F) * 255 / 31);
            r = static_cast<uint8_t>(((v >> 10) & 0x1F) * 255 / 31);
        } else {
            // The leftmost pixel sits in the highest bits of its byte. At 4 bits, x = 3 starts at
            // bit 12: byte 1, shift 8 - 4 - 4 = 0, so the low nibble is the index. At 8 bits the
            // shift is 0 and the whole byte is used.
            const int shift = 8 - bits - (x * bits) % 8;
            const int index = (in[(x * bits) / 8] >> shift) & ((1 << bits) - 1);
            b = palette[index].blue;
            g = palette[index].green;
            r = palette[index].red;
        }
        out[0] = r;
        out[1] = g;
        out[2] = b;
        if (mask)
            out[3] = mask->row(y)[x];
    }
}

// An allocation failure must not unwind through libpng's C frames, so it is turned into a
// png_error, which jumps back to the setjmp in writeRows.
void appendData(png_structp png, png_bytep data, size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    bool failed = false;
    try {
        out->insert(out->end(), data, data + length);
    } catch (const std::bad_alloc&) {
        failed = true; // jump out only once the exception is over
    }
    if (failed)
        png_error(png, "out of memory");
}

// The bytes are already in the vector. Passing null instead would select libpng's default flush,
// which takes the I/O pointer for a FILE.
void flushNothing(png_structp) {}

// False means libpng reported an error and jumped back here. The rows and the output belong to
// encodePng, so the jump skips no destructor of theirs.
bool writeRows(png_structp png, png_infop info, const graphics::Picture& picture,
               const graphics::Picture* mask, std::vector<uint8_t>& rows) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    const int32_t width = picture.width();
    const int32_t height = picture.height();
    const size_t rowBytes = static_cast<size_t>(width) * (mask ? 4 : 3);
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 mask ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int32_t y = 0; y < height; ++y)
        png_write_row(png, rows.data() + static_cast<size_t>(y) * rowBytes);
    png_write_end(png, info);
    return true;
}

} // namespace

std::vector<uint8_t> encodePng(const graphics::Picture& picture) {
    const int bits = picture.bits();
    // rgbRow takes every depth other than 16, 24 and 32 for palette indices, so unexpected depths
    // are refused here.
    if (picture.empty() ||
        (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32))
        return {};
    const graphics::Picture* mask = graphics::usableMask(picture);
    const size_t rowBytes = static_cast<size_t>(picture.width()) * (mask ? 4 : 3);
    // All rows top to bottom, then one pass through the library.
    std::vector<uint8_t> rows(rowBytes * static_cast<size_t>(picture.height()));
    for (int32_t y = 0; y < picture.height(); ++y)
        rgbRow(picture, mask, y, rows.data() + static_cast<size_t>(y) * rowBytes);

    std::vector<uint8_t> out;
    // No error handler is passed, so libpng's default one reports the message and jumps to the
    // buffer set in writeRows.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return {};
    }
    png_set_write_fn(png, &out, appendData, flushNothing);
    bool ok = false;
    try {
        ok = writeRows(png, info, picture, mask, rows);
    } catch (...) {
        png_destroy_write_struct(&png, &info);
        throw;
    }
    png_destroy_write_struct(&png, &info);
    // Whatever was appended before the error is dropped with the vector, so the caller gets an
    // empty result rather than a truncated PNG.
    if (!ok)
        return {};
    return out;
}

bool writePicture(const graphics::Picture& picture, std::string_view path, WriteFormat format) {
    std::vector<uint8_t> bytes =
        format == WriteFormat::Png ? encodePng(picture) : graphics::encodeBmp(picture);
    // Checked before the open, which creates or truncates: a picture that cannot be encoded leaves
    // an existing file as it was.
    if (bytes.empty())
        return false;
    ResourceStream stream;
    if (!stream.open(path, OpenWrite))
        return false;
    stream.write(bytes.data(), bytes.size());
    return true;
}

} // namespace resource::image
