#include "fifowatch.h"

#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

namespace {
constexpr auto sc_pollPeriod = std::chrono::milliseconds(20);
} // namespace

FifoWatch::FifoWatch(const QString& path)
    : m_path(path) {
    m_made = ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    if (m_made)
        m_thread = std::thread([this] { watch(); });
}

FifoWatch::~FifoWatch() {
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

void FifoWatch::watch() {
    // Opening to write without waiting succeeds only while a reader has the
    // FIFO open or waits in its open; the writer's open releases that reader.
    const QByteArray path = QFile::encodeName(m_path);
    while (!m_stop) {
        // Only the FIFO counts: a regular file may stand at the path once the
        // FIFO was set aside.
        struct stat status {};
        const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            if (::fstat(fd, &status) == 0 && S_ISFIFO(status.st_mode))
                ++m_readers;
            ::close(fd);
        }
        std::this_thread::sleep_for(sc_pollPeriod);
    }
}
