#pragma once

#include <atomic>

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QString>
#include <QtGlobal>

// The process-wide logger. It receives every Qt message (it installs itself as
// Qt's message handler when first built), filters by level, formats with Qt's
// message pattern and writes each record to the current log file and to
// standard error, flushed at once so the log is complete when the process dies.
class MLog {
public:
    // Which message types pass: 0 none, 1 fatal, 2 + critical, 3 + warning,
    // 4 + info, 5 + debug.
    enum LogLevel { LevelOff = 0, LevelFatal, LevelCritical, LevelWarning, LevelInfo, LevelDebug };

    // 0: fixed names (current, previous, numbered older files);
    // 1: one file per start named with the start time.
    enum RotationType { FixedNames = 0, TimeStamped = 1 };

    static MLog* instance();

    MLog(const MLog&) = delete;
    MLog& operator=(const MLog&) = delete;

    void setLogLevel(LogLevel level);
    LogLevel logLevel() const;
    void setLogRotation(RotationType rotation, int maxLogs);

    // Prepares the log folder, rotates old files and opens this start's file.
    // Returns false (after a critical message on the console) when the folder
    // cannot be made or the file cannot be opened; file logging stays off then.
    bool enableLogToFile(const QString& appName, const QString& path);
    void disableLogToFile();
    void enableLogToConsole();
    void disableLogToConsole();

    QString previousLogPath() const;
    QString currentLogPath() const;

    bool isMessageAllowed(QtMsgType type) const;
    void write(const QString& text);
    // Writes text without a newline: to the file when file logging is on, and to
    // standard error when the level admits the type.
    void writeRaw(QtMsgType type, const QString& text);

    // File descriptor of the open log file, or -1. The crash report writes to it
    // directly from a signal handler, where the ordinary path cannot be used.
    int fileDescriptor() const;

    static void messageHandler(QtMsgType type, const QMessageLogContext& context,
                               const QString& message);

    QString findPreviousLogPath(const QString& path, const QString& appName) const;
    void rotateLogFiles(const QString& appName);
    void removeLastLog(const QString& appName, const QDir& dir);

private:
    MLog();
    ~MLog();

    QStringList listLogFiles(const QDir& dir, const QString& appName) const;
    QString timeStampPattern(const QString& appName) const;
    void writeToFile(const QByteArray& bytes);

    // The switches and the level are read by every logging thread without the
    // write lock.
    std::atomic<bool> m_logToFile{false};
    std::atomic<bool> m_logToConsole{true};
    QFile m_file;
    QString m_previousLogPath;
    QString m_currentLogPath;
    QString m_logDir;
    mutable QMutex m_writeLock;
    std::atomic<LogLevel> m_logLevel{LevelDebug};
    RotationType m_rotation = FixedNames;
    int m_maxLogs = 2;
    const QString m_dateFormat = QStringLiteral("yyyy-MM-dd_HH-mm-ss");
    const QString m_extension = QStringLiteral(".log");
    std::atomic<int> m_fd{-1};
};

MLog* logger();
