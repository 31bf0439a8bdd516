// JFIF pictures through the libjpeg 6b interface, read row by row from the stream.
//
// Errors are silent: the library's exit routine jumps back here, the decompressor is
// destroyed and the picture keeps whatever rows were already decoded.
#include "graphics/Picture.h"
#include "resource/image/Decoders.h"

#include <cstddef>
#include <cstdio>
#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstring>
#include <new>

namespace resource::image::detail {

namespace {

struct ErrorManager {
    jpeg_error_mgr standard;
    jmp_buf jump;
};

void onErrorExit(j_common_ptr cinfo) {
    (*cinfo->err->output_message)(cinfo);
    longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

// The messages go nowhere: a damaged picture is not the player's business.
void onOutputMessage(j_common_ptr) {}

constexpr size_t InputChunk = 16384;

struct StreamSource {
    jpeg_source_mgr manager;
    ResourceStream* stream;
    JOCTET buffer[InputChunk];
};

void initSource(j_decompress_ptr) {}

boolean fillInputBuffer(j_decompress_ptr cinfo) {
    auto* source = reinterpret_cast<StreamSource*>(cinfo->src);
    size_t n = source->stream->read(source->buffer, InputChunk);
    if (n == 0) {
        // A truncated file ends as if its end-of-image marker were there.
        WARNMS(cinfo, JWRN_JPEG_EOF);
        source->buffer[0] = 0xFF;
        source->buffer[1] = JPEG_EOI;
        n = 2;
    }
    source->manager.next_input_byte = source->buffer;
    source->manager.bytes_in_buffer = n;
    return TRUE;
}

void skipInputData(j_decompress_ptr cinfo, long count) {
    jpeg_source_mgr* manager = cinfo->src;
    while (count > static_cast<long>(manager->bytes_in_buffer)) {
        count -= static_cast<long>(manager->bytes_in_buffer);
        fillInputBuffer(cinfo);
    }
    if (count > 0) {
        manager->next_input_byte += count;
        manager->bytes_in_buffer -= static_cast<size_t>(count);
    }
}

void termSource(j_decompress_ptr) {}

// Progressive files keep every coefficient in memory; cap what a damaged header can ask for.
constexpr long MaxDecoderMemory = 512L << 20;

enum class Outcome { Done, Failed };

// Everything between setjmp and the end. Only plain data lives here.
Outcome readJpeg(jpeg_decompress_struct& cinfo, ErrorManager& errors, graphics::Picture& picture,
                 bool mirror) {
    if (setjmp(errors.jump))
        return Outcome::Failed;
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK)
        return Outcome::Failed;
    if (cinfo.num_components != 1 && cinfo.num_components != 3) {
        picture.release(); // CMYK and other colour models are not shown
        return Outcome::Failed;
    }
    if (!graphics::acceptableSize(static_cast<int32_t>(cinfo.image_width),
                                  static_cast<int32_t>(cinfo.image_height), 24)) {
        picture.release();
        return Outcome::Failed;
    }
#ifdef JCS_EXTENSIONS
    // libjpeg-turbo writes blue, green, red itself, grey pictures included.
    cinfo.out_color_space = JCS_EXT_BGR;
#else
    cinfo.out_color_space = JCS_RGB;
#endif
    cinfo.mem->max_memory_to_use = MaxDecoderMemory;
    jpeg_start_decompress(&cinfo);
    const auto width = static_cast<int32_t>(cinfo.output_width);
    const auto height = static_cast<int32_t>(cinfo.output_height);
    if (cinfo.output_components != 3 || !picture.create(width, height, 24))
        return Outcome::Failed;
    JSAMPARRAY sample = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo),
                                                   JPOOL_IMAGE, cinfo.output_width * 3, 1);
#ifdef JCS_EXTENSIONS
    const bool direct = !mirror;
#else
    const bool direct = false;
#endif
    while (cinfo.output_scanline < cinfo.output_height) {
        const auto y = static_cast<int32_t>(cinfo.output_scanline);
        uint8_t* out = picture.row(y);
        if (direct) {
            JSAMPROW row = out;
            jpeg_read_scanlines(&cinfo, &row, 1);
            continue;
        }
        jpeg_read_scanlines(&cinfo, sample, 1);
        const uint8_t* in = sample[0];
        for (int32_t x = 0; x < width; ++x, in += 3) {
            uint8_t* p = out + 3 * (mirror ? width - 1 - x : x);
#ifdef JCS_EXTENSIONS
            std::memcpy(p, in, 3);
#else
            p[0] = in[2];
            p[1] = in[1];
            p[2] = in[0];
#endif
        }
    }
    jpeg_finish_decompress(&cinfo);
    return Outcome::Done;
}

} // namespace

void decodeJpeg(ResourceStream& stream, graphics::Picture& picture, bool mirror) {
    jpeg_decompress_struct cinfo;
    ErrorManager errors;
    cinfo.err = jpeg_std_error(&errors.standard);
    errors.standard.error_exit = onErrorExit;
    errors.standard.output_message = onOutputMessage;
    jpeg_create_decompress(&cinfo);
    StreamSource source;
    source.manager.init_source = initSource;
    source.manager.fill_input_buffer = fillInputBuffer;
    source.manager.skip_input_data = skipInputData;
    source.manager.resync_to_restart = jpeg_resync_to_restart;
    source.manager.term_source = termSource;
    source.manager.next_input_byte = nullptr;
    source.manager.bytes_in_buffer = 0;
    source.stream = &stream;
    cinfo.src = &source.manager;
    try {
        readJpeg(cinfo, errors, picture, mirror);
    } catch (const std::bad_alloc&) {
        jpeg_destroy_decompress(&cinfo);
        throwOutOfMemory();
    }
    jpeg_destroy_decompress(&cinfo);
}

} // namespace resource::image::detail
