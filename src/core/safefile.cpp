#include "safefile.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include "writetarget.h"

namespace {
constexpr qint64 sc_chunkSize = 256 * 1024;
// Names tried for the temporary file before the write gives up.
constexpr int sc_temporaryNames = 100;
// The longest ending of a temporary file's name: a dot and a random 64-bit
// number in base 36.
constexpr int sc_temporaryEndLength = 1 + 13;

QString systemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

QString notRegularFile() {
    return QCoreApplication::translate("SafeFile", "not a regular file");
}

// A file written beside the target, under a name of its own, that replaces the
// target in one step; removed when it does not.
class TemporaryFile {
public:
    TemporaryFile(const WriteTarget& target, mode_t mode)
        : m_folder(target.folder()) {
        // The file's own name is shortened where needed, so that every name the
        // system takes leaves room for the temporary one's ending.
        const QByteArray stem = target.name().left(NAME_MAX - sc_temporaryEndLength);
        for (int i = 0; i < sc_temporaryNames && m_fd < 0; ++i) {
            m_name = stem + '.' + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
            m_fd = ::openat(m_folder, m_name.constData(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
            if (m_fd < 0 && errno != EEXIST)
                break;
        }
        m_error = errno;
    }
    ~TemporaryFile() {
        if (m_fd >= 0)
            ::close(m_fd);
        if (m_fd >= 0 || m_closed)
            ::unlinkat(m_folder, m_name.constData(), 0);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // The reason the file could not be made, or 0.
    int error() const { return m_fd < 0 && !m_closed ? m_error : 0; }

    // Writes all of the bytes, or gives the system's reason.
    int write(const char* data, qint64 size) {
        while (size > 0) {
            const ssize_t written = ::write(m_fd, data, size_t(size));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return written < 0 ? errno : ENOSPC;
            data += written;
            size -= written;
        }
        return 0;
    }

    // Gives the file the mode of the file it replaces (none: keeps the mode it
    // was made with), and its owner and group when asked, and brings everything
    // written to the disk, then closes it; false when any of it fails. An owner
    // or group the user may not give is left as it is.
    bool finish(const struct stat* replaced, bool keepOwner) {
        if (replaced && keepOwner && ::fchown(m_fd, replaced->st_uid, replaced->st_gid) != 0)
            ::fchown(m_fd, uid_t(-1), replaced->st_gid);
        const bool done =
            (!replaced || ::fchmod(m_fd, replaced->st_mode & 0777) == 0) && ::fsync(m_fd) == 0;
        const bool closed = ::close(m_fd) == 0;
        m_fd = -1;
        m_closed = true;
        return done && closed;
    }

    // Puts the file in the place of the name in the folder, whatever stands there
    // now: a link there is replaced, never followed.
    int replace(const QByteArray& name) {
        if (::renameat(m_folder, m_name.constData(), m_folder, name.constData()) != 0)
            return errno;
        m_closed = false;
        return 0;
    }

private:
    int m_folder;
    QByteArray m_name;
    int m_fd = -1;
    int m_error = 0;
    bool m_closed = false;
};
} // namespace

qint64 SafeFile::s_writeLimit = -1;

bool SafeFile::write(const QString& path, const QByteArray& content, QString* errorText) {
    auto fail = [errorText](const QString& text) {
        if (errorText)
            *errorText = text;
        return false;
    };
    // Every link on the way is checked once, and the file is written in the
    // folder that check reached, so that nothing renamed afterwards can lead
    // the write elsewhere.
    const WriteTarget target(path);
    if (!target.reached())
        return fail(target.error());
    // A file replaced keeps its mode; until it is written, no one else may read
    // the new one.
    struct stat existing {};
    const bool replaces = ::fstatat(target.folder(), target.name().constData(), &existing,
                                    AT_SYMLINK_NOFOLLOW) == 0 &&
                          !S_ISLNK(existing.st_mode);
    // Only a file is replaced: a named pipe or a device would be replaced by a
    // plain file instead of being written to.
    if (replaces && S_ISDIR(existing.st_mode))
        return fail(systemError(EISDIR));
    if (replaces && !S_ISREG(existing.st_mode))
        return fail(notRegularFile());
    if (replaces && ::faccessat(target.folder(), target.name().constData(), W_OK, AT_EACCESS) != 0)
        return fail(systemError(errno));
    TemporaryFile file(target, replaces ? 0600 : 0666);
    if (const int error = file.error())
        return fail(systemError(error));

    qint64 written = 0;
    while (written < content.size()) {
        qint64 chunk = qMin(sc_chunkSize, content.size() - written);
        if (s_writeLimit >= 0 && written + chunk > s_writeLimit) {
            chunk = s_writeLimit - written;
            if (chunk > 0)
                file.write(content.constData() + written, chunk);
            return fail(QStringLiteral("No space left on device"));
        }
        if (const int error = file.write(content.constData() + written, chunk))
            return fail(systemError(error));
        written += chunk;
    }
    // The file keeps its owner and group, unless it stands in a folder others
    // may write: another user could have made it there only to be given what the
    // user writes.
    struct stat folder {};
    const bool keepOwner =
        ::fstat(target.folder(), &folder) == 0 && (folder.st_mode & (S_IWGRP | S_IWOTH)) == 0;
    if (!file.finish(replaces ? &existing : nullptr, keepOwner))
        return fail(QStringLiteral("Not all data could be written; the disk may be full"));
    if (const int error = file.replace(target.name()))
        return fail(systemError(error));
    return true;
}

QString SafeFile::refusedLink(const QString& path) {
    const WriteTarget target(path);
    return target.linkRefused() ? target.error() : QString();
}

QString SafeFile::writtenPath(const QString& path) {
    return WriteTarget(path).filePath();
}

bool SafeFile::openForReading(QFile& file, const QString& path, QString* errorText) {
    auto fail = [errorText](const QString& text) {
        if (errorText)
            *errorText = text;
        return false;
    };
    const QByteArray name = QFile::encodeName(path);
    const QString notRegular = notRegularFile();
    struct stat status {};
    if (::stat(name.constData(), &status) == 0 && !S_ISREG(status.st_mode))
        return fail(notRegular);
    // Opened without waiting and checked again on the open descriptor, so that
    // a file replaced between the check and the open cannot slip through.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return fail(notRegular);
    }
    // Reads of a regular file go on in the usual blocking mode.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    file.setFileName(path);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fail(file.errorString());
    }
    return true;
}

bool SafeFile::copy(const QString& from, const QString& to, QString* errorText) {
    QFile source;
    if (!openForReading(source, from, errorText))
        return false;
    return write(to, source.readAll(), errorText);
}

QString SafeFile::moveAside(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return {};
    const QString target = asideName(path);
    if (!QDir().rename(path, target)) {
        qCritical() << "Could not move unusable file aside:" << path;
        return {};
    }
    qCritical() << "Unusable file kept as" << target;
    return target;
}

QString SafeFile::asideName(const QString& path) {
    const QString stem = path + QStringLiteral(".bad-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = stem;
    // Two files set aside within one second must not meet.
    for (int n = 2; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n)
        name = stem + QLatin1Char('-') + QString::number(n);
    return name;
}

void SafeFile::setWriteLimitForTesting(qint64 bytes) {
    s_writeLimit = bytes;
}
