#include "ReportQueue.h"

#include <utility>

namespace debugger {

void ReportQueue::push(Report report) {
    std::lock_guard guard(m_lock);
    m_reports.push_back(std::move(report));
}

std::vector<Report> ReportQueue::take() {
    std::vector<Report> out;
    out.reserve(1024);
    std::lock_guard guard(m_lock);
    out.swap(m_reports);
    return out;
}

size_t ReportQueue::size() const {
    std::lock_guard guard(m_lock);
    return m_reports.size();
}

} // namespace debugger
