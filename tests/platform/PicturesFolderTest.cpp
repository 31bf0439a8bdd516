// Where SYSTEM wall writes its picture: the pictures folder user-dirs.dirs names.
#include "platform/Desktop.h"

#include <gtest/gtest.h>

namespace {

// The function gets the text of the file, not its path, so each case is a plain string and no real
// home folder is touched.
TEST(PicturesFolder, TheUserDirsFileNamesItElseTheHomeFoldersPictures) {
    struct Case {
        const char* what;
        const char* file;
        const char* home;
        const char* expected;
    };
    // A usable value has $HOME expanded and its final slash dropped. A value equal to the home
    // folder, a relative one or a missing one gives Pictures under home: "/home/a/" loses its
    // slash, equals "/home/a" and so yields "/home/a/Pictures". Without a home folder the result
    // is empty.
    const Case cases[] = {
        {"under the home folder", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/home/a",
         "/home/a/Bilder"},
        {"an absolute folder, CR LF and a final slash", "XDG_PICTURES_DIR=\"/data/pics/\"\r\n", "/home/a", "/data/pics"},
        {"the last assignment wins", "XDG_PICTURES_DIR=\"$HOME/a\"\nXDG_PICTURES_DIR=\"$HOME/b\"\n", "/h", "/h/b"},
        {"the home folder itself means none", "XDG_PICTURES_DIR=\"$HOME\"\n", "/home/a", "/home/a/Pictures"},
        {"the home folder spelled out", "XDG_PICTURES_DIR=\"/home/a/\"\n", "/home/a", "/home/a/Pictures"},
        {"a relative value names nothing", "XDG_PICTURES_DIR=\"Pictures\"\n", "/home/a", "/home/a/Pictures"},
        {"a commented line", "# XDG_PICTURES_DIR=\"/x\"\n", "/home/a", "/home/a/Pictures"},
        {"no file", "", "/home/a", "/home/a/Pictures"},
        {"no home folder", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(platform::picturesFolderFrom(c.file, c.home), c.expected);
    }
}

} // namespace
