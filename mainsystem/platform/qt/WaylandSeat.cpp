#include "platform/qt/WaylandSeat.h"

#include <wayland-client.h>

#include <atomic>
#include <cstring>

namespace platform {

namespace {

void onGlobal(void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
    if (std::strcmp(interface, "wl_seat") == 0)
        *static_cast<bool*>(data) = true;
}

void onGlobalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener registryListener{onGlobal, onGlobalRemove};

// Asks the compositor named by the environment, on a connection of our own, for its globals.
bool compositorOffersSeat() {
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return false;
    bool seat = false;
    if (wl_registry* registry = wl_display_get_registry(display)) {
        wl_registry_add_listener(registry, &registryListener, &seat);
        wl_display_roundtrip(display);
        wl_registry_destroy(registry);
    }
    wl_display_disconnect(display);
    return seat;
}

} // namespace

bool waylandHasSeat() {
    // Qt keeps a seat once it has seen one, so a yes is final; a no is asked again, since a
    // seat may be added later.
    static std::atomic<bool> seen{false};
    if (seen.load())
        return true;
    if (!compositorOffersSeat())
        return false;
    seen.store(true);
    return true;
}

} // namespace platform
