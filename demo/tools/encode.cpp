// encode: turns a UTF-8 text file with LF line ends into a game text file — bytes in the
// game's code page with CR LF line ends, the form the engine reads.
//   encode --codepage 936 IN OUT
#include "platform/CodePage.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
    if (argc != 5 || std::string(argv[1]) != "--codepage") {
        std::fprintf(stderr, "usage: encode --codepage 932|936 IN OUT\n");
        return 2;
    }
    int codePage = std::atoi(argv[2]);
    std::ifstream in(argv[3], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "encode: cannot read %s\n", argv[3]);
        return 1;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string crlf;
    crlf.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\r')
            continue;
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    std::string bytes = platform::fromUtf8(crlf, codePage);
    if (platform::toUtf8(bytes, codePage) != crlf) {
        std::fprintf(stderr, "encode: %s has characters that code page %d cannot hold\n", argv[3],
                     codePage);
        return 1;
    }
    std::ofstream out(argv[4], std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return out ? 0 : 1;
}
