/*
 * Passes reports between threads through one mutex-guarded deque.
 */
#include "ReportQueue.h"

#include <utility>

namespace debugger {

void ReportQueue::push(Report report) {
    std::lock_guard guard(m_lock);
    m_reports.push_back(std::move(report));
}

std::deque<Report> ReportQueue::take() {
    std::deque<Report> out;
    {
        std::lock_guard guard(m_lock);
        // The swap costs the same however many reports wait, keeping the lock brief.
        out.swap(m_reports);
    }
    return out;
}

size_t ReportQueue::size() const {
    std::lock_guard guard(m_lock);
    return m_reports.size();
}

} // namespace debugger
