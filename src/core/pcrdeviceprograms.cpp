/*
 * Manages the program a device runs and turns the user's run commands into requested states.
 * setProgram is the hub for the program setters. It adapts a program to the device's generation
 * and queues the copy to the connection, while the caller's original is kept as the chosen
 * program. Play, pause, restart and cancel go through requestRunState, which records the command
 * for each requested state. onRunCommandNotSent uses that record to name the failed command and
 * roll the shown state back. setActiveProgram defers its work when no start date has reached the
 * connection yet, and setProgramDelayed finishes it once startDateChanged fires.
 */
#include <QDateTime>
#include <QLoggingCategory>
#include <QTimer>

#include "core/devicestates/devicestatecontroller.h"
#include "core/pcrdevice.h"
#include "core/pcrdevice_p.h"
#include "core/programdurationestimator.h"
#include "core/programv1.h"
#include "core/programv3.h"
#include "core/programv4.h"
#include "logging/logger.h"
#include "logging/logsubject.h"

// The device's programs and the run commands: upload, play, pause, restart, cancel.

using PcrDeviceDetail::boolText;
using PcrDeviceDetail::isV3Type;

// Only a valid program is cloned, and it is converted when its minimum firmware names another
// generation. For example, a program with minimum firmware "4.0" on a USB_CTP_V3 device becomes a
// V3 clone. A null or invalid program is passed on as the same pointer. m_chosenProgram keeps what
// the caller gave, and m_program keeps the copy the connection uses.
void PCRDevice::setProgram(const ProgramPtr& program) {
    m_chosenProgram = program;
    ProgramPtr clone = program;
    if (program && program->isValid()) {
        const QString firmware = program->minimumFirmwareVer();
        const PCRConst::ConnectionType type = connectionType();
        if (type == PCRConst::USB_CTP_V1 &&
            (firmware == QLatin1String("3.0") || firmware == QLatin1String("4.0"))) {
            qCDebug(CTPLogs) << "Make ProgramV1 clone";
            clone = program->makeCloneV1(false);
        } else if (isV3Type(type) &&
                   (firmware == QLatin1String("1.0") || firmware == QLatin1String("4.0"))) {
            qCDebug(CTPLogs) << "Make ProgramV3 clone";
            clone = program->makeCloneV3(false);
        } else if (isESP32Device() &&
                   (firmware == QLatin1String("1.0") || firmware == QLatin1String("3.0"))) {
            qCDebug(CTPLogs) << "Make ProgramV4 clone";
            clone = program->makeCloneV4(false);
        } else {
            qCDebug(CTPLogs) << "Make clone with the same version";
            clone = program->makeClone(false);
        }
    }
    // Queued like every later call, so the connection takes the program before it is
    // told to prepare a start or to send it.
    invokeOnConnection("setProgram", Q_ARG(ProgramPtr, clone));
    // m_cyclesData is rebuilt from the copy rather than the original, so it matches what the
    // device receives.
    m_program = clone;
    m_cyclesData.update(m_program);
    emit dataUpdated();
}

// Each known connection type gets an empty program of its generation's class; any other type gets
// a null pointer.
void PCRDevice::setNullProgram() {
    switch (connectionType()) {
    case PCRConst::USB_CTP_V1:
        setProgram(ProgramPtr(new ProgramV1()));
        break;
    case PCRConst::USB_CTP_V3:
    case PCRConst::BLE_CTP_V3:
    case PCRConst::EMUL_CTP_V3:
        setProgram(ProgramPtr(new ProgramV3()));
        break;
    case PCRConst::USB_CTP_V4:
    case PCRConst::BLE_CTP_V4:
        setProgram(ProgramPtr(new ProgramV4()));
        break;
    default:
        setProgram(ProgramPtr());
        break;
    }
}

// Clears the run's timing, counters, chart data and flex-part tracking, and records the current
// lid and block temperatures as the run's starting values.
void PCRDevice::initProgram() {
    m_startDate = QDateTime();
    m_finishTime = -1;
    m_ranInSession = false;
    m_secStopCounter = 0;
    m_secPauseCounter = 0;
    m_initLidTemp = lidTemp();
    m_initBlockTemp = blockTemp();
    invokeOnConnection("initStartProgram");
    m_tempChartData.clear();
    m_dnaChartData.clear();
    m_flexCycle = 0;
    m_flexPartStart = 0;
    m_flexPartStartIndex = 0;
    m_flexPartType = Program::PT_INVALID;
    m_flexPartTypes.clear();
    if (m_durationEstimator) {
        m_durationEstimator->clear();
    }
    // The current state ends at DS_UNKNOWN; the callers that start a run set DS_LOADING again
    // afterwards.
    m_stateController->updateCurrentState(PCRConst::DS_LOADING);
    m_stateController->updateCurrentState(PCRConst::DS_UNKNOWN);
}

// When disconnected, only the program is stored. Otherwise the requested state is set directly
// instead of through requestRunState, so no command is recorded and a failure of this reset is
// logged as not asked by the user.
void PCRDevice::setAndRunProgram(const ProgramPtr& program) {
    setProgram(program);
    if (!isConnected()) {
        return;
    }
    initProgram();
    m_stateController->updateCurrentState(PCRConst::DS_LOADING);
    m_stateController->setRequestedState(PCRConst::DS_RESET);
    m_programNotSentTold = false;
    ++m_newRunsAwaited;
    // The lambda runs in the connection's thread, sending the program first and only then marking
    // a new run as asked.
    QMetaObject::invokeMethod(
        m_connection,
        [connection = m_connection] {
            connection->sendCurrentProgram();
            connection->markNewRunAsked();
        },
        Qt::QueuedConnection);
    emit dataUpdated();
}

void PCRDevice::playClicked() {
    const LogSubject about(logSubject());
    const PCRConst::DeviceStatus state = m_stateController->currentState();
    qInfo() << "PLAY CLICKED" << int(state);
    if (m_chosenProgram) {
        m_chosenProgram->incParameters();
    }
    // Starting from DS_STOPPED or DS_FINISHED clears the run and requests DS_RESET; from any other
    // state, such as DS_PAUSED, it requests DS_START_UP and keeps the run's data.
    const bool fromStart = state == PCRConst::DS_STOPPED || state == PCRConst::DS_FINISHED;
    if (fromStart) {
        initProgram();
    }
    // Uses the state read before initProgram and DS_LOADING replaced it, so onRunCommandNotSent
    // can restore it if the command never reaches the cycler.
    m_stateBeforeLoading = state;
    m_programNotSentTold = false;
    m_stateController->updateCurrentState(PCRConst::DS_LOADING);
    requestRunState(fromStart ? PCRConst::DS_RESET : PCRConst::DS_START_UP, Command::Play);
    emit dataUpdated();
}

void PCRDevice::pauseClicked() {
    const LogSubject about(logSubject());
    qInfo() << "PAUSE CLICKED";
    requestRunState(PCRConst::DS_PAUSED, Command::Pause);
}

void PCRDevice::restartClicked() {
    const LogSubject about(logSubject());
    qInfo() << "RESET CLICKED";
    if (m_chosenProgram) {
        m_chosenProgram->incParameters();
    }
    // Read before initProgram, which would leave the current state at DS_UNKNOWN.
    m_stateBeforeLoading = m_stateController->currentState();
    m_programNotSentTold = false;
    initProgram();
    m_stateController->updateCurrentState(PCRConst::DS_LOADING);
    requestRunState(PCRConst::DS_RESET, Command::Restart);
    emit dataUpdated();
}

void PCRDevice::cancelClicked() {
    const LogSubject about(logSubject());
    qInfo() << "CANCEL CLICKED";
    requestRunState(PCRConst::DS_STOPPED, Command::Stop);
}

// A request equal to the one already pending is dropped, so a double click sends one command and
// counts one new run; m_newRunsAwaited grows only for DS_RESET.
void PCRDevice::requestRunState(PCRConst::DeviceStatus state, Command command) {
    if (m_stateController->requestedState() == state) {
        return; // asked already; nothing goes to the device
    }
    m_commandsAsked.insert(state, command);
    if (state == PCRConst::DS_RESET) {
        ++m_newRunsAwaited;
    }
    m_stateController->requestState(state);
}

// The entry for the failed state is removed, so a second report for the same state is logged as
// not asked.
void PCRDevice::onRunCommandNotSent(int state) {
    const auto status = static_cast<PCRConst::DeviceStatus>(state);
    const auto asked = m_commandsAsked.constFind(status);
    if (asked == m_commandsAsked.constEnd()) {
        qWarning() << "A run state" << state << "not asked by the user did not reach device"
                   << m_deviceId;
        return;
    }
    const Command command = asked.value();
    m_commandsAsked.erase(asked);
    qWarning() << "The" << command << "command did not reach device" << m_deviceId;
    if (m_stateController->requestedState() == status) {
        // Nothing more is awaited: the device's next report is its state, and the same
        // command can be given again.
        m_stateController->setRequestedState(PCRConst::DS_UNKNOWN);
    }
    // Play and Restart put the shown state into DS_LOADING, and the rollback applies only while
    // that state still shows.
    if ((command == Command::Play || command == Command::Restart) &&
        m_stateController->currentState() == PCRConst::DS_LOADING) {
        // The cycler goes on as it was: shown so at once, since no report of a new run
        // will come, and the same command can be given again.
        m_stateController->updateCurrentState(m_stateBeforeLoading);
        onCurrentStateUpdated(m_stateController->currentState());
    }
    emit commandNotSent(command);
}

// Only a non-null program that is the chosen one can count as the same; anything else resets the
// run first. With no connection or no start date yet, the check moves to setProgramDelayed and the
// program is not set now.
void PCRDevice::setActiveProgram(const ProgramPtr& program) {
    const LogSubject about(logSubject());
    bool same = false;
    if (program && program == m_chosenProgram) {
        if (!m_connection || !m_connection->startDateReceived()) {
            m_pendingProgram = program;
            watchStartDate();
            qInfo() << "No start date known! Cannot compare protocols. Comparing delayed";
            return;
        }
        same = checkIfProgramIsTheSame(program);
    }
    qInfo().noquote() << "IS SAME PROTOCOL: " << boolText(same)
                      << " , IN CONTROLLER STATE: " << int(m_stateController->currentState());
    if (!same) {
        resetAfterForeignProgram();
    }
    setProgram(program);
}

void PCRDevice::watchStartDate() {
    // Once per connection: the watch stays for the connection's life.
    if (!m_connection || m_startDateWatchEpoch == m_connectionEpoch) {
        return;
    }
    m_startDateWatchEpoch = m_connectionEpoch;
    const quint64 epoch = m_connectionEpoch;
    connect(m_connection, &Connection::startDateChanged, this, [this, epoch] {
        if (epoch == m_connectionEpoch) {
            setProgramDelayed();
        }
    });
}

void PCRDevice::setProgramDelayed() {
    const LogSubject about(logSubject());
    // With no pending program, a later startDateChanged signal returns at once.
    if (!m_pendingProgram) {
        return;
    }
    const bool same = checkIfProgramIsTheSame(m_pendingProgram);
    qInfo().noquote() << "[2] IS SAME PROTOCOL: " << boolText(same)
                      << " , IN CONTROLLER STATE: " << int(m_stateController->currentState());
    if (!same) {
        resetAfterForeignProgram();
    }
    // The pending slot is cleared before setProgram runs, so each pending program is applied once.
    const ProgramPtr program = m_pendingProgram;
    m_pendingProgram.clear();
    setProgram(program);
}

void PCRDevice::onMessageNotSent(int messageType) {
    // The program message has the same type number in every generation.
    constexpr int programMessage = ProtocolV4::PCR_PROTOCOL;
    // If any generation's PCR_PROTOCOL value stops matching V4's, the build fails here instead of
    // the message going unnoticed at run time.
    static_assert(int(ProtocolV1::PCR_PROTOCOL) == programMessage &&
                  int(ProtocolV3::PCR_PROTOCOL) == programMessage);
    if (messageType == programMessage) {
        qWarning() << "The program did not reach device" << m_deviceId;
        tellProgramNotSent();
    }
}

// The user is told at most once per attempt; playClicked, restartClicked and setAndRunProgram
// clear the flag when a new attempt starts.
void PCRDevice::tellProgramNotSent() {
    if (m_programNotSentTold) {
        qInfo() << "The person was told already that the program did not reach device"
                << m_deviceId;
        return;
    }
    m_programNotSentTold = true;
    emit protocolNotSent();
}

// The state is read before initProgram resets it. If a load was under way, the requested state is
// held at DS_LOADING and the user is told the program was not sent.
void PCRDevice::resetAfterForeignProgram() {
    const PCRConst::DeviceStatus state = m_stateController->currentState();
    initProgram();
    if (state == PCRConst::DS_LOADING) {
        m_stateController->setRequestedState(PCRConst::DS_LOADING);
        tellProgramNotSent();
    }
}

bool PCRDevice::checkIfProgramIsTheSame(const ProgramPtr& program) const {
    Q_UNUSED(program)
    return true;
}

void PCRDevice::getProgramFromDevice() {
    invokeOnConnection("getProgramFromDevice");
}

void PCRDevice::markDeviceInitialized() const {
    invokeOnConnection("setIsDeviceInitialized", Q_ARG(bool, true));
}

bool PCRDevice::isLoading() const {
    return m_stateController->currentState() == PCRConst::DS_LOADING;
}

bool PCRDevice::isPaused() const {
    return m_stateController->currentState() == PCRConst::DS_PAUSED;
}

bool PCRDevice::isStopped() const {
    return m_stateController->currentState() == PCRConst::DS_STOPPED;
}

bool PCRDevice::isStartUp() const {
    return m_stateController->currentState() == PCRConst::DS_START_UP;
}

bool PCRDevice::isProtocolFinished() const {
    return m_stateController->currentState() == PCRConst::DS_FINISHED;
}

// DS_PAUSED is not counted here, unlike in isProtocolInProgress.
bool PCRDevice::isRunning() const {
    const PCRConst::DeviceStatus state = m_stateController->currentState();
    return state == PCRConst::DS_START_UP || state == PCRConst::DS_RUNNING;
}

// Also needs an initialized connection and power supply, so a paused run counts but a disconnected
// or unpowered one does not.
bool PCRDevice::isProtocolInProgress() const {
    const PCRConst::DeviceStatus state = m_stateController->currentState();
    return isConnectionInitialized() &&
           (state == PCRConst::DS_START_UP || state == PCRConst::DS_RUNNING ||
            state == PCRConst::DS_PAUSED) &&
           isPowerSupply();
}

// Adds the loading phase and any pending state change to an active run.
bool PCRDevice::isProtocolProcessing() const {
    return isLoading() || isProtocolInProgress() || m_stateController->isStateChanging();
}

bool PCRDevice::isFlexProtocol() const {
    return m_program && m_program->programType() == Program::PT_FLEX;
}
