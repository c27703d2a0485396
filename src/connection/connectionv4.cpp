/*
 * Carries the generation-4 protocol over a CTP transfer engine. Outgoing messages are a type byte
 * followed by a delimited protobuf body; incoming payloads are dispatched on their type byte.
 * Initialisation runs four steps in order: software settings, CTP version, machine settings and
 * current program. Each step is sent and retried through InitialisationRetry. The
 * software-settings step ends when the engine confirms delivery, and the others end on the
 * device's answer. The last step marks the device initialised and asks for the state stream
 * through StateStreamRequest. Machine-setting changes wait in m_pendingSettings, are merged into
 * settings the device sends, and are written whenever no write of them is still in the engine.
 */
#include "connection/connectionv4.h"

#include <algorithm>
#include <limits>

#include "connection/ctpmessages.h"
#include "connection/initialisationretry.h"
#include "connection/statestreamrequest.h"
#include "core/programv4.h"
#include "logging/logger.h"
#include "protocol/ctpmanager.h"
#include "protocol/protoio.h"
#include "utils/helpers.h"
#include "utils/oneshottimer.h"

namespace {
// Passed to extractMessageType, so only types the generation-4 schema knows are recognised.
bool isMessageTypeV4(int type) {
    return ProtocolV4::MessageType_IsValid(type);
}

// The name of each initialisation step for the log, in the order of the steps.
const char* const g_initStepNames[] = {"software settings", "CTP version", "machine settings",
                                       "current program"};

} // namespace

ConnectionV4::ConnectionV4(QObject* parent)
    : CtpGenerationConnection(parent) {
    // Starts with an empty ProgramV4, so m_hasProgramMessage is true from the start.
    setProgram(ProgramPtr(new ProgramV4()));
}

ConnectionV4::~ConnectionV4() = default;

// ---- Getters ----

QString ConnectionV4::modelName() const {
    QReadLocker locker(&m_lock);
    return CtpMessages::fromUtf8(m_machineSettings.basename());
}

QString ConnectionV4::serialNumber() const {
    QReadLocker locker(&m_lock);
    return CtpMessages::fromUtf8(m_machineSettings.serialnumber());
}

bool ConnectionV4::supportsPCRProtocol() const {
    QReadLocker locker(&m_lock);
    // The device reports each capability as 1 when supported; any other value counts as
    // unsupported.
    return m_machineSettings.pcr() == 1;
}

bool ConnectionV4::supportsHeatBlockProtocol() const {
    QReadLocker locker(&m_lock);
    return m_machineSettings.hb() == 1;
}

bool ConnectionV4::supportsLinearRampProtocol() const {
    QReadLocker locker(&m_lock);
    return m_machineSettings.lr() == 1;
}

bool ConnectionV4::supportsFlexProtocol() const {
    QReadLocker locker(&m_lock);
    return m_machineSettings.flex() == 1;
}

bool ConnectionV4::supportsAutoStart() const {
    QReadLocker locker(&m_lock);
    return m_machineSettings.autostart() == 1;
}

bool ConnectionV4::isDeviceBusy() const {
    QReadLocker locker(&m_lock);
    return m_deviceBusy;
}

// ---- Framing ----

QByteArray
ConnectionV4::serializeDelimetedToByteArray(const google::protobuf::MessageLite* message) const {
    // An empty array means the message could not be framed; sendMessage and sendCurrentProgram
    // test for this.
    return message ? ProtoIO::serializeDelimited(*message) : QByteArray();
}

bool ConnectionV4::parseDelimetedFromByteArray(google::protobuf::Message* message,
                                               const QByteArray& payload) const {
    return message && ProtoIO::parseDelimited(*message, payload);
}

void ConnectionV4::sendMessage(ProtocolV4::MessageType type,
                               const google::protobuf::MessageLite& message) {
    const QByteArray body = serializeDelimetedToByteArray(&message);
    if (body.isEmpty()) {
        qCCritical(CTPLogs) << "Message of type" << type << "could not be framed; not sent";
        return;
    }
    // Example: an Action goes out as one byte of ProtocolV4::ACTION followed by the action's
    // delimited body.
    sendMessageToTPManager(QByteArray(1, char(type)) + body);
}

void ConnectionV4::sendMessageToTPManager(const QByteArray& payload) {
    if (!inOwnThread()) {
        // The call is re-posted into the connection's own thread with a copy of the payload, so
        // the engine is reached from that thread.
        QMetaObject::invokeMethod(
            this, [this, payload] { sendMessageToTPManager(payload); }, Qt::QueuedConnection);
        return;
    }
    // A closed link or a missing engine is reported as not sent, so program reads and run commands
    // learn that the message never left.
    if (!isConnected() || !m_tpManager) {
        reportNotSent(payload, "the link is closed");
    } else if (!m_tpManager->sendPayload(payload)) {
        reportNotSent(payload, "refused by the transfer engine");
    }
}

void ConnectionV4::reportNotSent(const QByteArray& payload, const char* reason) {
    // An empty payload is logged as type 0.
    const int type = payload.isEmpty() ? 0 : static_cast<quint8>(payload.at(0));
    qCWarning(CTPLogs) << "Message of type" << type << "not sent:" << reason;
    // A program read that never left is reported, so no one keeps waiting for its answer.
    if (isAction<ProtocolV4::Action>(payload, ProtocolV4::ACTION,
                                     ProtocolV4::GET_CURRENT_PROGRAM)) {
        programReadNotSent();
    }
    emit messageNotSent(type);
    reportRunCommandNotSent<ProtocolV4::Action>(payload, ProtocolV4::ACTION, ProtocolV4::SET_STATE);
}

void ConnectionV4::prepareTPManagerConnections(int answerResendTimeouts) {
    // The busy signal only sets the flag; onMessageTransferFinished clears it again on the next
    // completed transfer.
    connect(m_tpManager, &TPManager::deviceBusy, this, [this] {
        qCInfo(CTPLogs) << "Cannot connect to device - device is busy.";
        setDeviceBusy(true);
    });
    connect(m_tpManager, &TPManager::payload, this, &ConnectionV4::handleProtobufMessage);
    connect(m_tpManager, &TPManager::transferSessionFinished, this,
            &ConnectionV4::onMessageTransferFinished);
    connect(m_tpManager, &TPManager::transferFailed, this, &ConnectionV4::onTransferFailed);
    // Left behind by a closed link: reported, never asked again on that link.
    connect(m_tpManager, &TPManager::transferAbandoned, this,
            [this](const QByteArray& payload) { reportNotSent(payload, "the link closed"); });
    // The retry gets three things: the engine's resend timeout, a test for whether steps may still
    // be asked (connected and initialisation not ended), and a test for whether the engine is
    // receiving.
    m_initRetry = new InitialisationRetry(
        m_tpManager->resendTimeout(), [this] { return isConnected() && !isInitialisationEnded(); },
        [this] { return m_tpManager->isReceiving(); }, this, CTPLogs(), answerResendTimeouts);
    connect(m_initRetry, &InitialisationRetry::progressed, this,
            &Connection::initialisationProgressed);
    // Before the relay, so that the attempt has ended when the device hears of it.
    connect(m_initRetry, &InitialisationRetry::gaveUp, this, [this] { markAttemptGivenUp(); });
    connect(m_initRetry, &InitialisationRetry::gaveUp, this, &Connection::initialisationFailed);
    connect(m_tpManager, &TPManager::receptionProgressed, m_initRetry,
            &InitialisationRetry::answerFrameReceived);
    // After the payload's own handler, which may have taken it as the answer.
    connect(m_tpManager, &TPManager::receptionEnded, m_initRetry,
            &InitialisationRetry::receptionEnded);
    // The request for the state stream waits for its answer, the first state, as a step
    // does.
    m_stateStream = new StateStreamRequest(
        m_tpManager, [this] { return isConnected() && isInitialisationEnded(); },
        [this] { sendEnablePCRStates(); }, answerResendTimeouts, this, CTPLogs());
    // A stream request that is never answered gives up the attempt as a whole.
    connect(m_stateStream, &StateStreamRequest::gaveUp, this, [this] {
        markAttemptGivenUp();
        stateStreamNotAnswered();
    });
}

// ---- Initialisation sequence ----

void ConnectionV4::startInitialisation() {
    // A new attempt: it asks what it needs again.
    m_attemptGivenUp = false;
    // Also when the link came back on its own: the requests for the state stream not
    // taken so far still count, as a step's unanswered asks do.
    enterInitStep(InitStep::SoftwareSettings);
}

void ConnectionV4::giveUpAttempt() {
    // The steps and the stream request are stopped first, then the attempt is marked given up;
    // writeChangedSettings and writeBackPendingSettings check that mark.
    resetInitialisation();
    markAttemptGivenUp();
}

void ConnectionV4::giveUpWaitingSettings() {
    // Given up once no write of the change is on its way.
    writeBackPendingSettings();
}

void ConnectionV4::resetInitialisation() {
    endStateStreamRequest();
    if (m_initRetry) {
        m_initRetry->reset();
    }
}

void ConnectionV4::enterInitStep(InitStep step) {
    if (!m_initRetry) {
        // Without an engine nothing is delivered, nor retried.
        sendInitRequest(step);
        return;
    }
    // m_initStep is the step that isInitRequest and isInitStepUnderWay compare against.
    m_initStep = step;
    m_initRetry->begin(initStepName(step), [this, step] { sendInitRequest(step); });
}

QString ConnectionV4::initStepName(InitStep step) {
    // The name table is indexed by the enum's value, so InitStep's order must match it, from 0
    // (software settings) to 3 (current program).
    return QString::fromLatin1(g_initStepNames[int(step)]);
}

void ConnectionV4::sendInitRequest(InitStep step) {
    switch (step) {
    case InitStep::SoftwareSettings:
        sendSoftwareSettings(false);
        break;
    case InitStep::CtpVersion:
        askCtpVersion();
        break;
    case InitStep::MachineSettings:
        askMachineSettings();
        break;
    case InitStep::Program:
        askProgram();
        break;
    }
}

void ConnectionV4::forgetLateAnswers(InitStep step) {
    // Called before a request made outside the sequence, so its answer comes back as Unasked
    // rather than Late and is not dropped.
    if (m_initRetry) {
        m_initRetry->forgetLateAnswers(initStepName(step));
    }
}

ConnectionV4::InitAnswer ConnectionV4::initAnswerOf(InitStep step) {
    // Awaited while this step is under way; Late when the retry reports an earlier ask of the step
    // as late; Unasked otherwise.
    if (isInitStepUnderWay(step)) {
        return InitAnswer::Awaited;
    }
    return m_initRetry && m_initRetry->isLateAnswer(initStepName(step)) ? InitAnswer::Late
                                                                        : InitAnswer::Unasked;
}

bool ConnectionV4::isInitStepUnderWay(InitStep step) const {
    return m_initRetry && m_initRetry->isActive() && m_initStep == step;
}

bool ConnectionV4::isInitRequest(const QByteArray& payload) const {
    if (!m_initRetry || !m_initRetry->isActive() || payload.isEmpty()) {
        return false;
    }
    const int type = static_cast<quint8>(payload.at(0));
    // Software settings are a message type of their own; the other steps are all actions, so the
    // payload is parsed and told apart by action type.
    if (m_initStep == InitStep::SoftwareSettings) {
        return type == ProtocolV4::SOFTWARE_SETTINGS;
    }
    ProtocolV4::Action action;
    if (type != ProtocolV4::ACTION || !parseDelimetedFromByteArray(&action, payload.mid(1))) {
        return false;
    }
    switch (m_initStep) {
    case InitStep::CtpVersion:
        return action.type() == ProtocolV4::GET_CTP_VER;
    case InitStep::MachineSettings:
        return action.type() == ProtocolV4::GET_MACHINE_SETTINGS;
    case InitStep::Program:
        return action.type() == ProtocolV4::GET_CURRENT_PROGRAM;
    case InitStep::SoftwareSettings:
        break;
    }
    return false;
}

// ---- Outgoing ----

void ConnectionV4::sendActionMessage(ProtocolV4::ActionType type, ProtocolV4::Status status) {
    ProtocolV4::Action action;
    action.set_type(type);
    action.set_status(status);
    sendAction(&action);
}

void ConnectionV4::sendAction(ProtocolV4::Action* action) {
    if (action) {
        sendMessage(ProtocolV4::ACTION, *action);
    }
}

void ConnectionV4::getProgramFromDevice() {
    forgetLateAnswers(InitStep::Program);
    askProgram();
}

void ConnectionV4::askProgram() {
    qCInfo(CTPLogs) << "Send GET_CURRENT_PROGRAM action message";
    // The read is marked as asked before sending, so a failure reported during the send already
    // finds it.
    programReadAsked();
    sendActionMessage(ProtocolV4::GET_CURRENT_PROGRAM, ProtocolV4::RUNNING);
}

void ConnectionV4::sendCurrentProgram() {
    qCInfo(CTPLogs) << "Send PCR_PROTOCOL message";
    ProtocolV4::PCRProtocol message;
    {
        QReadLocker locker(&m_lock);
        if (!m_hasProgramMessage) {
            qCWarning(CTPLogs) << "No generation-4 program to send; nothing sent";
            return;
        }
        // The message is copied under the read lock, so framing runs without holding it.
        message = m_programMessage;
    }
    const QByteArray body = serializeDelimetedToByteArray(&message);
    clearStartDate();
    if (body.isEmpty()) {
        qCCritical(CTPLogs) << "The program could not be framed; not sent";
        return;
    }
    // The framed body is handed over before it is queued to the engine.
    programUploadHandedOver(body);
    sendMessageToTPManager(QByteArray(1, char(ProtocolV4::PCR_PROTOCOL)) + body);
}

void ConnectionV4::sendMachineSettings() {
    qCInfo(CTPLogs) << "Send MACHINE_SETTINGS message";
    ProtocolV4::MachineSettings settings;
    {
        QReadLocker locker(&m_lock);
        settings = m_machineSettings;
    }
    // Each write is counted, so onTransferFailed drops the change after
    // PendingSettings::sc_maxWrites refused writes.
    m_pendingSettings.countWrite();
    sendMessage(ProtocolV4::MACHINE_SETTINGS, settings);
}

void ConnectionV4::getMachineSettings() {
    forgetLateAnswers(InitStep::MachineSettings);
    askMachineSettings();
}

void ConnectionV4::askMachineSettings() {
    qCInfo(CTPLogs) << "Send GET_MACHINE_SETTINGS action message";
    sendActionMessage(ProtocolV4::GET_MACHINE_SETTINGS, ProtocolV4::RUNNING);
}

void ConnectionV4::setMachineName(const QString& newMachineName) {
    if (!inOwnThread()) {
        QMetaObject::invokeMethod(
            this, [this, newMachineName] { setMachineName(newMachineName); }, Qt::QueuedConnection);
        return;
    }
    // Cut at a character boundary, so that the device never holds a broken name.
    const QByteArray name =
        PCRConst::trimToByteLength(newMachineName, PCRConst::machineNameMaxLength()).toUtf8();
    qCInfo(CTPLogs) << "Set machine name to:" << name;
    // The change is held as pending with a fresh write count, and it is also shown at once in
    // m_machineSettings.
    m_pendingSettings.setName(name.toStdString());
    m_pendingSettings.resetWrites();
    {
        QWriteLocker locker(&m_lock);
        m_machineSettings.set_machinename(name.toStdString());
    }
    writeChangedSettings();
}

void ConnectionV4::setAutoStartOn(const bool& on) {
    if (!inOwnThread()) {
        // Copied by value, since the referenced bool may not outlive the queued call.
        const bool value = on;
        QMetaObject::invokeMethod(
            this, [this, value] { setAutoStartOn(value); }, Qt::QueuedConnection);
        return;
    }
    // Before the device's settings arrive, the wish is kept; mergePendingSettings drops it then if
    // the device lacks the feature.
    if (m_machineSettingsReceived && !supportsAutoStart()) {
        qCWarning(CTPLogs) << "This device does not support auto start feature";
        return;
    }
    qCInfo(CTPLogs) << "Set auto start feature to:" << on;
    m_pendingSettings.setAutoStart(on);
    m_pendingSettings.resetWrites();
    {
        QWriteLocker locker(&m_lock);
        m_machineSettings.set_autostarton(on ? 1 : 0);
    }
    writeChangedSettings();
}

void ConnectionV4::writeChangedSettings() {
    if (giveUpOnClosedLink()) {
        return;
    }
    if (m_attemptGivenUp) {
        // Not written: told as not taken once no write of it is on its way.
        writeBackPendingSettings();
        return;
    }
    // The write waits, and handleMachineSettings merges the change into what the device sends and
    // writes it back.
    if (!m_machineSettingsReceived) {
        qCInfo(CTPLogs) << "Machine settings not received yet; the change is sent after them";
        return;
    }
    sendMachineSettings();
}

void ConnectionV4::setProgram(ProgramPtr program) {
    // The cast is done outside the lock. A program of another generation is still held, but it
    // leaves no message to send.
    const auto programV4 = qSharedPointerDynamicCast<ProgramV4>(program);
    QWriteLocker locker(&m_lock);
    holdProgram(program);
    m_hasProgramMessage = !programV4.isNull();
    if (programV4) {
        m_programMessage.CopyFrom(*programV4->pcrProtocol());
    } else {
        m_programMessage.Clear();
        qCWarning(CTPLogs) << "The program handed over is not a generation-4 program";
    }
}

void ConnectionV4::setState(const int& state) {
    qCInfo(CTPLogs) << "Send SET_STATE action message:" << state;
    // Only values of ProtocolV4::Status are sent; any other number is dropped with a warning.
    if (!ProtocolV4::Status_IsValid(state)) {
        qCWarning(CTPLogs) << "No device status" << state << "; nothing sent";
        return;
    }
    sendActionMessage(ProtocolV4::SET_STATE, static_cast<ProtocolV4::Status>(state));
}

void ConnectionV4::getCtpVersion() {
    forgetLateAnswers(InitStep::CtpVersion);
    askCtpVersion();
}

void ConnectionV4::askCtpVersion() {
    qCInfo(CTPLogs) << "Send GET_CTP_VER action message";
    sendActionMessage(ProtocolV4::GET_CTP_VER, ProtocolV4::RUNNING);
}

void ConnectionV4::sendEnablePCRStates() {
    qCInfo(CTPLogs) << "Send START_SEND_CURRENT_STATE action message";
    sendActionMessage(ProtocolV4::START_SEND_CURRENT_STATE, ProtocolV4::RUNNING);
}

void ConnectionV4::sendDisablePCRStates() {
    qCInfo(CTPLogs) << "Send STOP_SEND_CURRENT_STATE action message";
    sendActionMessage(ProtocolV4::STOP_SEND_CURRENT_STATE, ProtocolV4::RUNNING);
}

void ConnectionV4::setDeviceBusy(bool busy) {
    {
        QWriteLocker locker(&m_lock);
        // Only a real change is stored and signalled, so repeated busy reports emit once.
        if (m_deviceBusy == busy) {
            return;
        }
        m_deviceBusy = busy;
    }
    // Emitted after the lock is released, so slots may call isDeviceBusy.
    emit deviceBusyChanged(busy);
}

void ConnectionV4::calculateStartTime() {
    // Example: a state at 3 s sets the start time from 3. A state at 120 s changes it only when no
    // start date is held yet.
    constexpr quint32 justStarted = 5;
    quint32 elapsed = 0;
    {
        QReadLocker locker(&m_lock);
        elapsed = m_pcrState.timeinsec();
    }
    if (isStartDateNull() || elapsed < justStarted) {
        // The elapsed seconds are capped at the largest int before conversion.
        updateStartTime(int(qMin<quint32>(elapsed, quint32(std::numeric_limits<int>::max()))));
    }
}

// ---- Incoming ----

void ConnectionV4::handleProtobufMessage(QByteArray serialized) {
    if (serialized.isEmpty()) {
        return;
    }
    // A copy is handed to extractMessageType, and the handlers then parse what it leaves as the
    // body.
    QByteArray message = serialized;
    switch (CtpMessages::extractMessageType(message, &isMessageTypeV4)) {
    case ProtocolV4::CURRENT_STATE:
        handleState(message);
        break;
    case ProtocolV4::ACTION:
        // Actions coming from the device carry nothing this connection uses.
        break;
    case ProtocolV4::PCR_PROTOCOL:
        handleProgram(message);
        break;
    case ProtocolV4::SHORT_PCR_PROTOCOL:
        qCWarning(CTPLogs) << "ERROR: No transfer of short protocols";
        break;
    case ProtocolV4::MACHINE_SETTINGS:
        handleMachineSettings(message);
        break;
    case ProtocolV4::SOFTWARE_SETTINGS:
        qCWarning(CTPLogs) << "Software Settings parse error";
        break;
    // A busy device is flagged until a transfer completes again.
    case ProtocolV4::DEVICE_BUSY:
        qCWarning(CTPLogs) << "Device is busy";
        setDeviceBusy(true);
        break;
    case ProtocolV4::EEPROM_READY:
    case ProtocolV4::EEPROM_BUSY:
        qCWarning(CTPLogs) << "Received deprecated message";
        qCWarning(CTPLogs) << "Unhandled messageType.";
        break;
    case ProtocolV4::CTP_VER:
        handleCtpVersion(message);
        break;
    default:
        qCWarning(CTPLogs).noquote() << "Invalid message: " << CtpMessages::hexForLog(message);
        break;
    }
    // The device is heard again: a settings change it did not confirm goes now.
    writeBackPendingSettings();
}

void ConnectionV4::handleState(const QByteArray& message) {
    ProtocolV4::PCRState state;
    if (!parseDelimetedFromByteArray(&state, message)) {
        qCWarning(CTPLogs) << "PCR state parse error";
        return;
    }
    qCInfo(CTPLogs) << "PCR state received -------> Status" << state.status()
                    << "TIME:" << state.timeinsec() << "BLOCK TEMP:" << state.blocktemp()
                    << "LID TEMP:" << state.lidtemp() << "REMAIN:" << state.remainingtimeinsec();
    {
        QWriteLocker locker(&m_lock);
        // The new state is swapped in under the write lock, and the old one is discarded with the
        // local.
        m_pcrState.Swap(&state);
    }
    // The device streams: the request for the stream is answered.
    endStateStreamRequest();
    endGivenUpAttemptOnState();
    // Runs after the swap, because it reads the new time from m_pcrState.
    calculateStartTime();
    emit chartDataReceived(ChartData(double(timeInSec()), double(blockTemp())));
    setCurrentState(
        PCR::pcrStateStatusToPCRConstDeviceStatus(static_cast<ProtocolV4::Status>(status())));
    emit dataUpdated();
}

void ConnectionV4::handleProgram(const QByteArray& message) {
    const InitAnswer answer = initAnswerOf(InitStep::Program);
    // A late program answer is dropped whole and never relayed.
    if (answer == InitAnswer::Late) {
        programAnswerDropped();
        return;
    }
    // An Unasked answer, such as one to getProgramFromDevice, is relayed but ends no step.
    relayProgramAnswer(message, 4);
    if (answer == InitAnswer::Awaited) {
        m_initRetry->answered();
        // The program is the last step, so the device is marked initialised and the state stream
        // is asked for.
        if (!isInitialisationEnded()) {
            setIsDeviceInitialized(true);
            askStateStream();
        }
    }
}

void ConnectionV4::handleMachineSettings(const QByteArray& message) {
    ProtocolV4::MachineSettings settings;
    if (!parseDelimetedFromByteArray(&settings, message)) {
        qCWarning(CTPLogs) << "Machine Settings parse error";
        // Unreadable settings clear the initialised flag, and the step stays unanswered for the
        // retry.
        setIsDeviceInitialized(false);
        return;
    }
    const InitAnswer answer = initAnswerOf(InitStep::MachineSettings);
    if (answer == InitAnswer::Late) {
        return;
    }
    // The name is converted before the pending change is merged in over it.
    settings.set_machinename(CtpMessages::machineNameFromDevice(settings.machinename()));
    mergePendingSettings(settings);
    {
        QWriteLocker locker(&m_lock);
        m_machineSettings.Swap(&settings);
    }
    // From here on, setting changes are written at once instead of waiting.
    m_machineSettingsReceived = true;
    emit dataUpdated();
    // A change merged into the received settings goes back to the device now.
    writeBackPendingSettings();
    if (answer == InitAnswer::Awaited) {
        m_initRetry->answered();
        if (!isInitialisationEnded()) {
            enterInitStep(InitStep::Program);
        }
    }
}

void ConnectionV4::mergePendingSettings(ProtocolV4::MachineSettings& settings) {
    // A pending auto start is dropped when the device reports it lacks the feature, so it is never
    // written.
    if (m_pendingSettings.hasAutoStart() && settings.autostart() != 1) {
        qCWarning(CTPLogs) << "This device does not support auto start feature";
        m_pendingSettings.dropAutoStart();
    }
    m_pendingSettings.mergeInto(settings);
}

void ConnectionV4::writeBackPendingSettings() {
    // If nothing is pending or a MACHINE_SETTINGS payload is still in the engine, nothing happens;
    // onMessageTransferFinished calls this again after the delivery.
    if (m_pendingSettings.isEmpty() || settingsWriteUnderWay()) {
        return;
    }
    if (m_attemptGivenUp) {
        giveUpChangeOfGivenUpAttempt();
    } else if (m_machineSettingsReceived) {
        sendMachineSettings();
    }
}

bool ConnectionV4::settingsWriteUnderWay() const {
    // Looks for the type among the payloads the engine still holds.
    return m_tpManager &&
           CtpMessages::containsType(m_tpManager->pendingPayloads(), ProtocolV4::MACHINE_SETTINGS);
}

void ConnectionV4::onSettingsDelivered(const QByteArray& message) {
    ProtocolV4::MachineSettings delivered;
    if (!parseDelimetedFromByteArray(&delivered, message)) {
        return;
    }
    // A change is settled once a message that carries it has arrived.
    m_pendingSettings.resetWrites();
    settlePendingWith(delivered);
}

void ConnectionV4::handleCtpVersion(const QByteArray& message) {
    ProtocolV4::CTP_version version;
    if (!parseDelimetedFromByteArray(&version, message)) {
        qCWarning(CTPLogs) << "CTP version parse error";
        setIsDeviceInitialized(false);
        return;
    }
    const InitAnswer answer = initAnswerOf(InitStep::CtpVersion);
    if (answer == InitAnswer::Late) {
        return;
    }
    {
        QWriteLocker locker(&m_lock);
        m_ctpVersion.Swap(&version);
    }
    if (answer == InitAnswer::Awaited) {
        m_initRetry->answered();
        if (!isInitialisationEnded()) {
            enterInitStep(InitStep::MachineSettings);
        }
    }
}

void ConnectionV4::onMessageTransferFinished(QByteArray messageData) {
    // The device took a transfer: it is no longer busy.
    setDeviceBusy(false);
    if (messageData.isEmpty()) {
        return;
    }
    // The type byte decides which of the branches below applies; actions are parsed further by
    // isAction.
    const int type = static_cast<quint8>(messageData.at(0));
    if (isAction<ProtocolV4::Action>(messageData, ProtocolV4::ACTION,
                                     ProtocolV4::GET_CURRENT_PROGRAM)) {
        programReadDelivered();
    }
    if (isAction<ProtocolV4::Action>(messageData, ProtocolV4::ACTION,
                                     ProtocolV4::START_SEND_CURRENT_STATE)) {
        // Delivered: the first state, its answer, is awaited from now on.
        m_stateStream->delivered();
    }
    if (type == ProtocolV4::SOFTWARE_SETTINGS && m_attemptGivenUp) {
        // Confirmed after the attempt was given up: the device is asked nothing more
        // until a new attempt introduces the application again.
        qCInfo(CTPLogs) << "The software settings were confirmed after the attempt was given "
                           "up; nothing more is asked";
    } else if (type == ProtocolV4::SOFTWARE_SETTINGS) {
        // Software settings count as answered by their delivery, and the CTP version is asked
        // next. Outside the sequence it is asked directly, with late answers forgotten.
        if (isInitStepUnderWay(InitStep::SoftwareSettings)) {
            m_initRetry->answered();
            enterInitStep(InitStep::CtpVersion);
        } else {
            getCtpVersion();
        }
        if (isInitialisationEnded()) {
            // A link that came back while initialised: a device that stopped streaming
            // when it lost the link streams again, as at initialisation; one that never
            // stopped is told what it already does. A request still unanswered from the
            // old link counts as unanswered.
            askStateStream();
        }
    } else if (isInitRequest(messageData)) {
        // Delivered: the answer is awaited from now on.
        m_initRetry->delivered();
    } else if (type == ProtocolV4::MACHINE_SETTINGS) {
        // Passes the body without its type byte.
        onSettingsDelivered(messageData.mid(1));
    }
    // The device takes transfers again: a settings change that was not delivered goes now.
    writeBackPendingSettings();
}

void ConnectionV4::onTransferFailed(const QByteArray& payload) {
    reportNotSent(payload, "not confirmed by the device");
    // A failed step request is handed back to the retry, which sends it again.
    if (isInitRequest(payload)) {
        m_initRetry->retry();
    }
    if (isAction<ProtocolV4::Action>(payload, ProtocolV4::ACTION,
                                     ProtocolV4::START_SEND_CURRENT_STATE)) {
        m_stateStream->notDelivered();
    }
    // Only a failed settings write goes on to the handling below.
    if (CtpMessages::typeOf(payload) != ProtocolV4::MACHINE_SETTINGS) {
        return;
    }
    // After sc_maxWrites failed writes the change is dropped. Otherwise it goes again only through
    // a later writeBackPendingSettings, such as after the next delivery.
    if (m_pendingSettings.writesExhausted()) {
        dropRefusedSettings();
    } else if (m_attemptGivenUp) {
        // Not written again while the attempt stands given up.
        writeBackPendingSettings();
    }
}

void ConnectionV4::askStateStream() {
    if (!m_stateStream) {
        // Without a request object, the stream is asked once and nothing waits for its answer.
        sendEnablePCRStates();
        return;
    }
    m_stateStream->ask();
}

void ConnectionV4::endStateStreamRequest() {
    if (m_stateStream) {
        m_stateStream->end();
    }
}

void ConnectionV4::dropRefusedSettings() {
    // Its own settings are read again only while the attempt goes on.
    qCWarning(CTPLogs).nospace() << "The device did not take the machine settings in "
                                 << PendingSettings::sc_maxWrites
                                 << " attempts; the change is dropped"
                                 << (m_attemptGivenUp ? ""
                                                      : " and its own settings are read again");
    giveUpSettingsChange();
    if (!m_attemptGivenUp) {
        // The answer replaces m_machineSettings, which still showed the dropped change.
        getMachineSettings();
    }
}
