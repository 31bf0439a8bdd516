/*
 * Digests one file off the form's thread, handing digestFile the cancel flag and a progress
 * callback and keeping its result in m_result.
 */
#include "ui/TrunThread.h"

TrunThread::TrunThread(std::string path, QObject* parent)
    : QThread(parent), m_path(std::move(path)) {}

void TrunThread::run() {
    // -1 equals no percentage, so the first one is emitted even if 0.
    int shown = -1;
    FileDigestOptions options;
    options.cancel = &m_cancel;
    options.progress = [&](std::uint64_t done, std::uint64_t total) {
        if (total == 0) {
            return;
        }
        const int percent = static_cast<int>(std::min<std::uint64_t>(done * 100 / total, 100));
        if (percent != shown) {
            shown = percent;
            emit progress(percent);
        }
    };
    m_result = digestFile(m_path, options);
}
