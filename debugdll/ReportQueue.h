#pragma once
// The reports as the engine hands them over, queued for the debugger's window thread. A
// push copies the texts and takes one short lock; the window takes everything at once.
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

namespace debugger {

enum class ReportKind : uint8_t { Code, Reg, Title, Background, Bustup, Glass, Reset, GameEnded };

struct Report {
    ReportKind kind = ReportKind::Code;
    uint32_t number = 0; // the tag code, the slot, or 1 for a global variable
    std::string first;   // engine text (the game's code page)
    std::string second;
    std::string third;
};

class ReportQueue {
public:
    void push(Report report);
    // Everything queued, in order; the queue is empty afterwards.
    std::deque<Report> take();
    size_t size() const;

private:
    mutable std::mutex m_lock;
    // A deque: a push never moves what is queued (a vector's growth would, under the lock).
    std::deque<Report> m_reports;
};

} // namespace debugger
