/*
 * Runs arbitrary bytes through a message window. Bit 0 of the first byte picks the code page and
 * bit 1 the path: the bytes from the third on are either read by the window from a memory stream,
 * with the second byte as an argument, or added as text to the current box. Each path then checks
 * a position, and a bad one aborts.
 */
#include "platform/CodePage.h"
#include "resource/ResourceStream.h"
#include "text/MessageWindow.h"
#include "text/NullMessageHost.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

text::BoxLayout smallBox() {
    text::BoxLayout b;
    b.left = 10;
    b.top = 400;
    b.width = 200;
    b.height = 90;
    b.marginLeft = 4;
    b.marginTop = 4;
    b.marginRight = 8;
    b.marginBottom = 8;
    return b;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    platform::setAnsiCodePage((data[0] & 1) ? 932 : 936);
    text::NullMessageHost host;
    text::MessageWindow window(host);
    text::TextBoxLayouts boxes{};
    boxes[0] = smallBox();
    window.setLayouts(boxes, smallBox());
    const std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);

    if (data[0] & 2) {
        resource::ResourceStream stream;
        stream.openMemory(std::vector<uint8_t>(rest.begin(), rest.end()));
        (void)window.read(stream, data[1]);
        // The result of read is ignored, so the index has to be in range whatever it returned.
        if (window.current() < 0 || window.current() >= text::MessageBoxCount)
            std::abort();
        window.arrive("x");
        return 0;
    }
    text::TextArea& area = window.currentBox().text();
    area.addText(rest, text::Waiting::ForPlayer);
    area.clearPage();
    // The text goes twice onto the cleared page, the second time from the state the first left.
    area.addText(rest, text::Waiting::No);
    area.addText(rest, text::Waiting::Never);
    // The pen never leaves the page's top or goes left of the area.
    if (area.penX() < 0 || area.penY() < text::FirstLineY)
        std::abort();
    return 0;
}
