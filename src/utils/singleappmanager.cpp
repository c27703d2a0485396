#include "singleappmanager.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>

const QLatin1String SingleAppManager::sc_serverNameTemplate("%1_SINGLE-APP-SERVER");
const QLatin1String SingleAppManager::sc_pingCommand("PING!");

namespace {
constexpr int sc_connectTimeoutMs = 30000;
constexpr int sc_writeTimeoutMs = 30000;
constexpr int sc_disconnectTimeoutMs = 2000;

// The lock file lies beside the socket; a bare server name (no runtime folder)
// is a socket in the temporary folder.
QString lockFilePath(const QString& serverName) {
    const QString name = serverName + QStringLiteral(".lock");
    return QDir::isAbsolutePath(name) ? name : QDir::temp().filePath(name);
}
} // namespace

SingleAppManager* SingleAppManager::instance() {
    static SingleAppManager manager;
    return &manager;
}

bool SingleAppManager::tryRun() {
    return instance()->canRun();
}

QString SingleAppManager::serverNameFor(const QString& applicationName) {
    const QString name = QString(sc_serverNameTemplate).arg(applicationName);
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? name : QDir(runtime).filePath(name);
}

SingleAppManager::SingleAppManager(QObject* parent)
    : SingleAppManager(serverNameFor(QCoreApplication::applicationName()), parent) {}

SingleAppManager::SingleAppManager(const QString& serverName, QObject* parent)
    : QObject(parent)
    , m_lock(lockFilePath(serverName))
    , m_serverName(serverName) {
    // Only a lock whose holder has died is stale, however old it is.
    m_lock.setStaleLockTime(0);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &SingleAppManager::onNewConnection);
}

bool SingleAppManager::canRun() {
    if (!takeLock()) {
        // Another instance holds the lock: tell it, and give way.
        isAnotherRunned();
        return false;
    }
    return createServer();
}

bool SingleAppManager::takeLock() {
    if (m_lock.isLocked() || m_lock.tryLock(0))
        return true;
    if (m_lock.error() != QLockFile::LockFailedError)
        qWarning() << "Single-instance lock could not be taken:" << m_lock.fileName();
    return false;
}

bool SingleAppManager::isAnotherRunned() {
    QLocalSocket socket;
    socket.connectToServer(m_serverName, QIODevice::ReadWrite);
    if (!socket.waitForConnected(sc_connectTimeoutMs))
        return false;
    socket.write(QByteArray(sc_pingCommand.data(), sc_pingCommand.size()));
    socket.waitForBytesWritten(sc_writeTimeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(sc_disconnectTimeoutMs);
    return true;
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
    if (message.startsWith(QByteArray(sc_pingCommand.data(), sc_pingCommand.size())))
        emit anotherAppStarted();
    // One message per connection: close it once read.
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}
