/*
 * Routes every Qt message through one process-wide logger: the handler filters by level, lets the
 * flood guard admit or fold the line under the folding lock, then formats and writes it to the
 * file and standard error. Folded lines come back as reports, written before that kind's next
 * line, by a lazily started reporter thread when nothing else is logged, or by the destructor at
 * exit. File writes go through the write lock, which also caps the file size. Enabling the file
 * rotates older logs by fixed names or start-time stamps before opening this start's file for
 * appending.
 */
#include "mlog.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QMutexLocker>
#include <QRegularExpression>

#include "logging/logger.h"
#include "logging/logsubject.h"

namespace {
// Set only while the handler may run; a message arriving before construction completes or after
// destruction begins is dropped.
bool g_loggerAlive = false;
// The longest the reporter sleeps before it reads the clock again; a clock set by a
// caller need not follow real time.
constexpr qint64 sc_reporterPoll = 100; // milliseconds
} // namespace

MLog* MLog::instance() {
    // Built on first use with thread-safe static initialisation, destroyed at process exit.
    static MLog log;
    return &log;
}

MLog* logger() {
    return MLog::instance();
}

MLog::MLog() {
    // Start of the monotonic clock that now() reads when no clock was set.
    m_uptime.start();
    // A line's time is formatted with Qt's calendars, which are made at their first use
    // and destroyed at exit in the reverse order of their making. Made before the
    // logger, they outlast it: the counts written as the logger ends carry their time.
    QDateTime::currentDateTime().toString(QStringLiteral("yyyy"));
    // A default pattern only; configureLogger sets the application's pattern afterwards.
    qSetMessagePattern(QStringLiteral(
        "%{time}|%{type}%{if-category}|%{category}%{endif}|%{function}: %{message}"));
    // Set before the handler is installed, or the first messages it receives would be dropped.
    g_loggerAlive = true;
    qInstallMessageHandler(&MLog::messageHandler);
}

MLog::~MLog() {
    // Messages emitted during the rest of static destruction go to Qt's default
    // output instead of a logger that no longer exists.
    qInstallMessageHandler(nullptr);
    g_loggerAlive = false;
    // The stop flag is set under the folding lock so the reporter cannot miss it between its check
    // and its wait; the lock is released before joining so the reporter can wake and leave.
    std::unique_lock folding(m_foldingLock);
    m_stopReporter = true;
    m_reporterWake.notify_all();
    folding.unlock();
    if (m_reporter.joinable())
        m_reporter.join();
    // Every count of lines left out is written before the log ends.
    folding.lock();
    // The largest time makes every pending report due, so none is lost.
    writeReports(m_floodGuard.takeReports(std::numeric_limits<qint64>::max()),
                 m_floodGuard.linesPerWindow());
    folding.unlock();
    QMutexLocker lock(&m_writeLock);
    // Cleared under the write lock so a signal handler stops writing to a descriptor that is about
    // to close.
    m_fd = -1;
    m_file.close();
}

void MLog::setLogLevel(LogLevel level) {
    m_logLevel = level;
}

MLog::LogLevel MLog::logLevel() const {
    return m_logLevel;
}

void MLog::setLogRotation(RotationType rotation, int maxLogs) {
    m_rotation = rotation;
    m_maxLogs = maxLogs;
}

bool MLog::enableLogToFile(const QString& appName, const QString& path) {
    QDir dir(path);
    // An existing folder is used as is; otherwise it and its parents are made.
    if (!dir.exists() && !dir.mkpath(QStringLiteral("."))) {
        qCCritical(coreLogger) << "Could not create logs directory!" << path;
        QCoreApplication::exit(1);
        return false;
    }
    qCDebug(coreLogger) << "Directory was created successfully";

    m_logDir = dir.absolutePath();
    // The previous path is found before this start's name is chosen and before rotation, which
    // renames files using it.
    m_previousLogPath = findPreviousLogPath(m_logDir, appName);
    if (m_rotation == FixedNames) {
        m_currentLogPath =
            m_logDir + QLatin1Char('/') + appName + QStringLiteral("-current") + m_extension;
    } else if (m_rotation == TimeStamped) {
        m_currentLogPath = m_logDir + QLatin1Char('/') + appName + QLatin1Char('-') +
                           QDateTime::currentDateTime().toString(m_dateFormat) + m_extension;
    }
    rotateLogFiles(appName);

    QMutexLocker lock(&m_writeLock);
    m_file.close();
    m_logToFile = false;
    m_fd = -1;
    QString reason;
    QString error;
    // The old file is closed and both switches cleared first, so a failed open leaves file logging
    // off rather than on a stale file.
    if (!openRegularFile(m_currentLogPath, &reason, &error)) {
        lock.unlock();
        // A non-regular path is only warned about and the console keeps the log; any other open
        // failure asks the application to exit with status 2.
        if (!reason.isEmpty()) {
            qCWarning(coreLogger).noquote()
                << "The log path" << m_currentLogPath << "is" << reason
                << "and is not opened; the log goes to the console only";
            return false;
        }
        qCCritical(coreLogger) << "Could not open log file for writing!" << m_currentLogPath
                               << error;
        QCoreApplication::exit(2);
        return false;
    }
    m_fd = m_file.handle();
    // The size starts from what the file already holds, because it is opened for appending and the
    // limit covers earlier writes too.
    m_fileSize = m_file.size();
    m_fileFull = false;
    m_logToFile = true;
    return true;
}

bool MLog::openRegularFile(const QString& path, QString* reason, QString* error) {
    m_file.setFileName(path);
    // Without blocking: opening a FIFO for writing would wait for a reader. Appending: a
    // start within the same second as an earlier one (or any other process holding this
    // name) never loses what was already written.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
    // A FIFO without a reader fails here rather than blocking, so the path is checked to tell a
    // non-regular file from a real error.
    if (fd < 0) {
        const int code = errno;
        struct stat info {};
        if (::stat(QFile::encodeName(path).constData(), &info) == 0 && !S_ISREG(info.st_mode))
            *reason = QStringLiteral("not a regular file");
        else
            *error = qt_error_string(code);
        return false;
    }
    struct stat info {};
    // A FIFO with a reader or a device opens successfully, so the opened descriptor is checked as
    // well.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        *reason = QStringLiteral("not a regular file");
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // QFile takes over the descriptor and closes it with the file.
    if (!m_file.open(fd, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text,
                     QFileDevice::AutoCloseHandle)) {
        *error = m_file.errorString();
        return false;
    }
    return true;
}

void MLog::disableLogToFile() {
    QMutexLocker lock(&m_writeLock);
    m_logToFile = false;
    m_fd = -1;
    m_file.close();
}

void MLog::enableLogToConsole() {
    m_logToConsole = true;
}

void MLog::disableLogToConsole() {
    m_logToConsole = false;
}

void MLog::setFoldingLimit(int linesPerSecond) {
    const std::lock_guard lock(m_foldingLock);
    m_floodGuard.setLinesPerWindow(linesPerSecond);
}

void MLog::setMaxFileSize(qint64 bytes) {
    QMutexLocker lock(&m_writeLock);
    m_maxFileSize = bytes;
}

void MLog::setClock(Clock clock) {
    const std::lock_guard lock(m_foldingLock);
    m_clock = std::move(clock);
}

qint64 MLog::now() const {
    return m_clock ? m_clock() : m_uptime.elapsed();
}

QString MLog::previousLogPath() const {
    return m_previousLogPath;
}

QString MLog::currentLogPath() const {
    return m_currentLogPath;
}

bool MLog::isMessageAllowed(QtMsgType type) const {
    // With level Info (4), a warning needs 3 and passes, a debug line needs 5 and does not;
    // LevelOff passes nothing, since fatal needs 1.
    int needed = 0;
    switch (type) {
    case QtFatalMsg:
        needed = LevelFatal;
        break;
    case QtCriticalMsg:
        needed = LevelCritical;
        break;
    case QtWarningMsg:
        needed = LevelWarning;
        break;
    case QtInfoMsg:
        needed = LevelInfo;
        break;
    case QtDebugMsg:
        needed = LevelDebug;
        break;
    default:
        return false;
    }
    return m_logLevel >= needed;
}

void MLog::write(const QString& text) {
    // Only the file receives it, with a newline appended, whatever the console switch or level.
    writeToFile((text + QLatin1Char('\n')).toUtf8());
}

void MLog::writeRaw(QtMsgType type, const QString& text) {
    // The file takes the text whatever its type; only the console is filtered by level.
    if (m_logToFile)
        writeToFile(text.toUtf8());
    if (isMessageAllowed(type)) {
        std::fputs(text.toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
    }
}

int MLog::fileDescriptor() const {
    // No lock: a signal handler calls this, possibly while the interrupted thread
    // holds the write lock.
    return m_fd.load(std::memory_order_relaxed);
}

void MLog::writeToFile(const QByteArray& bytes) {
    // Room kept for the last line of a full file, which is far shorter.
    constexpr qint64 lastLineRoom = 1024;
    QMutexLocker lock(&m_writeLock);
    if (!m_file.isOpen() || !m_file.isWritable() || m_fileFull)
        return;
    // With the 64 MiB default, a write that would take the file past 67107840 bytes is refused;
    // that write is dropped, and the last line is written only if it still fits under the full
    // limit, after which m_fileFull stops every later write.
    if (m_fileSize + bytes.size() > m_maxFileSize - lastLineRoom) {
        m_fileFull = true;
        const QByteArray lastLine =
            (qFormatLogMessage(
                 QtWarningMsg,
                 QMessageLogContext(__FILE__, __LINE__, Q_FUNC_INFO, coreLogger().categoryName()),
                 QStringLiteral("The log file reached its limit of %1 bytes; "
                                "nothing more is written to it")
                     .arg(m_maxFileSize)) +
             QLatin1Char('\n'))
                .toUtf8();
        if (m_fileSize + lastLine.size() > m_maxFileSize)
            return;
        m_file.write(lastLine);
        m_fileSize += lastLine.size();
    } else {
        m_file.write(bytes);
        m_fileSize += bytes.size();
    }
    // Flushed after each record so the file is complete if the process dies.
    m_file.flush();
}

void MLog::writeRecord(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // Formatted once with the current pattern and used for both outputs: UTF-8 in the file, the
    // local 8-bit encoding on the console.
    const QString formatted = qFormatLogMessage(type, context, message);
    if (m_logToFile)
        write(formatted);
    if (m_logToConsole) {
        const QByteArray line = formatted.toLocal8Bit() + '\n';
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
        std::fflush(stderr);
    }
}

void MLog::messageHandler(QtMsgType type, const QMessageLogContext& context,
                          const QString& message) {
    if (!g_loggerAlive)
        return;
    MLog* log = instance();
    if (!log->isMessageAllowed(type))
        return;
    // Decided before any formatting, so that a line left out costs next to nothing.
    bool admitted = true;
    {
        const std::lock_guard lock(log->m_foldingLock);
        // Reports already due are written first, so a kind's count of left-out lines comes before
        // its next admitted line.
        const qint64 now = log->now();
        log->writeReports(log->m_floodGuard.takeReports(now), log->m_floodGuard.linesPerWindow());
        admitted = log->m_floodGuard.admit(type, context, message, now, LogSubject::current());
        // A line left out starts or wakes the reporter, so its count is written even when nothing
        // else is ever logged.
        if (!admitted)
            log->wakeReporter();
    }
    // An admitted line is written outside the folding lock, so only reports are written while it
    // is held.
    if (admitted)
        log->writeRecord(type, context, message);
}

void MLog::writeReports(const QList<LogFloodGuard::Report>& reports, int limit) {
    // Each report stands where its lines would have been, with their source.
    for (const LogFloodGuard::Report& report : reports) {
        const LogFloodGuard::Source& source = report.source;
        // A null file name is passed as a null pointer, so the pattern's file field stays empty as
        // Qt expects.
        const QMessageLogContext origin(source.file.isNull() ? nullptr : source.file.constData(),
                                        source.line, source.function.constData(),
                                        source.category.constData());
        // Reads for example "12 more lines from here left out (more than 10 in …", the window
        // being the guard's default, with the subject and the last left-out message appended.
        QString text = QStringLiteral("%1 more lines from here left out (more than %2 in %3 ms)")
                           .arg(report.leftOut)
                           .arg(limit)
                           .arg(LogFloodGuard::sc_defaultWindow);
        if (!source.subject.isEmpty())
            text += QStringLiteral(" about %1").arg(QString::fromUtf8(source.subject));
        text += QStringLiteral("; the last left out: %1").arg(report.last);
        writeRecord(source.type, origin, text);
    }
}

void MLog::wakeReporter() {
    // The thread starts with the first line left out and is never started again once the
    // destructor has set the stop flag.
    if (!m_reporter.joinable()) {
        if (!m_stopReporter)
            m_reporter = std::thread(&MLog::runReporter, this);
        return;
    }
    // A reporter in its timed wait re-reads the due time within the poll interval, so only an idle
    // one needs notifying.
    if (m_reporterIdle)
        m_reporterWake.notify_one();
}

void MLog::runReporter() {
    // The folding lock is held throughout except while waiting, so reports and admissions never
    // interleave.
    std::unique_lock lock(m_foldingLock);
    while (!m_stopReporter) {
        const qint64 due = m_floodGuard.nextReportDue();
        // A negative due time means nothing is pending; the thread waits until a line is left out
        // or the logger stops.
        if (due < 0) {
            m_reporterIdle = true;
            m_reporterWake.wait(lock);
            m_reporterIdle = false;
            continue;
        }
        const qint64 wait = due - now();
        // With due 1500 and now 1450 it sleeps 50 ms; with due 5000 and now 1000 it sleeps 100 ms
        // and checks again, since a set clock may jump.
        if (wait > 0) {
            m_reporterWake.wait_for(lock,
                                    std::chrono::milliseconds(std::min(wait, sc_reporterPoll)));
            continue;
        }
        writeReports(m_floodGuard.takeReports(now()), m_floodGuard.linesPerWindow());
    }
}

QStringList MLog::listLogFiles(const QDir& dir, const QString& appName) const {
    // Sorted by name in reverse, so stamped names, whose format sorts by time, come newest first;
    // the pattern also lists the fixed-name files.
    return dir.entryList({appName + QStringLiteral("-*") + m_extension}, QDir::Files,
                         QDir::Name | QDir::Reversed);
}

QString MLog::timeStampPattern(const QString& appName) const {
    // Capture 1 is the name prefix and capture 2 the start-time stamp that removeLastLog parses.
    return QStringLiteral("(") + appName +
           QStringLiteral("-)(\\d\\d\\d\\d-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d)") + m_extension;
}

QString MLog::findPreviousLogPath(const QString& path, const QString& appName) const {
    // The fixed previous name is returned whether or not such a file exists.
    if (m_rotation == FixedNames)
        return path + QLatin1Char('/') + appName + QStringLiteral("-previous") + m_extension;
    if (m_rotation != TimeStamped)
        return {};
    const QRegularExpression stamp(timeStampPattern(appName));
    // The newest stamped file is the previous log; a start within the same second finds its own
    // name here and appends to it.
    for (const QString& name : listLogFiles(QDir(path), appName)) {
        if (stamp.match(name).hasMatch())
            return path + QLatin1Char('/') + name;
    }
    return {};
}

void MLog::rotateLogFiles(const QString& appName) {
    QDir dir(m_logDir);
    const QStringList names = listLogFiles(dir, appName);
    if (m_rotation == FixedNames) {
        const QRegularExpression numbered(QStringLiteral("(") + appName +
                                          QStringLiteral("-previous-)([1-9][0-9]*)") + m_extension);
        for (const QString& name : names) {
            const auto m = numbered.match(name);
            // Each numbered file moves up one, for example previous-1 to previous-2, before
            // previous itself becomes previous-1.
            if (m.hasMatch())
                dir.rename(name, m.captured(1) + QString::number(m.captured(2).toInt() + 1) +
                                     m_extension);
        }
        if (QFileInfo(m_previousLogPath).isFile())
            QFile::rename(m_previousLogPath,
                          dir.filePath(appName + QStringLiteral("-previous-1") + m_extension));
    }
    // The count was taken before the renames and includes every file of the pattern; with five
    // kept and five found, the new start makes six and the oldest goes, one per start.
    if (names.size() + 1 > m_maxLogs)
        removeLastLog(appName, dir);
    // Under fixed names the old current file becomes previous; a stamped name equal to the
    // previous path is left in place.
    if (QFileInfo(m_currentLogPath).isFile() && m_currentLogPath != m_previousLogPath)
        QFile::rename(m_currentLogPath, m_previousLogPath);
}

void MLog::removeLastLog(const QString& appName, const QDir& dir) {
    const QStringList names = listLogFiles(dir, appName);
    QString victim;
    if (m_rotation == FixedNames) {
        const QRegularExpression numbered(QStringLiteral("(") + appName +
                                          QStringLiteral("-previous-)([1-9][0-9]*)") + m_extension);
        int highest = 0;
        for (const QString& name : names) {
            const auto m = numbered.match(name);
            if (m.hasMatch() && m.captured(2).toInt() > highest) {
                highest = m.captured(2).toInt();
                victim = name;
            }
        }
    } else if (m_rotation == TimeStamped) {
        const QRegularExpression stamp(timeStampPattern(appName));
        // Starting from now, a file stamped in the future or with an unparsable stamp is never
        // chosen.
        QDateTime oldest = QDateTime::currentDateTime();
        for (const QString& name : names) {
            const auto m = stamp.match(name);
            if (!m.hasMatch())
                continue;
            const QDateTime time = QDateTime::fromString(m.captured(2), m_dateFormat);
            if (time.isValid() && time < oldest) {
                oldest = time;
                victim = name;
            }
        }
    }
    // No numbered or stamped file found means nothing is removed.
    if (!victim.isEmpty())
        QFile::remove(dir.filePath(victim));
}
