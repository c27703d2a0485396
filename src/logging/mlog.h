#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QString>
#include <QtGlobal>

#include "logging/logfloodguard.h"

// The process-wide logger. It receives every Qt message (it installs itself as
// Qt's message handler when first built), filters by level, formats with Qt's
// message pattern and writes each record to the current log file and to
// standard error, flushed at once so the log is complete when the process dies.
// A fault that repeats from outside never floods the log: more than ten lines of one
// kind within a second are folded into one line that says how many were left out
// (LogFloodGuard), and a log file stops growing at 64 MiB with a last line saying so.
// That line is written once the second has passed, by a thread of the logger's own when
// nothing else is logged, and at the latest when the logger ends with the process.
class MLog {
public:
    static constexpr qint64 sc_maxFileSize = 64 * 1024 * 1024;
    // Milliseconds of a monotonic clock.
    using Clock = std::function<qint64()>;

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
    // cannot be made or the file cannot be opened; file logging stays off then. A path
    // that is not a regular file (a FIFO, a device) is never opened, so that nothing
    // there can block the start: the log stays on the console, with a line saying why.
    bool enableLogToFile(const QString& appName, const QString& path);
    void disableLogToFile();
    void enableLogToConsole();
    void disableLogToConsole();
    // Lines of one kind written within a second before the rest are folded; 0 writes
    // every line.
    void setFoldingLimit(int linesPerSecond);
    // The size at which a log file stops growing, its last line included; taken by the
    // file opened next.
    void setMaxFileSize(qint64 bytes);
    // The clock of the folding; an empty one restores the monotonic clock.
    void setClock(Clock clock);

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
    // Opens path for appending when it is a regular file or does not exist yet (call
    // with the write lock held). False otherwise, with reason set when the path is not a
    // regular file and error when opening failed.
    bool openRegularFile(const QString& path, QString* reason, QString* error);
    // Writes the reports of lines left out, each where its lines would have been (call
    // with the folding lock held, so that a report comes before its kind's next line).
    void writeReports(const QList<LogFloodGuard::Report>& reports, int limit);
    // The loop of the thread that writes the reports that fall due while nothing is
    // logged.
    void runReporter();
    // Starts that thread, or wakes it when it waits for a line left out (call with the
    // folding lock held).
    void wakeReporter();
    // Formats one record and writes it to the file and the console as switched on.
    void writeRecord(QtMsgType type, const QMessageLogContext& context, const QString& message);
    qint64 now() const;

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
    // Guarded by the write lock.
    qint64 m_maxFileSize = sc_maxFileSize;
    qint64 m_fileSize = 0;
    bool m_fileFull = false;
    // Guarded by the folding lock, which is held while writing only for the reports;
    // it is taken before the write lock.
    std::mutex m_foldingLock;
    LogFloodGuard m_floodGuard;
    Clock m_clock;
    QElapsedTimer m_uptime;
    std::thread m_reporter;
    std::condition_variable m_reporterWake;
    bool m_reporterIdle = false;
    bool m_stopReporter = false;
};

MLog* logger();
