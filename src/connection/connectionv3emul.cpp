/*
 * Emulates a generation-3 device without any transport. connectDevice fills the held machine
 * settings and a running PCR state, marks the device initialised, stores a default program and
 * starts a tick timer. Each tick of a connected device advances the step time from a counter
 * shared by all emulated devices, starts a new cycle once that counter reaches sc_ticksPerCycle,
 * writes fixed temperatures and the elapsed seconds into the held state and emits a chart point. A
 * program payload handed to the engine is kept, and a GET_CURRENT_PROGRAM action is answered with
 * it on a later turn of the event loop.
 */
#include "connection/connectionv3emul.h"

#include <QRandomGenerator>
#include <QTimer>
#include <QTimerEvent>

#include "core/programv3.h"
#include "protocol/ctpmanager.h"

namespace {
// Shared by every emulated device, touched in the main thread only.
int g_tickCounter = 0;

// Block and lid temperatures are set this spread below and above the probe, giving 15 and 25.
constexpr float sc_probeTemp = 20.0F;
constexpr float sc_tempSpread = 5.0F;
} // namespace

// The default protocol each connectDevice hands to a new ProgramV3.
const QByteArray ConnectionV3Emul::sc_pcrProgram = QByteArrayLiteral(
    R"([{"objectType":"PCR","protocolName":"","initTemp":94,"initTime":120,)"
    R"("denaturationTemp":94,"denaturationTime":30,"annealingTemp":60,"annealingTime":30,)"
    R"("extensionTemp":72,"extensionTime":30,"cyclesNum":30,"finalTemp":72,"finalTime":60,)"
    R"("heatedLid":true}])");

ConnectionV3Emul::ConnectionV3Emul(int index, QObject* parent, int tickInterval,
                                   int eepromBusyTimeout)
    : ConnectionV3(parent, eepromBusyTimeout)
    , m_emulIndex(index)
    , m_tickInterval(tickInterval)
    , m_randomSerial(getRandomString()) {
    // Made like a transport's engine, but nothing ever passes through it.
    m_tpManager = new TPManager(64, this, sc_resendTimeout);
    // The emulated device is set up during construction, with no separate start call needed.
    connectionInit();
}

ConnectionV3Emul::~ConnectionV3Emul() {
    disconnectHandle();
}

QString ConnectionV3Emul::getRandomString() const {
    static const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    constexpr int length = 11;
    QString text;
    for (int i = 0; i < length; ++i) {
        // Each of the 11 characters comes from a random 32-bit value taken modulo 36, the
        // alphabet's size.
        text += alphabet.at(int(QRandomGenerator::global()->generate() % quint32(alphabet.size())));
    }
    return text;
}

void ConnectionV3Emul::resetTickCounter() {
    g_tickCounter = 0;
}

bool ConnectionV3Emul::isConnected() const {
    return m_isConnected;
}

QString ConnectionV3Emul::connectionID() const {
    return m_randomSerial;
}

void ConnectionV3Emul::connectionInit() {
    clearStartDate();
    connectDevice();
}

void ConnectionV3Emul::connectDevice() {
    // Index 3 connects and index 2 does not; an unconnected device still gets settings, state and
    // a program, but its ticks are ignored.
    m_isConnected = m_emulIndex % 2 != 0;

    ProtocolV3::MachineSettings settings;
    settings.set_machinename(QStringLiteral("Quorvin16 emul %1").arg(m_emulIndex).toStdString());
    settings.set_firmwaremajorversion(3);
    settings.set_firmwareminorversion(500);
    settings.set_autostarton(1);
    settings.set_serialnumber(m_randomSerial.toStdString());
    setHeldMachineSettings(settings);

    // The device hears of the initialisation once more, also when it was already set.
    setIsDeviceInitialized(true);
    emit deviceInitFinished();
    setEepromBusy(false);

    // A repeated connect replaces the tick timer instead of adding one.
    if (m_timerId > 0) {
        killTimer(m_timerId);
    }
    m_timerId = startTimer(m_tickInterval, Qt::CoarseTimer);

    setProgram(ProgramPtr(
        new ProgramV3(QStringLiteral("Default protocol"), sc_pcrProgram, true, Program::PT_PCR)));
    sendCurrentProgram();

    m_cycle = 1;
    // The held state starts running at cycle 1, step 2, matching m_cycle, so the first new cycle a
    // tick starts is 2.
    updateHeldState([](ProtocolV3::PCRState& state) {
        state.set_status(ProtocolV3::RUNNING);
        state.set_error(ProtocolV3::NO_ERROR);
        state.set_powervoltage(PCRConst::powerSupplyVoltage());
        state.set_cycle(1);
        state.set_step(2);
    });
    m_elapsedTimer.start();
    setDeviceBusy(false);
    setEepromBusy(false);
    emit dataUpdated();
    // With auto start, the program is read back on a later turn of the event loop, after this
    // setup has returned.
    if (autoStartOn()) {
        QTimer::singleShot(0, this, &ConnectionV3Emul::getProgramFromDevice);
    }
}

void ConnectionV3Emul::disconnectHandle() {
    m_isConnected = false;
    setIsDeviceInitialized(false);
    // Zero means no timer, so a later connectDevice does not kill a stale id.
    if (m_timerId > 0) {
        killTimer(m_timerId);
    }
    m_timerId = 0;
    emit dataUpdated();
}

void ConnectionV3Emul::sendAction(ProtocolV3::Action* action) {
    if (action && action->type() == ProtocolV3::GET_CURRENT_PROGRAM) {
        // The answer is queued, so it is emitted after the request has also gone through the
        // base's sendAction.
        QTimer::singleShot(0, this, &ConnectionV3Emul::onGetCurrentProgramTimeout);
    }
    ConnectionV3::sendAction(action);
}

void ConnectionV3Emul::onGetCurrentProgramTimeout() {
    emit programReceived(m_programBytes, 3);
}

void ConnectionV3Emul::sendMessageToTPManager(const QByteArray& payload) {
    // The program stays with the device; every other message goes nowhere.
    if (!payload.isEmpty() && static_cast<quint8>(payload.at(0)) == ProtocolV3::PCR_PROTOCOL) {
        // The leading type byte is cut off, so m_programBytes holds only the message body.
        m_programBytes = payload.mid(1);
    }
}

void ConnectionV3Emul::timerEvent(QTimerEvent* event) {
    // Ticks of other timers, or of a device that is not connected, change nothing.
    if (event->timerId() != m_timerId || !m_isConnected) {
        return;
    }
    // The ticks of every connected emulated device add to the same counter. Example: the tick that
    // finds it at 140 sets it to 0, advances m_cycle, sets step 1 and then reports a step time of
    // 1.
    const bool newCycle = g_tickCounter >= sc_ticksPerCycle;
    if (newCycle) {
        g_tickCounter = 0;
        ++m_cycle;
    }
    // Whole seconds since connectDevice started the elapsed timer.
    const quint32 elapsed = quint32(m_elapsedTimer.elapsed() / 1000);
    const int stepTime = ++g_tickCounter;
    const int cycle = m_cycle;
    updateHeldState([=](ProtocolV3::PCRState& state) {
        if (newCycle) {
            state.set_step(1);
            state.set_cycle(quint32(cycle));
        }
        state.set_timeinsec(elapsed);
        state.set_probetemp(sc_probeTemp);
        state.set_blocktemp(sc_probeTemp - sc_tempSpread);
        state.set_lidtemp(sc_probeTemp + sc_tempSpread);
        state.set_steptimeinsec(quint32(stepTime));
    });
    // Emitted after the update, so it reads the time and block temperature just written.
    emit chartDataReceived(ChartData(double(timeInSec()), double(blockTemp())));
    emit dataUpdated();
}
