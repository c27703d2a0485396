/*
 * Runs the Bluetooth LE peripheral helper as a child process and speaks its line protocol. start
 * launches it with an adapter and one generation's three service UUIDs, then waits for "ready", an
 * error or the process's end. onOutput splits its standard output into lines: "written" and
 * "notifying" lines become signals and stored state, "error" lines are kept as the error text, and
 * the rest are kept for waits. Commands go out one per line on its standard input, and destroying
 * the object closes that input to end the process.
 */
#include "bleperipheralprocess.h"

#include <QCoreApplication>
#include <QTest>

#include "guestpace.h"

namespace {
const int sc_wait = GuestPace::scaled(30000);
const int sc_stopWait = GuestPace::scaled(5000);

// The serial service of each generation: service, the characteristic the central
// writes, the characteristic that notifies.
QStringList serviceUuids(int generation) {
    // Generation 3 takes group "0" and any other generation "1"; for generation 4 the roles 1, 2
    // and 3 give "6e400011-…", "6e400012-…" and "6e400013-…".
    const QString group = generation == 3 ? QStringLiteral("0") : QStringLiteral("1");
    const auto uuid = [&group](int role) {
        return QStringLiteral("6e4000%1%2-b5a3-f393-e0a9-e50e24dcca9e").arg(group).arg(role);
    };
    return {uuid(1), uuid(2), uuid(3)};
}
} // namespace

BlePeripheralProcess::BlePeripheralProcess(QObject* parent)
    : QObject(parent) {
    // The child's standard error goes straight to this process's, so only its standard output
    // reaches onOutput.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &BlePeripheralProcess::onOutput);
}

BlePeripheralProcess::~BlePeripheralProcess() {
    if (m_process.state() != QProcess::NotRunning) {
        // Closing its input ends it; bluetoothd drops its service and advertisement.
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(sc_stopWait)) {
            m_process.kill();
            m_process.waitForFinished(sc_stopWait);
        }
    }
}

bool BlePeripheralProcess::start(int adapter, int generation) {
    m_process.start(QCoreApplication::applicationDirPath() +
                        QStringLiteral("/realstack_bleperipheral"),
                    QStringList{QString::number(adapter)} + serviceUuids(generation));
    // qWaitFor keeps the event loop turning, so onOutput fills m_lines and m_error during the
    // wait; answered is false only on timeout.
    const bool answered = QTest::qWaitFor(
        [this] {
            return m_lines.contains("ready") || !m_error.isEmpty() ||
                   m_process.state() == QProcess::NotRunning;
        },
        sc_wait);
    if (m_lines.contains("ready")) {
        return true;
    }
    if (m_error.isEmpty()) {
        // Answered with neither "ready" nor an error means the process ended first.
        m_error = answered ? QStringLiteral("the peripheral ended: %1").arg(m_process.errorString())
                           : QStringLiteral("the peripheral did not get ready");
    }
    return false;
}

void BlePeripheralProcess::onOutput() {
    m_pending += m_process.readAllStandardOutput();
    // A line split across reads stays in m_pending until its newline arrives.
    for (qsizetype end = m_pending.indexOf('\n'); end >= 0; end = m_pending.indexOf('\n')) {
        const QByteArray line = m_pending.left(end);
        m_pending.remove(0, end + 1);
        if (line.startsWith("written ")) {
            const QByteArray value = QByteArray::fromHex(line.mid(8));
            m_writes.append(value);
            emit written(value);
        } else if (line.startsWith("notifying ")) {
            // Any value ending in '1' counts as notifying on.
            m_notifying = line.endsWith('1');
            emit notifyingChanged(m_notifying);
        } else if (line.startsWith("error ")) {
            m_error = QString::fromUtf8(line.mid(6));
            qWarning() << "peripheral:" << m_error;
        } else {
            m_lines.append(line);
        }
    }
}

void BlePeripheralProcess::command(const QByteArray& line) {
    m_process.write(line + '\n');
}

void BlePeripheralProcess::notify(const QByteArray& value) {
    command("notify " + value.toHex());
}

void BlePeripheralProcess::kickAdvertising() {
    command("kick");
}

bool BlePeripheralProcess::dropLinks() {
    // An earlier "dropped" is cleared first, so the wait sees only the answer to this command.
    m_lines.removeAll("dropped");
    command("drop");
    return QTest::qWaitFor([this] { return m_lines.contains("dropped"); }, sc_wait);
}
