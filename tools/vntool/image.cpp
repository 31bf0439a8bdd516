// vntool image: pictures as the engine decodes them.
//
//   vntool image decode [--mirror] [--plain] NAME OUT.png
//
// NAME is an engine name (found as the engine finds it, in the game folder); OUT.png is
// written with the engine's PNG writer, the mask as alpha. Prints
// WIDTH<TAB>HEIGHT<TAB>BITS<TAB>MASK. Exit status 1 when NAME does not open, decodes to
// nothing or OUT cannot be written, 2 with the error text when the decoder raises an error.
#include "Command.h"

#include "base/OCException.h"
#include "graphics/MaskedPicture.h"
#include "platform/CodePage.h"
#include "resource/ResourceStream.h"
#include "resource/image/PictureLoader.h"

#include <cstdio>
#include <string>

namespace {

constexpr const char* kUsage = "usage: vntool [--game DIR] image decode [--mirror] [--plain] NAME OUT.png\n";

void usage() { std::fputs(kUsage, stderr); }

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    return std::fclose(out) == 0 && ok;
}

int decode(const std::vector<std::string>& args) {
    bool mirror = false, plain = false;
    std::vector<std::string> names;
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--mirror")
            mirror = true;
        else if (args[i] == "--plain")
            plain = true;
        else
            names.push_back(args[i]);
    }
    if (names.size() != 2) {
        usage();
        return 2;
    }
    // A missing picture is an answer here, not a question for the player.
    resource::setMissingFilePrompt(false);
    const std::string name = vntool::resourceName(names[0]);
    graphics::MaskedPicture picture;
    bool opened = false;
    try {
        opened = plain ? picture.load(name, mirror, false)
                       : resource::image::loadPicture(false, picture, name, mirror);
    } catch (const OCErrorException& e) {
        std::fputs(vntool::displayName(e.message()).c_str(), stderr);
        return 2;
    }
    if (!opened) {
        std::fprintf(stderr, "vntool image: %s does not open\n", names[0].c_str());
        return 1;
    }
    std::printf("%d\t%d\t%d\t%d\n", picture.width(), picture.height(), picture.bits(),
                picture.hasMask() ? 1 : 0);
    std::fflush(stdout); // before any note on standard error
    if (picture.empty()) {
        std::fprintf(stderr, "vntool image: nothing decoded from %s; %s not written\n",
                     names[0].c_str(), names[1].c_str());
        return 1;
    }
    if (!writeFile(names[1], resource::image::encodePng(picture))) {
        std::fprintf(stderr, "vntool image: cannot write %s\n", names[1].c_str());
        return 1;
    }
    return 0;
}

int runImage(const vntool::CommonOptions&, const std::vector<std::string>& args) {
    if (args.empty() || args[0] != "decode") {
        usage();
        return 2;
    }
    return decode(args);
}

const vntool::Registration registration{
    "image", "pictures: decode NAME into a PNG as the engine sees it", kUsage, runImage};

} // namespace
