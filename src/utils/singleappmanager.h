#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

class QLocalSocket;

// Makes sure only one instance runs per user: a start first pings a running
// instance through a local socket; if one answers, the start must exit, and the
// running instance raises its windows. Otherwise this process becomes the server.
// A lock file beside the socket decides between starts made at the same moment:
// only its holder may take the socket over, and a lock left by a process that
// died is taken over by the next start.
class SingleAppManager : public QObject {
    Q_OBJECT
public:
    static const QLatin1String sc_serverNameTemplate;
    static const QLatin1String sc_pingCommand;

    static SingleAppManager* instance();
    // True when this process may run; false when another instance answered (or
    // the server could not be opened) and this process must exit.
    static bool tryRun();

    explicit SingleAppManager(QObject* parent = nullptr);
    explicit SingleAppManager(const QString& serverName, QObject* parent = nullptr);

    bool canRun();
    bool isAnotherRunned();
    bool createServer();
    void checkPing(QLocalSocket* socket);

    QString serverName() const { return m_serverName; }
    // The server name for an application: a socket in the user's runtime folder,
    // so two users never meet.
    static QString serverNameFor(const QString& applicationName);

signals:
    void anotherAppStarted();

private slots:
    void onNewConnection();

private:
    bool takeLock();

    // Released only after the server is closed (members end in reverse order).
    QLockFile m_lock;
    QLocalServer m_server;
    QString m_serverName;
};
