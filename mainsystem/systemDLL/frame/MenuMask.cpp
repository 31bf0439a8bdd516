/*
 * Turns a write that really changed the mask word into one report line.
 */
#include "frame/MenuMask.h"

#include "base/Report.h"

#include <cstdio>

void MenuMask::changed(uint32_t before, uint32_t after) {
    if (before == after || !report::active())
        return;
    char hex[12];
    std::snprintf(hex, sizeof hex, "%08x", after);
    report::emit("mask", {std::string_view(hex)});
}
