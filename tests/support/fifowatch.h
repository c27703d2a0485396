#pragma once

#include <atomic>
#include <thread>

#include <QString>

// Makes a FIFO at a path and, while it lives, watches whether any code opens
// it to read. A reader that opens a FIFO waits for a writer, so each such
// reader is released at once (a writer opens and closes it) and counted: the
// code under test can never hang on it, and a test checks that nothing tried.
class FifoWatch {
public:
    explicit FifoWatch(const QString& path);
    ~FifoWatch();
    FifoWatch(const FifoWatch&) = delete;
    FifoWatch& operator=(const FifoWatch&) = delete;

    bool made() const { return m_made; }
    // How many times a reader had the FIFO open.
    int readers() const { return m_readers; }

private:
    void watch();

    const QString m_path;
    bool m_made = false;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_readers{0};
    std::thread m_thread;
};
