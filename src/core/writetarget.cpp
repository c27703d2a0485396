#include "writetarget.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace {
// More links on one way than the kernel follows end the walk: nothing would be
// written through them anyway.
constexpr int sc_maxLinks = 40;
constexpr int sc_openFlags = O_PATH | O_NOFOLLOW | O_CLOEXEC;
constexpr int sc_folderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

// The user's own and root's files are trusted wherever they stand.
bool trusted(uid_t owner) {
    return owner == ::geteuid() || owner == 0;
}

// Whether a user other than the user and root may add or rename names in a
// folder: one open to a group or to everyone, or one another user owns.
bool othersMayWrite(const struct stat& folder) {
    return (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0 || !trusted(folder.st_uid);
}

QString joined(const QString& folder, const QString& name) {
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// What the link open at the descriptor (the link itself, not what it leads to)
// points at; empty when it cannot be read.
QString linkTarget(int link) {
    QByteArray buffer(PATH_MAX, Qt::Uninitialized);
    const ssize_t size = ::readlinkat(link, "", buffer.data(), size_t(buffer.size()));
    if (size <= 0 || size >= buffer.size())
        return {};
    return QFile::decodeName(buffer.left(size));
}
} // namespace

WriteTarget::WriteTarget(const QString& path) {
    if (path.isEmpty()) {
        fail(ENOENT);
        return;
    }
    // The names are taken as they stand, not cleaned first: ".." after a link
    // leads to the parent of the folder the link leads to, as for the system.
    QStringList pending = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // A path that ends with a slash names a folder, never a file to write.
    if (path.endsWith(QLatin1Char('/')))
        pending.append(QStringLiteral("."));
    const QString root = QStringLiteral("/");
    // A relative path starts in the current folder itself, not in one named
    // after it, which may be gone or elsewhere by now.
    if (QDir::isAbsolutePath(path))
        enter(::open("/", sc_folderFlags), root);
    else
        enter(::open(".", sc_folderFlags), QDir::currentPath());
    int links = 0;
    while (reached() && !pending.isEmpty()) {
        const QString part = pending.takeFirst();
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            enter(::openat(m_folder, "..", sc_folderFlags), QFileInfo(m_folderPath).path());
            continue;
        }
        const QString shown = joined(m_folderPath, part);
        const QByteArray name = QFile::encodeName(part);
        const bool last = pending.isEmpty();
        // The name itself is opened, whatever it is, and everything that follows
        // is decided on what was opened, never on the name again.
        const int entry = ::openat(m_folder, name.constData(), sc_openFlags);
        if (entry < 0) {
            if (last && errno == ENOENT)
                m_name = name;
            else
                fail(errno);
            return;
        }
        struct stat status {};
        if (::fstat(entry, &status) != 0) {
            const int error = errno;
            ::close(entry);
            fail(error);
            return;
        }
        if (S_ISLNK(status.st_mode)) {
            const QString target = linkTarget(entry);
            ::close(entry);
            if (const QString refused = refusal(status.st_uid, shown); !refused.isEmpty()) {
                close();
                m_error = refused;
                m_linkRefused = true;
                return;
            }
            if (++links > sc_maxLinks || target.isEmpty()) {
                fail(target.isEmpty() ? ENOENT : ELOOP);
                return;
            }
            if (target.startsWith(QLatin1Char('/')))
                enter(::open("/", sc_folderFlags), root);
            pending = target.split(QLatin1Char('/'), Qt::SkipEmptyParts) + pending;
            continue;
        }
        if (last) {
            ::close(entry);
            m_name = name;
            return;
        }
        if (!S_ISDIR(status.st_mode)) {
            ::close(entry);
            fail(ENOTDIR);
            return;
        }
        enter(entry, shown);
    }
    // The path ends on a folder ("/", "..").
    if (reached())
        fail(EISDIR);
}

WriteTarget::~WriteTarget() {
    close();
}

QString WriteTarget::filePath() const {
    return reached() ? joined(m_folderPath, QFile::decodeName(m_name)) : QString();
}

void WriteTarget::enter(int folder, const QString& path) {
    const int error = errno;
    close();
    if (folder < 0) {
        fail(error);
        return;
    }
    m_folder = folder;
    m_folderPath = path;
}

void WriteTarget::close() {
    if (m_folder >= 0)
        ::close(m_folder);
    m_folder = -1;
}

void WriteTarget::fail(int error) {
    close();
    m_error = QString::fromLocal8Bit(std::strerror(error));
}

QString WriteTarget::refusal(uid_t owner, const QString& shown) const {
    if (trusted(owner))
        return {};
    struct stat folder {};
    const bool known = ::fstat(m_folder, &folder) == 0;
    if (known && !othersMayWrite(folder))
        return {};
    if (!known || (folder.st_mode & S_IWOTH))
        return QCoreApplication::translate("SafeFile", "%1 is a link that another user made in "
                                                       "a folder open to everyone")
            .arg(shown);
    return QCoreApplication::translate("SafeFile", "%1 is a link that another user made in a "
                                                   "folder other users may write")
        .arg(shown);
}
