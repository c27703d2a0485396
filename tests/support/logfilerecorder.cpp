#include "logfilerecorder.h"

#include <QFile>

#include "logging/mlog.h"

LogFileRecorder::LogFileRecorder() {
    // The logger installs its handler when it is first built; the one before it is kept
    // either way.
    m_previous = qInstallMessageHandler(nullptr);
    MLog* log = logger();
    qInstallMessageHandler(&MLog::messageHandler);
    log->setLogLevel(MLog::LevelInfo);
    m_recording = log->enableLogToFile(QStringLiteral("Quorvin"), m_folder.path());
    log->disableLogToConsole();
}

LogFileRecorder::~LogFileRecorder() {
    logger()->enableLogToConsole();
    logger()->disableLogToFile();
    qInstallMessageHandler(m_previous);
}

bool LogFileRecorder::isRecording() const {
    return m_recording;
}

QString LogFileRecorder::text() const {
    QFile file(logger()->currentLogPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}
