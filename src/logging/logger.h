#pragma once

#include <string>

#include <QDebug>
#include <QLoggingCategory>
#include <QString>

// Logging categories of the application; all other code logs without one.
const QLoggingCategory& coreLogger();     // "core.logger": the logger's own set-up
const QLoggingCategory& CTPLogs();        // "pcr.ctp": CTP and the device connections
const QLoggingCategory& BLELogs();        // "pcr.ble": the Bluetooth LE link
const QLoggingCategory& BLEScannerLogs(); // "pcr.ble.scanner": Bluetooth LE discovery

namespace Logger {
// The log line pattern of the application.
inline constexpr const char* sc_messagePattern =
    "[%{type}][%{time yyyy-MM-dd hh:mm:ss.zzz}][%{category}][%{file}:%{line}] %{message}";

// Sets the logger up for the application: info level and above, the application's
// pattern, and with a non-empty name one dated file per start in the documents
// folder, five kept.
void configureLogger(const QString& appName);
// The same with an explicit log folder.
void configureLogger(const QString& appName, const QString& logFolder);
// The log file the last configureLogger() chose, opened or not; empty before
// any was chosen. Asking never builds the logger.
QString currentLogFile();
} // namespace Logger

// Streams a UTF-8 standard string like a QString (quoted, spaced).
QDebug operator<<(QDebug debug, const std::string& text);
