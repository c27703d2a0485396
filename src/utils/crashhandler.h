#pragma once

#include <QObject>

// Writes a report with a symbolic backtrace into the log when the process
// receives a fatal signal (SIGSEGV, SIGABRT, SIGILL, SIGFPE), then lets the
// signal end the process. A termination request (SIGTERM, SIGINT) is logged and
// ends the process as its default action would; it is no crash.
//
// The report is written from the signal handler with write(2) only, straight to
// the open log file and to standard error, since the interrupted thread may hold
// the logger's lock.
class CrashHandler : public QObject {
    Q_OBJECT
public:
    static CrashHandler* instance(QObject* parent = nullptr);
    ~CrashHandler() override;

    static void crashHandler(int signalNumber);
    void dumpBacktrace();

signals:
    void crashDetected();

private:
    explicit CrashHandler(QObject* parent);
    static void installSignalHandlers();

    static CrashHandler* m_instance;
};
