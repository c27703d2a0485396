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
    , m_serverName(serverName) {
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &SingleAppManager::onNewConnection);
}

bool SingleAppManager::canRun() {
    return !isAnotherRunned() && createServer();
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
    if (m_server.listen(m_serverName))
        return true;
    if (m_server.serverError() == QAbstractSocket::AddressInUseError) {
        // An entry left behind by an instance that ended without closing it.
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
