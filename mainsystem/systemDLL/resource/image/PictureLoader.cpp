/*
 * Recognises a picture by its first bytes and hands the open stream to the decoder for that
 * format. Both loaders open the file by name, then pass it to their decode function, which probes
 * the stream, puts it where the chosen decoder expects it and switches on the result. The masked
 * path also keeps the mask in step with the picture, while the plain path has no mask and ignores
 * formats it does not take. A true answer from a loader means only that the file opened.
 */
#include "resource/image/PictureLoader.h"

#include "base/OCException.h"
#include "graphics/MaskedPicture.h"
#include "resource/image/Decoders.h"

#include <cstring>

namespace resource::image {

namespace {

constexpr uint8_t PngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Start of image, then a JFIF segment of 16 bytes.
constexpr uint8_t JfifStart[10] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F'};

// The length is compared first, so a file shorter than the signature fails without memcmp reading
// past the bytes given.
bool starts(const uint8_t* head, size_t size, const void* with, size_t length) {
    return size >= length && std::memcmp(head, with, length) == 0;
}

// Reads the first bytes, naming the format, and positions the stream where its decoder
// begins.
PictureFormat probe(ResourceStream& stream) {
    uint8_t head[10] = {};
    const int64_t start = stream.position();
    const size_t got = stream.read(head, sizeof head);
    const PictureFormat format = identify(head, got);
    // decodePng tells libpng that the 8 signature bytes are already consumed, so the stream must
    // stand just after them. The other decoders get it back at the start: a PNG probed at 0
    // resumes at 8, a BMP at 0.
    stream.seek(start + (format == PictureFormat::Png ? 8 : 0), SeekOrigin::Start);
    return format;
}

uint32_t openFlags(bool localOnly) {
    return localOnly ? uint32_t{OpenRead | OpenCurrentFolderOnly} : uint32_t{OpenRead};
}

} // namespace

PictureFormat identify(const uint8_t* head, size_t size) {
    if (starts(head, size, PngSignature, sizeof PngSignature))
        return PictureFormat::Png;
    if (starts(head, size, "BM", 2))
        return PictureFormat::Bmp;
    if (starts(head, size, JfifStart, sizeof JfifStart))
        return PictureFormat::Jpeg;
    if (starts(head, size, "TIM2", 4))
        return PictureFormat::Tim2;
    return PictureFormat::Other;
}

void decodePicture(ResourceStream& stream, graphics::MaskedPicture& picture, bool mirror) {
    picture.setMirror(mirror);
    switch (probe(stream)) {
    case PictureFormat::Png:
        detail::decodePng(stream, picture, &picture.mask(), mirror, detail::PngMode::General);
        break;
    case PictureFormat::Bmp:
        detail::decodeBmp(stream, picture, mirror);
        // A mask left from an earlier load would otherwise stay on a picture that brings no alpha.
        picture.mask().release();
        break;
    case PictureFormat::Jpeg:
        detail::decodeJpeg(stream, picture, mirror);
        picture.mask().release();
        break;
    case PictureFormat::Tim2:
        detail::decodeTim2(stream, picture, &picture.mask(), mirror);
        break;
    case PictureFormat::Other:
        // A picture from the plug-in carries no transparency of its own.
        if (detail::decodeWithPlugin(stream, picture, mirror))
            picture.mask().release();
        break;
    }
}

bool loadPicture(bool localOnly, graphics::MaskedPicture& picture, std::string_view name,
                 bool mirror) {
    ResourceStream stream;
    if (!stream.open(name, openFlags(localOnly)))
        return false;
    decodePicture(stream, picture, mirror);
    return true;
}

void decodePlainPicture(ResourceStream& stream, graphics::Picture& picture, bool mirror) {
    switch (probe(stream)) {
    case PictureFormat::Png:
        detail::decodePng(stream, picture, nullptr, mirror, detail::PngMode::Plain);
        break;
    case PictureFormat::Bmp:
        detail::decodeBmp(stream, picture, mirror);
        break;
    case PictureFormat::Jpeg:
        detail::decodeJpeg(stream, picture, mirror);
        break;
    default:
        break;
    }
}

bool loadPlainPicture(graphics::Picture& picture, std::string_view name, bool mirror,
                      bool localOnly) {
    // Set before the open, so the flag changes even when the open fails; loadPicture leaves it
    // alone in that case.
    picture.setMirror(mirror);
    ResourceStream stream;
    if (!stream.open(name, openFlags(localOnly)))
        return false;
    decodePlainPicture(stream, picture, mirror);
    return true;
}

namespace detail {

void throwOutOfMemory() {
    // STATUS_NO_MEMORY, what the platform has always raised for a refused allocation.
    throw OCException(0xC0000017);
}

} // namespace detail

} // namespace resource::image
