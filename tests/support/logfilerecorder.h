#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

// While it lives, every Qt message goes through the application's logger, at the
// application's level and with its folding, into a log file of a temporary folder (not
// to the console); the message handler installed before is restored at the end.
class LogFileRecorder {
public:
    LogFileRecorder();
    ~LogFileRecorder();
    LogFileRecorder(const LogFileRecorder&) = delete;
    LogFileRecorder& operator=(const LogFileRecorder&) = delete;

    bool isRecording() const;
    // What the log file holds.
    QString text() const;

private:
    QTemporaryDir m_folder;
    QtMessageHandler m_previous = nullptr;
    bool m_recording = false;
};
