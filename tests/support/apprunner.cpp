/*
 * Launches child processes whose HOME, config and runtime folders lie in one temporary directory
 * shared by every process of the runner, and reads the log files they write in its Documents
 * folder. The runner owns every process it starts, and on destruction kills any that still runs.
 */
#include "apprunner.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTest>

AppRunner::AppRunner()
    : m_environment(QProcessEnvironment::systemEnvironment()) {
    // The runtime folder is made readable, writable and searchable by its owner only, the access
    // XDG_RUNTIME_DIR is given here.
    QDir(m_home.path()).mkpath(QStringLiteral("runtime"));
    QFile::setPermissions(m_home.path() + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    m_environment.insert(QStringLiteral("HOME"), m_home.path());
    m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                         m_home.path() + QStringLiteral("/.config"));
    m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"),
                         m_home.path() + QStringLiteral("/runtime"));
    m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // An inherited XDG_DOCUMENTS_DIR is removed, leaving only the variables set here to point into
    // the temporary home.
    m_environment.remove(QStringLiteral("XDG_DOCUMENTS_DIR"));
}

AppRunner::~AppRunner() {
    for (auto& process : m_processes) {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            // Waits up to 5 seconds per killed child, so each has ended before the members, the
            // temporary home among them, are destroyed.
            process->waitForFinished(5000);
        }
    }
}

QString AppRunner::applicationPath() {
    return QStringLiteral(QUORVIN_APP_PATH);
}

void AppRunner::setEnvironmentValue(const QString& name, const QString& value) {
    m_environment.insert(name, value);
}

QProcess* AppRunner::start(const QStringList& arguments, const QString& program) {
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(m_environment);
    process->setProgram(program.isEmpty() ? applicationPath() : program);
    process->setArguments(arguments);
    if (m_discardOutput) {
        process->setStandardOutputFile(QProcess::nullDevice());
        process->setStandardErrorFile(QProcess::nullDevice());
    }
    process->start();
    // Returns after at most 10 seconds whether or not the program started; the caller checks the
    // returned process.
    process->waitForStarted(10000);
    m_processes.push_back(std::move(process));
    return m_processes.back().get();
}

QStringList AppRunner::logFiles() const {
    // Only files named Quorvin-*.log, in name order; when the Documents folder does not exist the
    // list is empty.
    return QDir(documents()).entryList({QStringLiteral("Quorvin-*.log")}, QDir::Files, QDir::Name);
}

QString AppRunner::logText() const {
    QString text;
    for (const QString& name : logFiles()) {
        QFile file(QDir(documents()).filePath(name));
        // A log file that cannot be opened is skipped, and the others are still read.
        if (file.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(file.readAll());
    }
    return text;
}

bool AppRunner::waitForLog(const QString& text, int timeoutMs) const {
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (logText().contains(text))
            return true;
        // Waits with the event loop running, so that the application's output keeps
        // being read: a full pipe would stop the application where it writes.
        QTest::qWait(50);
    }
    // One last look after the deadline, so text written during the final wait still counts.
    return logText().contains(text);
}
