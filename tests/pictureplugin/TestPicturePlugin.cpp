// The test picture plug-in: decodes JPEG files of any kind with libjpeg. Colour pictures
// come back as 24-bit bitmaps, grey ones as 8-bit bitmaps with a grey palette.
#include "resource/image/PicturePlugin.h"

#include <cstddef>
#include <cstdio>
#include <jpeglib.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

// C linkage keeps the names unmangled for lookup by name, and the visibility attribute exports
// them even when the library is built with hidden symbols.
#define VN_EXPORT extern "C" __attribute__((visibility("default")))

// How often GetPicture ran, for the tests to see that the plug-in was asked.
extern "C" {
__attribute__((visibility("default"))) int vnTestPluginPictures = 0;
}

namespace {

// The standard part must stay the first member: libjpeg keeps only a pointer to it, and onError()
// casts that pointer back to the whole struct.
struct Errors {
    jpeg_error_mgr standard;
    jmp_buf jump;
};

// libjpeg expects error_exit not to return, and its default ends the process. The jump goes back
// to the setjmp() in decode().
void onError(j_common_ptr cinfo) {
    longjmp(reinterpret_cast<Errors*>(cinfo->err)->jump, 1);
}

// Lives in the caller's frame, not in decode()'s, so the pointers stored after setjmp() are still
// valid to read after a longjmp().
struct Bitmap {
    unsigned char* info = nullptr;
    unsigned char* bits = nullptr;
    unsigned char* row = nullptr; // scanline buffer, freed after decoding
};

// Writes the low byte first whatever the host's byte order: 40 becomes 28 00 00 00.
void put32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// Decodes into malloc()ed blocks; false on any error.
bool decode(const char* data, long size, Bitmap& out, int* width, int* height, int* bits) {
    jpeg_decompress_struct cinfo;
    Errors errors;
    cinfo.err = jpeg_std_error(&errors.standard);
    errors.standard.error_exit = onError;
    jpeg_create_decompress(&cinfo);
    // Reached a second time, with 1, after an error. Blocks not yet allocated are null, which
    // free() accepts.
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&cinfo);
        std::free(out.info);
        std::free(out.bits);
        std::free(out.row);
        out = Bitmap{};
        return false;
    }
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(data),
                 static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    const bool grey = cinfo.num_components == 1;
    // Has to come between reading the header, which sets a default, and starting the
    // decompression, which uses it.
    cinfo.out_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_start_decompress(&cinfo);
    const int w = static_cast<int>(cinfo.output_width);
    const int h = static_cast<int>(cinfo.output_height);
    const int depth = grey ? 8 : 24;
    // Rows are padded to whole 32-bit words: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32 = 4
    // words, 16 bytes.
    const size_t stride = ((static_cast<size_t>(w) * depth + 31) / 32) * 4;
    const size_t infoSize = 40 + (grey ? 1024 : 0);
    out.info = static_cast<unsigned char*>(std::calloc(infoSize, 1));
    out.bits = static_cast<unsigned char*>(std::calloc(stride * static_cast<size_t>(h), 1));
    put32(out.info, 40);
    put32(out.info + 4, static_cast<uint32_t>(w));
    put32(out.info + 8, static_cast<uint32_t>(h));
    // Planes and depth are 16-bit fields; their high bytes stay 0 from calloc().
    out.info[12] = 1;
    out.info[14] = static_cast<unsigned char>(depth);
    // Entry i gets i for blue, green and red, and the fourth byte stays 0.
    for (int i = 0; grey && i < 256; ++i)
        std::memset(out.info + 40 + 4 * i, i, 3);
    out.row = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(w) * 3));
    unsigned char* row = out.row;
    while (cinfo.output_scanline < cinfo.output_height) {
        const int y = static_cast<int>(cinfo.output_scanline);
        JSAMPROW pointer = row;
        jpeg_read_scanlines(&cinfo, &pointer, 1);
        // A positive height means that the bottom row is stored first: with h = 3, scanline 0 goes
        // to row 2.
        unsigned char* target = out.bits + static_cast<size_t>(h - 1 - y) * stride;
        if (grey) {
            std::memcpy(target, row, static_cast<size_t>(w));
        } else {
            // libjpeg delivers red, green, blue; the bitmap wants blue first.
            for (int x = 0; x < w; ++x) {
                target[3 * x] = row[3 * x + 2];
                target[3 * x + 1] = row[3 * x + 1];
                target[3 * x + 2] = row[3 * x];
            }
        }
    }
    std::free(out.row);
    // jpeg_finish_decompress() can still fail, and the error path would free the row again if the
    // pointer were kept.
    out.row = nullptr;
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    *width = w;
    *height = h;
    *bits = depth;
    return true;
}

} // namespace

// Looks at the first three bytes, so the caller must supply at least that many.
VN_EXPORT int IsSupported(const char*, const void* data) {
    const auto* b = static_cast<const unsigned char*>(data);
    return b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF;
}

// Decodes the whole picture just to learn its size, so it accepts exactly what GetPicture()
// accepts. 0 means success.
VN_EXPORT int GetPictureInfo(const char* data, long size, unsigned flag, VnSusiePictureInfo* info) {
    Bitmap bitmap;
    int w = 0, h = 0, bits = 0;
    if (flag != 1 || !decode(data, size, bitmap, &w, &h, &bits))
        return 1;
    std::free(bitmap.info);
    std::free(bitmap.bits);
    *info = VnSusiePictureInfo{0, 0, w, h, 0, 0, static_cast<int16_t>(bits), nullptr};
    return 0;
}

// On success both blocks pass to the caller, who must release them with free(). On failure the
// output pointers are left untouched.
VN_EXPORT int GetPicture(const char* data, long size, unsigned flag, void** bitmapInfo, void** bits,
                         VnSusieProgress, long) {
    // Counted before the checks, so refused and failed calls count too.
    ++vnTestPluginPictures;
    Bitmap bitmap;
    int w = 0, h = 0, depth = 0;
    if (flag != 1 || !decode(data, size, bitmap, &w, &h, &depth))
        return 1;
    *bitmapInfo = bitmap.info;
    *bits = bitmap.bits;
    return 0;
}
