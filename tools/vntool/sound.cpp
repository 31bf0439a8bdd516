// vntool sound: what the engine's media sources make of a sound file.
//   vntool sound info NAME          kind, format, length and loop points
//   vntool sound decode NAME OUT.wav the decoded sound as a 16-bit WAV
#include "Command.h"

#include "platform/CodePage.h"
#include "resource/ResourceStream.h"
#include "sound/MediaSource.h"
#include "sound/PcmFeed.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Writes the low byte first, whatever the byte order of the machine: 44100 (0xAC44) in four bytes
// becomes 44 AC 00 00. The count must not exceed 4, as shifting a 32-bit value by 32 or more is
// undefined.
void putLe(uint8_t* at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Builds the 44-byte header of a plain PCM WAV file. The RIFF size counts what follows its own
// field, that is 36 header bytes and the data: 1000 data bytes give 1036 at offset 4 and 1000 at
// offset 40. The caller must make sure that the sum fits in 32 bits.
std::array<uint8_t, 44> wavHeader(const platform::PcmFormat& format, uint32_t dataBytes) {
    std::array<uint8_t, 44> h{};
    std::memcpy(&h[0], "RIFF", 4);
    putLe(&h[4], 36 + dataBytes, 4);
    std::memcpy(&h[8], "WAVEfmt ", 8);
    putLe(&h[16], 16, 4);
    // Format tag 1 stands for uncompressed PCM, whose format block is the 16 bytes announced just
    // before.
    putLe(&h[20], 1, 2);
    putLe(&h[22], format.channels, 2);
    putLe(&h[24], format.rate, 4);
    putLe(&h[28], format.bytesPerSecond(), 4);
    putLe(&h[32], format.blockAlign(), 2);
    putLe(&h[34], format.bits, 2);
    std::memcpy(&h[36], "data", 4);
    putLe(&h[40], dataBytes, 4);
    return h;
}

int info(sound::MediaSource& source, sound::MediaKind kind) {
    // Printed before the feed is opened, so the kind is shown even for a source that cannot be
    // decoded.
    std::printf("kind\t%s\n", sound::kindName(kind));
    auto feed = sound::openFeed(source);
    if (!feed) {
        std::fprintf(stderr, "vntool sound: %s cannot be decoded\n", vntool::displayName(source.resolvedName()).c_str());
        return 1;
    }
    const platform::PcmFormat& format = feed->format();
    std::printf("format\t%u\t%u\t%u\n", format.rate, format.channels, format.bits);
    // Only for Ogg is the feed asked for its length. Otherwise, or when it answers with a negative
    // number, the length is counted by decoding the whole sound.
    int64_t length = kind == sound::MediaKind::Ogg ? feed->lengthFrames() : -1;
    if (length < 0) {
        // What the decoder will really deliver, which a container's own figure may not be.
        std::vector<uint8_t> block(format.bytesPerSecond());
        length = 0;
        // Reads up to one second at a time until a read returns 0, and turns bytes into frames:
        // with 16-bit stereo a frame is 4 bytes, so 176400 bytes are 44100 frames.
        while (size_t n = feed->read(block.data(), block.size()))
            length += static_cast<int64_t>(n / format.blockAlign());
    }
    std::printf("length\t%lld\n", static_cast<long long>(length));
    std::string loops;
    for (uint32_t point : source.loopPoints()) {
        if (!loops.empty())
            loops += ',';
        loops += std::to_string(point);
    }
    std::printf("loops\t%s\n", loops.c_str());
    return 0;
}

// The feed is opened before the output file, so a source that cannot be decoded does not empty an
// existing file.
int decode(sound::MediaSource& source, const std::string& outPath) {
    auto feed = sound::openFeed(source);
    if (!feed) {
        std::fprintf(stderr, "vntool sound: %s cannot be decoded\n", vntool::displayName(source.resolvedName()).c_str());
        return 1;
    }
    std::ofstream out(outPath, std::ios::binary | std::ios::trunc);
    if (!out) {
        std::fprintf(stderr, "vntool sound: cannot write %s\n", outPath.c_str());
        return 1;
    }
    const platform::PcmFormat format = feed->format();
    // The data size is known only after decoding, so a header with size 0 holds the first 44 bytes
    // until the real one replaces it.
    auto header = wavHeader(format, 0);
    out.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
    std::vector<uint8_t> block(format.bytesPerSecond());
    uint64_t total = 0;
    while (size_t n = feed->read(block.data(), block.size())) {
        out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(n));
        total += n;
    }
    // The RIFF size field holds the data size plus 36 in 32 bits, so the limit is 4294967259
    // bytes. The test must come before the cast below, which would otherwise cut the total short.
    if (total > 0xFFFFFFFFull - 36) {
        std::fprintf(stderr, "vntool sound: the decoded sound is too long for a WAV file\n");
        return 1;
    }
    header = wavHeader(format, static_cast<uint32_t>(total));
    out.seekp(0);
    out.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
    // Closing flushes the buffered bytes, so the test has to follow it. Stream errors persist,
    // which lets this one test cover the earlier writes as well.
    out.close();
    if (!out) {
        std::fprintf(stderr, "vntool sound: writing %s failed\n", outPath.c_str());
        return 1;
    }
    return 0;
}

constexpr const char* kUsage = "usage: vntool sound info NAME\n"
                               "       vntool sound decode NAME OUT.wav\n";

int runSound(const vntool::CommonOptions&, const std::vector<std::string>& args) {
    const bool isInfo = args.size() == 2 && args[0] == "info";
    const bool isDecode = args.size() == 3 && args[0] == "decode";
    if (!isInfo && !isDecode) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // A tool reports a missing file; it does not ask about it.
    resource::setMissingFilePrompt(false);
    sound::MediaSource source;
    sound::MediaKind kind = source.open(vntool::resourceName(args[1]));
    if (kind == sound::MediaKind::None) {
        // For "info" the kind line still appears on stdout, as "none", beside the message on
        // stderr and the exit code 1.
        if (isInfo)
            std::printf("kind\tnone\n");
        std::fprintf(stderr, "vntool sound: %s does not open as a sound\n", args[1].c_str());
        return 1;
    }
    return isInfo ? info(source, kind) : decode(source, args[2]);
}

const vntool::Registration registration{"sound", "sound sources: info, decode", kUsage, runSound};

} // namespace
