/*
 * Maps the tag's attribute to the screen's Distortion ticker slot, either installing one of two
 * tickers or clearing the slot.
 */
#include "graphics/AsynchronousTag.h"

#include "graphics/GraphicsState.h"
#include "runtime/RuntimeState.h"
#include "script/Attributes.h"

namespace graphics {

void asynchronousTag(OCGame& game, std::string_view entryText) {
    const ScanString no = script::runtimeAttribute(entryText, "no", runtime::runtimeState(game).variables);
    Screen& screen = graphicsState(game).screen;
    if (no.empty()) {
        // Asked before the slot is cleared, which would lose the answer; without a running
        // distortion the full redraw is skipped.
        const bool running = screen.tickerSet(ticker::Distortion);
        screen.clearTicker(ticker::Distortion);
        if (running)
            screen.invalidate(screen.screenRect(), PresentNow::Yes);
        return;
    }
    if (no.view() == "1")
        screen.setTicker(ticker::Distortion, &Screen::shakeTicker, &screen);
    else if (no.view() == "0")
        screen.setTicker(ticker::Distortion, &Screen::rowTearTicker, &screen);
}

} // namespace graphics
