#include "singleappmanager.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QMessageBox>
#include <QStandardPaths>
#include <QThread>

const QLatin1String SingleAppManager::sc_serverNameTemplate("%1_SINGLE-APP-SERVER");
const QLatin1String SingleAppManager::sc_pingCommand("PING!");
const QLatin1String SingleAppManager::sc_answer("RAISED!");

namespace {
// A lock file removed or replaced by another start while it was being locked is
// opened again; a few times are enough for any number of starts, since nothing
// removes a lock file that is in use.
constexpr int sc_lockAttempts = 5;

// A start that finds the lock held asks the holder this long to answer: an
// instance that has just taken the lock opens its server a moment later, and
// answers once its window is loaded and its event loop runs.
constexpr int sc_answerWaitMs = 10000;
constexpr int sc_answerRetryMs = 100;

QByteArray bytes(QLatin1String text) {
    return QByteArray(text.data(), text.size());
}

// The process at the other end of a connected local socket; 0 when the system
// does not say.
qint64 peerProcess(qintptr descriptor) {
#if defined(SO_PEERCRED)
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    if (::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0)
        return credentials.pid;
#elif defined(LOCAL_PEERPID)
    pid_t process = 0;
    socklen_t size = sizeof(process);
    if (::getsockopt(int(descriptor), SOL_LOCAL, LOCAL_PEERPID, &process, &size) == 0)
        return process;
#else
    Q_UNUSED(descriptor)
#endif
    return 0;
}

int remainingMs(const QDeadlineTimer& deadline) {
    return int(qMax<qint64>(0, deadline.remainingTime()));
}

// The lock file lies beside the socket; a bare server name is a socket in the
// temporary folder.
QString lockFilePath(const QString& serverName) {
    const QString name = serverName + QStringLiteral(".lock");
    return QDir::isAbsolutePath(name) ? name : QDir::temp().filePath(name);
}

// The temporary folder as the environment names it. Unlike QDir::tempPath(),
// a folder that does not exist stays named, never taken for the current folder.
QString temporaryFolder() {
    const QString named = qEnvironmentVariable("TMPDIR");
    return QDir::cleanPath(named.isEmpty() ? QStringLiteral("/tmp") : QDir(named).absolutePath());
}

QString systemErrorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Whether the folder at the path is the user's alone: a folder, no link, owned
// by the user and open to nobody else. One the user has just made is made so.
bool isOwnFolder(const QByteArray& path, bool made) {
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status {};
    bool own = ::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::geteuid();
    // One just made lacks what the user's file mode mask took away.
    if (own && made && (status.st_mode & 07777) != S_IRWXU)
        own = ::fchmod(fd, S_IRWXU) == 0 && ::fstat(fd, &status) == 0;
    ::close(fd);
    return own && (status.st_mode & 07777) == S_IRWXU;
}

// Whether a folder or a link on the way to the path, as it is named or as its
// links lead, belongs to another user than this one or the system's: that user
// could lead the path to another folder between two starts.
bool anotherUserOnTheWay(const QString& path) {
    for (const QString& way : {path, QFileInfo(path).canonicalFilePath()}) {
        QString step;
        for (const QString& name : way.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            step += QLatin1Char('/') + name;
            struct stat status {};
            if (::lstat(QFile::encodeName(step).constData(), &status) == 0 && status.st_uid != 0 &&
                status.st_uid != ::geteuid())
                return true;
        }
    }
    return false;
}

// A folder of the user's own in the temporary folder, named by the user id, for
// where the system gives no runtime folder; empty (with the reason given) when
// none can be had. The name is the same for every start of the user, so that
// they meet. Whatever else stands at that name is never used, and no other name
// is tried in its place: another user could take any name there, and choose
// where the lock lives by freeing one.
QString ownTemporaryFolder(const QString& applicationName, QString* errorText) {
    const QString temporary = temporaryFolder();
    const auto refuse = [errorText](const QString& reason) {
        *errorText = reason;
        return QString();
    };
    struct stat status {};
    const int missing = ::stat(QFile::encodeName(temporary).constData(), &status) != 0 ? errno
                        : S_ISDIR(status.st_mode)                                      ? 0
                                                                                       : ENOTDIR;
    if (missing)
        return refuse(QCoreApplication::translate("SingleAppManager",
                                                  "the temporary folder %1 cannot be used (%2)")
                          .arg(temporary, systemErrorText(missing)));
    // Another user who may move what the temporary folder holds (its owner, or
    // anyone where it is open to others without the sticky bit, unlike /tmp),
    // or who owns a link or a folder on its way, could move the user's folder
    // away from a running instance.
    const bool othersMayMove =
        (status.st_uid != 0 && status.st_uid != ::geteuid()) || anotherUserOnTheWay(temporary) ||
        ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (status.st_mode & S_ISVTX) == 0);
    if (othersMayMove)
        return refuse(
            QCoreApplication::translate("SingleAppManager",
                                        "other users may move what the temporary folder %1 holds")
                .arg(temporary));
    const QString path =
        QDir(temporary).filePath(QStringLiteral("%1-%2").arg(applicationName).arg(::geteuid()));
    const QByteArray name = QFile::encodeName(path);
    const bool made = ::mkdir(name.constData(), S_IRWXU) == 0;
    const int error = made ? 0 : errno;
    if (!made && error != EEXIST)
        return refuse(
            QCoreApplication::translate("SingleAppManager",
                                        "no folder of the user's own could be made in %1 (%2)")
                .arg(temporary, systemErrorText(error)));
    if (!isOwnFolder(name, made))
        return refuse(QCoreApplication::translate(
                          "SingleAppManager",
                          "%1 is not a folder that only this user owns and may enter; have it "
                          "removed and start again")
                          .arg(path));
    return path;
}

// The user's runtime folder as the session names it, where Qt finds it the
// user's alone; empty where the session names none. Qt's stand-in for a missing
// one (runtime-<user> in the temporary folder) is not used: another user who
// takes that name, or points it elsewhere, and frees it again between two starts
// would move the lock, and two instances would run. Nor is a named folder that
// Qt refuses passed over, for the same reason: the start is refused, saying why.
// A relative name is refused as well: Qt checks it in the current folder, but
// the socket and the lock would be made in the temporary folder, where another
// user may have made a folder of that name.
QString sessionRuntimeFolder(QString* errorText) {
#ifdef Q_OS_DARWIN
    Q_UNUSED(errorText)
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
#else
    const QString named = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (named.isEmpty())
        return {};
    const QString given = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (QDir::isAbsolutePath(named) && QDir::cleanPath(given) == QDir::cleanPath(named))
        return given;
    *errorText = QCoreApplication::translate("SingleAppManager",
                                             "the runtime folder %1 that the session names is not "
                                             "a folder that only this user owns and may enter")
                     .arg(named);
    return {};
#endif
}
} // namespace

SingleAppManager* SingleAppManager::instance() {
    static SingleAppManager manager;
    return &manager;
}

bool SingleAppManager::tryRun() {
    SingleAppManager* manager = instance();
    if (manager->canRun())
        return true;
    if (!manager->lockError().isEmpty() &&
        qobject_cast<QApplication*>(QCoreApplication::instance()))
        showCannotRun(manager->lockError());
    return false;
}

void SingleAppManager::showCannotRun(const QString& reason) {
    QMessageBox box(QMessageBox::Critical, tr("Cannot start"), reason, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

QString SingleAppManager::serverNameFor(const QString& applicationName, QString* errorText) {
    const QString name = QString(sc_serverNameTemplate).arg(applicationName);
    QString error;
    QString runtime = sessionRuntimeFolder(&error);
    if (runtime.isEmpty() && error.isEmpty())
        runtime = ownTemporaryFolder(applicationName, &error);
    if (errorText)
        *errorText = error;
    return runtime.isEmpty() ? QString() : QDir(runtime).filePath(name);
}

SingleAppManager::SingleAppManager(QObject* parent)
    : SingleAppManager(QString(), parent) {
    m_serverName = serverNameFor(QCoreApplication::applicationName(), &m_folderError);
    m_lockPath = lockFilePath(m_serverName);
}

SingleAppManager::SingleAppManager(const QString& serverName, QObject* parent)
    : QObject(parent)
    , m_serverName(serverName)
    , m_lockPath(lockFilePath(serverName)) {
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &SingleAppManager::onNewConnection);
}

SingleAppManager::~SingleAppManager() {
    // The socket goes before the lock, so that the next holder finds it free.
    m_server.close();
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

bool SingleAppManager::canRun() {
    const QDeadlineTimer answerDeadline(sc_answerWaitMs);
    // The process of the instance that took the connection, once one did.
    qint64 holder = 0;
    while (!takeLock()) {
        if (!m_lockError.isEmpty())
            return false;
        // Another instance holds the lock: tell it, and give way once it answers.
        if (isAnotherRunned(answerDeadline, &holder))
            return false;
        // It does not answer (yet): once it has ended, the lock is free.
        if (answerDeadline.hasExpired()) {
            failLock(holder ? tr("another instance (process %1) holds its lock file %2 but does "
                                 "not answer; end it and start again")
                                  .arg(holder)
                                  .arg(m_lockPath)
                            : tr("another instance holds its lock file %1 but does not answer; "
                                 "end it and start again")
                                  .arg(m_lockPath));
            qCritical().noquote() << "Single-instance lock held:" << m_lockError;
            return false;
        }
        QThread::msleep(qMin(sc_answerRetryMs, remainingMs(answerDeadline)));
    }
    // With the lock held no other instance runs; one that cannot be raised
    // through the socket is better than none starting at all.
    if (!createServer())
        qWarning() << "This instance runs without its single-instance server:" << m_serverName;
    return true;
}

bool SingleAppManager::takeLock() {
    if (m_lockFd >= 0)
        return true;
    m_lockError.clear();
    if (!m_folderError.isEmpty()) {
        failLock(m_folderError);
        qCritical().noquote() << "Single-instance lock could not be made:" << m_lockError;
        return false;
    }
    for (int attempt = 0; attempt < sc_lockAttempts; ++attempt) {
        switch (lockOnce()) {
        case Lock::Taken:
            return true;
        case Lock::Held:
            return false;
        case Lock::Failed:
            if (!m_lockError.isEmpty()) {
                qCritical().noquote() << "Single-instance lock could not be made:" << m_lockError;
                return false;
            }
            break;
        }
    }
    failLock(tr("the lock file %1 kept being replaced while it was locked").arg(m_lockPath));
    qCritical().noquote() << "Single-instance lock could not be made:" << m_lockError;
    return false;
}

SingleAppManager::Lock SingleAppManager::failLock(const QString& reason) {
    m_lockError = tr("%1 cannot start: %2.").arg(QCoreApplication::applicationName(), reason);
    return Lock::Failed;
}

// One attempt to lock the file at the lock's path. Its content is never read:
// the system's lock alone says whether a running instance holds it. Failed with
// no error set means "try again".
SingleAppManager::Lock SingleAppManager::lockOnce() {
    const QByteArray path = QFile::encodeName(m_lockPath);
    const auto notAFile = [this] {
        return failLock(
            tr("something other than a file stands at the path of its lock file %1; remove it "
               "and start again")
                .arg(m_lockPath));
    };
    const auto systemError = [this](int error) {
        return failLock(tr("its lock file %1 cannot be made (%2)")
                            .arg(m_lockPath, QString::fromLocal8Bit(std::strerror(error))));
    };
    struct stat before {};
    if (::lstat(path.constData(), &before) == 0 && !S_ISREG(before.st_mode))
        return notAFile();
    // Never waits: a FIFO put at the path meanwhile is opened without a writer,
    // then refused; a link is not followed.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
    if (fd < 0) {
        const int error = errno;
        if (error == ELOOP || error == EISDIR || error == ENXIO)
            return notAFile();
        // A lock file of this user that cannot be opened is made usable again.
        if (error == EACCES && ::lstat(path.constData(), &before) == 0 && S_ISREG(before.st_mode) &&
            before.st_uid == ::geteuid() && ::chmod(path.constData(), S_IRUSR | S_IWUSR) == 0)
            return Lock::Failed;
        return systemError(error);
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        return notAFile();
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        return error == EWOULDBLOCK ? Lock::Held : systemError(error);
    }
    // The lock counts only while the file locked is still the one at the path.
    struct stat now {};
    if (::lstat(path.constData(), &now) != 0 || now.st_dev != opened.st_dev ||
        now.st_ino != opened.st_ino) {
        ::close(fd);
        return Lock::Failed;
    }
    m_lockFd = fd;
    return Lock::Taken;
}

bool SingleAppManager::isAnotherRunned(const QDeadlineTimer& deadline, qint64* holder) {
    QLocalSocket socket;
    socket.connectToServer(m_serverName, QIODevice::ReadWrite);
    if (!socket.waitForConnected(remainingMs(deadline)))
        return false;
    // The system takes a connection for a stopped or hung instance too: only
    // the instance's own answer counts.
    *holder = peerProcess(socket.socketDescriptor());
    const QByteArray answer = bytes(sc_answer);
    QByteArray received;
    socket.write(bytes(sc_pingCommand));
    while (received.size() < answer.size() && socket.waitForReadyRead(remainingMs(deadline)))
        received += socket.readAll();
    socket.abort();
    return received.startsWith(answer);
}

bool SingleAppManager::createServer() {
    if (!takeLock())
        return false;
    if (m_server.listen(m_serverName))
        return true;
    if (m_server.serverError() == QAbstractSocket::AddressInUseError) {
        // With the lock held, this is an entry left behind by an instance that
        // ended without closing it.
        QLocalServer::removeServer(m_serverName);
        return m_server.listen(m_serverName);
    }
    qWarning() << "Single-instance server could not be opened:" << m_server.errorString();
    return false;
}

void SingleAppManager::onNewConnection() {
    while (m_server.hasPendingConnections()) {
        QLocalSocket* socket = m_server.nextPendingConnection();
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { checkPing(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void SingleAppManager::checkPing(QLocalSocket* socket) {
    if (!socket) {
        qWarning() << "Cannot check ping for a null socket instance!";
        return;
    }
    const QByteArray message = socket->readAll();
    socket->disconnect(this);
    if (message.startsWith(bytes(sc_pingCommand))) {
        // The answer tells the start that this instance is alive.
        socket->write(bytes(sc_answer));
        socket->flush();
        emit anotherAppStarted();
    }
    // One message per connection: close it once read (what was written stays
    // readable for the start).
    socket->abort();
    socket->deleteLater();
}
