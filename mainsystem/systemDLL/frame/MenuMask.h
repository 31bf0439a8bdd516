#pragma once
// The menu mask of the game: a 32-bit word whose set bits make popup-menu commands and
// accelerators unavailable (menumask:: in OCGame.h). Read and written from the window and
// script threads like a std::atomic<uint32_t>; every write that changes the word reports
// it as
//   report::emit("mask", {"000000a2"})   eight lower-case hexadecimal digits
// so that a trace shows each change once, whoever made it.
#include <atomic>
#include <cstdint>

class MenuMask {
public:
    MenuMask() = default;
    MenuMask(const MenuMask&) = delete;
    MenuMask& operator=(const MenuMask&) = delete;

    operator uint32_t() const { return m_value.load(); }
    uint32_t load() const { return m_value.load(); }

    MenuMask& operator=(uint32_t value) {
        changed(m_value.exchange(value), value);
        return *this;
    }
    MenuMask& operator|=(uint32_t bits) {
        (void)fetch_or(bits);
        return *this;
    }
    MenuMask& operator&=(uint32_t bits) {
        (void)fetch_and(bits);
        return *this;
    }
    // Answer the word before the change.
    uint32_t fetch_or(uint32_t bits) {
        const uint32_t before = m_value.fetch_or(bits);
        changed(before, before | bits);
        return before;
    }
    uint32_t fetch_and(uint32_t bits) {
        const uint32_t before = m_value.fetch_and(bits);
        changed(before, before & bits);
        return before;
    }

private:
    static void changed(uint32_t before, uint32_t after);

    std::atomic<uint32_t> m_value{0};
};
