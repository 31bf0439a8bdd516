// The power supply as the kernel lists it under /sys/class/power_supply.
#include "platform/Desktop.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace platform {

namespace {

// A missing or unreadable file gives an empty string, which the callers treat as an absent
// attribute.
std::string firstLine(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    return line;
}

// A whole decimal number of the file, or nothing.
std::optional<int> numberIn(const std::filesystem::path& file) {
    const std::string text = firstLine(file);
    // Nine characters at most keep std::stoi within int: 999999999 still fits.
    if (text.empty() || text.size() > 9)
        return std::nullopt;
    // A lone "-" has no digits and is refused here, before std::stoi could throw on it.
    size_t i = text[0] == '-' ? 1 : 0;
    if (i == text.size())
        return std::nullopt;
    for (size_t k = i; k < text.size(); ++k)
        if (text[k] < '0' || text[k] > '9')
            return std::nullopt;
    return std::stoi(text);
}

} // namespace

PowerState powerStateFromSysfs(const std::string& folder) {
    PowerState s;
    // One above the highest clamped capacity, so the first battery counted replaces it. With
    // batteries at 80 and 35 the result is 35.
    int lowest = 101;
    std::error_code ec;
    // With the error code a missing folder gives an empty loop instead of an exception, and the
    // default state is returned.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::filesystem::path p = entry.path();
        const std::string type = firstLine(p / "type");
        if (type == "Mains" || type == "USB") {
            if (numberIn(p / "online").value_or(0) == 1)
                s.onMains = true;
        } else if (type == "Battery") {
            // Laptop batteries only: a device's battery (a mouse) has scope "Device".
            if (firstLine(p / "scope") == "Device")
                continue;
            // A battery without a "present" file counts as present; only an explicit 0 skips it.
            if (numberIn(p / "present").value_or(1) == 0)
                continue;
            const std::optional<int> capacity = numberIn(p / "capacity");
            s.hasBattery = true;
            // An unreadable capacity counts as 100, so it cannot pull down the value of another
            // battery.
            lowest = std::min(lowest, std::clamp(capacity.value_or(100), 0, 100));
        }
    }
    if (s.hasBattery)
        s.percent = lowest;
    return s;
}

} // namespace platform
