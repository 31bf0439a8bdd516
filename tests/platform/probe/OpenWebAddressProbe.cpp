// Opens each address of its command line through the desktop, under whatever window
// platform QT_QPA_PLATFORM names, and prints "opened" or "refused" with the address's
// place on the command line (an address may hold a newline), one line each. The web address tests
// run it under a real X server.
#include "platform/Desktop.h"
#include "platform/Window.h"

#include <cstdio>

int main(int argc, char** argv) {
    const auto system = platform::createQtWindowSystem(false);
    for (int i = 1; i < argc; ++i)
        std::printf("%s\t%d\n", platform::openWebAddress(argv[i]) ? "opened" : "refused", i);
    return 0;
}
