#include "safefile.h"

#include <cerrno>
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
#include <QSaveFile>

namespace {
constexpr qint64 sc_chunkSize = 256 * 1024;
// More links in a row than the kernel follows end the walk: nothing is written
// through them anyway.
constexpr int sc_maxLinks = 40;
} // namespace

qint64 SafeFile::s_writeLimit = -1;

bool SafeFile::write(const QString& path, const QByteArray& content, QString* errorText) {
    QSaveFile file(path);
    auto fail = [&](const QString& text) {
        file.cancelWriting();
        if (errorText)
            *errorText = text;
        return false;
    };
    // QSaveFile follows a link itself (a temporary file and a rename in the
    // target's folder), so the kernel's rule never applies to it.
    if (const QString refused = refusedLink(path); !refused.isEmpty())
        return fail(refused);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());

    qint64 written = 0;
    while (written < content.size()) {
        qint64 chunk = qMin(sc_chunkSize, content.size() - written);
        if (s_writeLimit >= 0 && written + chunk > s_writeLimit) {
            chunk = s_writeLimit - written;
            if (chunk > 0)
                file.write(content.constData() + written, chunk);
            return fail(QStringLiteral("No space left on device"));
        }
        const qint64 result = file.write(content.constData() + written, chunk);
        if (result <= 0)
            return fail(file.errorString());
        written += result;
    }
    // commit() flushes the buffered rest when it closes the file but does not
    // report a write that fails there (a full disk, a file size limit), so the
    // rest is flushed and checked here first.
    if (!file.flush() || file.error() != QFileDevice::NoError)
        return fail(QStringLiteral("Not all data could be written; the disk may be full"));
    if (!file.commit()) {
        if (errorText)
            *errorText = file.errorString();
        return false;
    }
    return true;
}

QString SafeFile::refusedLink(const QString& path) {
    QString current = QFileInfo(path).absoluteFilePath();
    for (int hops = 0; hops < sc_maxLinks && !current.isEmpty(); ++hops) {
        const QByteArray name = QFile::encodeName(current);
        struct stat link {};
        if (::lstat(name.constData(), &link) != 0 || !S_ISLNK(link.st_mode))
            return {};
        const QString folder = QFileInfo(current).absolutePath();
        struct stat owner {};
        if (::stat(QFile::encodeName(folder).constData(), &owner) != 0)
            return {};
        if ((owner.st_mode & S_IWOTH) && link.st_uid != ::geteuid() && link.st_uid != owner.st_uid)
            return QCoreApplication::translate(
                       "SafeFile", "%1 is a link that another user made in a folder open to "
                                   "everyone")
                .arg(current);
        // The next step on the way, as the write follows it.
        current = QFile::symLinkTarget(current);
    }
    return {};
}

bool SafeFile::openForReading(QFile& file, const QString& path, QString* errorText) {
    auto fail = [errorText](const QString& text) {
        if (errorText)
            *errorText = text;
        return false;
    };
    const QByteArray name = QFile::encodeName(path);
    const QString notRegular = QCoreApplication::translate("SafeFile", "not a regular file");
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
    const QString stem = path + QStringLiteral(".bad-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = stem;
    // Two files set aside within one second must not meet.
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = stem + QLatin1Char('-') + QString::number(n);
    if (!QDir().rename(path, target)) {
        qCritical() << "Could not move unusable file aside:" << path;
        return {};
    }
    qCritical() << "Unusable file kept as" << target;
    return target;
}

void SafeFile::setWriteLimitForTesting(qint64 bytes) {
    s_writeLimit = bytes;
}
