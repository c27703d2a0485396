#include "logger.h"

#include <QStandardPaths>

#include "logging/mlog.h"

namespace {
const QLoggingCategory& makeCategory(const char* name) {
    // Categories live until the process exits; every type is enabled and the
    // logger's level does the filtering.
    auto* category = new QLoggingCategory(name, QtDebugMsg);
    return *category;
}
} // namespace

const QLoggingCategory& coreLogger() {
    static const QLoggingCategory& category = makeCategory("core.logger");
    return category;
}

const QLoggingCategory& CTPLogs() {
    static const QLoggingCategory& category = makeCategory("pcr.ctp");
    return category;
}

const QLoggingCategory& BLELogs() {
    static const QLoggingCategory& category = makeCategory("pcr.ble");
    return category;
}

const QLoggingCategory& BLEScannerLogs() {
    static const QLoggingCategory& category = makeCategory("pcr.ble.scanner");
    return category;
}

namespace Logger {
namespace {
// Written once at start, on the main thread, before any file is exported.
QString s_currentLogFile;
} // namespace

void configureLogger(const QString& appName) {
    configureLogger(appName, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

void configureLogger(const QString& appName, const QString& logFolder) {
    MLog* log = logger();
    log->setLogLevel(MLog::LevelInfo);
    qSetMessagePattern(QString::fromLatin1(sc_messagePattern));
    if (appName.isEmpty())
        return;
    log->setLogRotation(MLog::TimeStamped, 5);
    log->enableLogToFile(appName, logFolder);
    s_currentLogFile = log->currentLogPath();
}

QString currentLogFile() {
    return s_currentLogFile;
}
} // namespace Logger

QDebug operator<<(QDebug debug, const std::string& text) {
    QDebugStateSaver saver(debug);
    debug << QString::fromStdString(text);
    return debug;
}
