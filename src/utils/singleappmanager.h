#pragma once

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QObject>
#include <QString>

class QLocalSocket;

// Makes sure only one instance runs per user: a start first pings a running
// instance through a local socket; if one answers, the start must exit, and the
// running instance raises its windows. One that holds the lock but does not
// answer in time (stopped, hung, no server) is named to the user. Otherwise
// this process becomes the server.
// A lock file beside the socket decides between starts made at the same moment:
// only the process holding the system's lock on it may run and take the socket
// over. The system drops that lock when its holder ends, however it ends, so
// whatever a crash or a power cut left in the file never keeps a start out.
class SingleAppManager : public QObject {
    Q_OBJECT
public:
    static const QLatin1String sc_serverNameTemplate;
    static const QLatin1String sc_pingCommand;
    // What a running instance answers to a ping.
    static const QLatin1String sc_answer;

    static SingleAppManager* instance();
    // True when this process may run; false when another instance holds the lock
    // or no lock could be made, and this process must exit. Unless the instance
    // holding the lock answered (and raises its windows), the user is told why in
    // a window (in a widgets application) and the log.
    static bool tryRun();

    explicit SingleAppManager(QObject* parent = nullptr);
    explicit SingleAppManager(const QString& serverName, QObject* parent = nullptr);
    ~SingleAppManager() override;

    // Takes the lock, or pings the instance holding it; an instance that does
    // not answer within a few seconds counts as a lock that cannot be had.
    bool canRun();
    // Pings the instance at the server name; true once it answered before the
    // deadline. The process that took the connection, where the system says,
    // is put in holder.
    bool isAnotherRunned(const QDeadlineTimer& deadline, qint64* holder);
    bool createServer();
    void checkPing(QLocalSocket* socket);

    QString serverName() const { return m_serverName; }
    QString lockFileName() const { return m_lockPath; }
    // Why no lock could be made at the last attempt (a full or read-only folder,
    // something other than a file at the lock's path); empty when one was made or
    // another instance holds it.
    QString lockError() const { return m_lockError; }
    // Tells the user in a modal window that the application cannot start, and why.
    static void showCannotRun(const QString& reason);
    // The server name for an application: a socket in the user's runtime folder,
    // so two users never meet. Where the system gives none, a folder of the
    // user's own in the temporary folder, named by the user id, is used. Empty,
    // with the reason given, when there is no such folder either: the temporary
    // folder is missing or cannot be written, or something other than a folder
    // only the user owns and may enter stands at that name.
    static QString serverNameFor(const QString& applicationName, QString* errorText = nullptr);

signals:
    void anotherAppStarted();

private slots:
    void onNewConnection();

private:
    enum class Lock { Taken, Held, Failed };
    bool takeLock();
    Lock lockOnce();
    Lock failLock(const QString& reason);

    QLocalServer m_server;
    QString m_serverName;
    QString m_lockPath;
    QString m_lockError;
    // Why no folder of the user's own holds the lock; empty when one does.
    QString m_folderError;
    // The open lock file whose system lock this process holds; -1 when none.
    int m_lockFd = -1;
};
