#pragma once
// The worker that digests one file. Created stopped; the form starts it, reads its result once
// `finished` reaches the form's thread, and frees it.

#include "core/FileDigest.h"

#include <QThread>

#include <atomic>
#include <string>

class TrunThread : public QThread {
    Q_OBJECT
public:
    TrunThread(std::string path, QObject* parent = nullptr);

    // Valid once the thread has finished.
    const FileDigestResult& result() const { return m_result; }

    // Ends the digest at the next block; the result is then Cancelled.
    void cancel() { m_cancel.store(true, std::memory_order_relaxed); }

signals:
    // 0..100, sent from the worker each time the whole percentage changes.
    void progress(int percent);

protected:
    void run() override;

private:
    const std::string m_path;
    std::atomic<bool> m_cancel{false};
    FileDigestResult m_result;
};
