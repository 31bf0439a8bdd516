// md5check: the window without arguments; with a FILE or --text, the command-line mode.

#include "core/CommandLine.h"
#include "ui/TForm1.h"

#include <QApplication>

#include <clocale>
#include <cstdlib>

namespace {

// One non-empty variable is enough. QT_QPA_PLATFORM counts because it can name a Qt platform that
// needs no display server.
bool haveDisplay() {
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value) {
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    // Must come before localeCodePage is used, which would otherwise see the C locale's character
    // set.
    std::setlocale(LC_ALL, "");
    const CommandLine commandLine = parseCommandLine(std::span<char* const>(argv, argc));
    if (commandLine.mode != RunMode::Window || !haveDisplay()) {
        return runCommandLine(commandLine, stdout, stderr);
    }
    QApplication app(argc, argv);
    // Set before the form is built, because its menu reads QSettings, which finds its store by
    // these names.
    QApplication::setOrganizationName("md5check");
    QApplication::setApplicationName("md5check");
    TForm1 form(commandLine.codePage);
    form.show();
    return QApplication::exec();
}
