#pragma once

#include <memory>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Runs the built application (or another test helper executable) as a child
// process for black-box tests, with HOME in a temporary folder of its own
// (shared by every process of one runner, as for one user) and the offscreen
// platform.
class AppRunner {
public:
    AppRunner();
    ~AppRunner();

    static QString applicationPath();

    QString home() const { return m_home.path(); }
    QString documents() const { return m_home.path() + QStringLiteral("/Documents"); }
    QString dataFolder() const { return documents() + QStringLiteral("/QuorvinData"); }
    QProcessEnvironment environment() const { return m_environment; }
    void setEnvironmentValue(const QString& name, const QString& value);
    // Sends the console output of later starts to the null device instead of a
    // pipe that nobody reads while the test waits (a full pipe blocks the child).
    void setDiscardOutput(bool discard) { m_discardOutput = discard; }

    // Starts the program (the application by default); the runner owns the process.
    QProcess* start(const QStringList& arguments = {}, const QString& program = {});
    // Waits until a log file in the documents folder holds text.
    bool waitForLog(const QString& text, int timeoutMs = 15000) const;
    // Text of every log file in the documents folder, oldest first.
    QString logText() const;
    QStringList logFiles() const;

private:
    QTemporaryDir m_home;
    QProcessEnvironment m_environment;
    std::vector<std::unique_ptr<QProcess>> m_processes;
    bool m_discardOutput = false;
};
