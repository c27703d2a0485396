#include "connection/connectionv3.h"

#include "connection/ctpmessages.h"
#include "connection/initialisationretry.h"
#include "connection/statestreamrequest.h"
#include "core/programv3.h"
#include "logging/logger.h"
#include "protocol/ctpmanager.h"
#include "protocol/protoio.h"
#include "utils/helpers.h"
#include "utils/oneshottimer.h"

namespace {
bool isMessageTypeV3(int type) {
    return ProtocolV3::MessageType_IsValid(type);
}

// The serial number is defined on 11 bytes; a shorter field shows the bytes present.
constexpr int sc_serialNumberBytes = 11;
// A state whose elapsed run time is below this many seconds starts the run anew.
constexpr quint32 sc_justStarted = 5;

const QString g_stepSoftwareSettings = QStringLiteral("software settings");
const QString g_stepMachineSettings = QStringLiteral("machine settings");
} // namespace

ConnectionV3::ConnectionV3(QObject* parent, int eepromBusyTimeout)
    : CtpGenerationConnection(parent)
    , m_eepromBusyTimer(
          OneShotTimer::create(QStringLiteral("eepromBusy"), eepromBusyTimeout, this)) {
    setProgram(ProgramPtr(new ProgramV3()));
    connect(m_eepromBusyTimer, &OneShotTimer::timeout, this, &ConnectionV3::onEepromBusyTimeout);
    connect(this, &Connection::isHandleConnectedChanged, this,
            &ConnectionV3::onHandleConnectedChanged);
}

ConnectionV3::~ConnectionV3() = default;

// ---- Getters ----

QString ConnectionV3::modelName() const {
    // The generation-3 settings carry no model.
    return QStringLiteral("vela16");
}

QString ConnectionV3::serialNumber() const {
    QReadLocker locker(&m_lock);
    return QString::fromLatin1(QByteArray::fromStdString(m_machineSettings.serialnumber())
                                   .left(sc_serialNumberBytes)
                                   .toHex()
                                   .toUpper());
}

bool ConnectionV3::supportsPCRProtocol() const {
    return true;
}

bool ConnectionV3::supportsHeatBlockProtocol() const {
    return true;
}

bool ConnectionV3::supportsLinearRampProtocol() const {
    return true;
}

bool ConnectionV3::supportsFlexProtocol() const {
    return true;
}

bool ConnectionV3::supportsAutoStart() const {
    return true;
}

bool ConnectionV3::isEepromBusy() const {
    QReadLocker locker(&m_lock);
    return m_eepromBusy;
}

bool ConnectionV3::isDeviceBusy() const {
    QReadLocker locker(&m_lock);
    return m_deviceBusy;
}

// ---- Framing ----

int ConnectionV3::extractMessageTypeV3(QByteArray& payload) {
    return CtpMessages::extractMessageType(payload, &isMessageTypeV3);
}

QByteArray
ConnectionV3::serializeDelimetedToByteArray(const google::protobuf::MessageLite* message) const {
    return message ? ProtoIO::serializeDelimited(*message) : QByteArray();
}

bool ConnectionV3::parseDelimetedFromByteArray(google::protobuf::Message* message,
                                               const QByteArray& payload) const {
    return message && ProtoIO::parseDelimited(*message, payload);
}

void ConnectionV3::sendFramed(int type, const google::protobuf::MessageLite& message) {
    const QByteArray payload = CtpMessages::frame(type, message);
    if (payload.isEmpty()) {
        qCritical() << "Message of type" << type << "could not be framed; not sent";
        return;
    }
    sendMessageToTPManager(payload);
}

void ConnectionV3::sendMessageToTPManager(const QByteArray& payload) {
    if (!inOwnThread()) {
        QMetaObject::invokeMethod(
            this, [this, payload] { sendMessageToTPManager(payload); }, Qt::QueuedConnection);
        return;
    }
    if (!isConnected() || !m_tpManager) {
        reportNotSent(payload, "the link is closed");
    } else if (!m_tpManager->sendPayload(payload)) {
        reportNotSent(payload, "refused by the transfer engine");
    }
}

void ConnectionV3::prepareTPManagerConnections(int answerResendTimeouts) {
    connect(m_tpManager, &TPManager::deviceBusy, this, &ConnectionV3::onDeviceBusy);
    connect(m_tpManager, &TPManager::payload, this, &ConnectionV3::handleProtobufMessage);
    connect(m_tpManager, &TPManager::transferSessionFinished, this,
            &ConnectionV3::onMessageTransferFinished);
    connect(m_tpManager, &TPManager::transferFailed, this, &ConnectionV3::onTransferFailed);
    // Left behind by a closed link: reported, never asked again on that link.
    connect(m_tpManager, &TPManager::transferAbandoned, this,
            [this](const QByteArray& payload) { reportNotSent(payload, "the link closed"); });
    m_initRetry = new InitialisationRetry(
        m_tpManager->resendTimeout(), [this] { return isConnected() && !isInitialisationEnded(); },
        [this] { return m_tpManager->isReceiving(); }, this, *QLoggingCategory::defaultCategory(),
        answerResendTimeouts);
    connect(m_initRetry, &InitialisationRetry::progressed, this,
            &Connection::initialisationProgressed);
    // The software settings are the request that makes the device stream: unanswered,
    // no state comes.
    connect(m_initRetry, &InitialisationRetry::gaveUp, this, [this](const QString& step) {
        markAttemptGivenUp();
        if (step == g_stepSoftwareSettings) {
            stateStreamNotAnswered();
        } else {
            emit initialisationFailed();
        }
    });
    connect(m_tpManager, &TPManager::receptionProgressed, m_initRetry,
            &InitialisationRetry::answerFrameReceived);
    // After the payload's own handler, which may have taken it as the answer.
    connect(m_tpManager, &TPManager::receptionEnded, m_initRetry,
            &InitialisationRetry::receptionEnded);
    // Once the sequence has ended, the software settings of a link that came back on its
    // own ask the device to stream again, and wait for their answer, the first state.
    m_stateStream = new StateStreamRequest(
        m_tpManager, [this] { return isConnected() && isInitialisationEnded(); },
        [this] { sendSoftwareSettings(false); }, answerResendTimeouts, this,
        *QLoggingCategory::defaultCategory());
    connect(m_stateStream, &StateStreamRequest::gaveUp, this, [this] {
        markAttemptGivenUp();
        stateStreamNotAnswered();
    });
}

// ---- Initialisation sequence ----

void ConnectionV3::startInitialisation() {
    // A new attempt: it asks what it needs again.
    m_attemptGivenUp = false;
    if (!m_initRetry) {
        sendSoftwareSettings(false);
    } else if (isInitialisationEnded()) {
        // A link that came back on its own: a request still unanswered from the old link
        // counts as unanswered.
        m_stateStream->ask();
    } else {
        m_initRetry->begin(g_stepSoftwareSettings, [this] { sendSoftwareSettings(false); });
    }
}

void ConnectionV3::resetInitialisation() {
    if (m_initRetry) {
        m_initRetry->reset();
        m_stateStream->end();
    }
}

void ConnectionV3::giveUpAttempt() {
    resetInitialisation();
    markAttemptGivenUp();
}

void ConnectionV3::giveUpWaitingSettings() {
    // Given up once no write of the change is on its way.
    writeSettingsWhenPossible();
}

bool ConnectionV3::isInitRequest(const QByteArray& payload) const {
    if (!m_initRetry || !m_initRetry->isActive()) {
        return false;
    }
    const int type = CtpMessages::typeOf(payload);
    if (m_initRetry->step() == g_stepSoftwareSettings) {
        return type == ProtocolV3::SOFTWARE_SETTINGS;
    }
    ProtocolV3::Action action;
    return type == ProtocolV3::ACTION && parseDelimetedFromByteArray(&action, payload.mid(1)) &&
           action.type() == ProtocolV3::GET_MACHINE_SETTINGS;
}

// ---- Outgoing ----

void ConnectionV3::sendActionMessage(ProtocolV3::ActionType type, ProtocolV3::Status status) {
    ProtocolV3::Action action;
    action.set_type(type);
    action.set_status(status);
    sendAction(&action);
}

void ConnectionV3::sendAction(ProtocolV3::Action* action) {
    if (action) {
        sendFramed(ProtocolV3::ACTION, *action);
    }
}

void ConnectionV3::getProgramFromDevice() {
    qInfo() << "Send get program from device";
    programReadAsked();
    sendActionMessage(ProtocolV3::GET_CURRENT_PROGRAM, ProtocolV3::RUNNING);
}

void ConnectionV3::sendCurrentProgram() {
    if (!inOwnThread()) {
        QMetaObject::invokeMethod(this, &ConnectionV3::sendCurrentProgram, Qt::QueuedConnection);
        return;
    }
    qInfo() << "Send current program";
    // Sent whatever the program memory's flag says: the device takes a program while it
    // stores other things, and a device silent about its memory would otherwise hold
    // the upload for the whole guard. Only renames and auto-start changes wait.
    ProtocolV3::PCRProtocol message;
    {
        QReadLocker locker(&m_lock);
        if (!m_hasProgramMessage) {
            qWarning() << "No generation-3 program to send; nothing sent";
            return;
        }
        message = m_programMessage;
    }
    const QByteArray payload = CtpMessages::frame(ProtocolV3::PCR_PROTOCOL, message);
    if (payload.isEmpty()) {
        qCritical() << "The program could not be framed; not sent";
        return;
    }
    // Already busy, the guard runs on from where it is.
    setEepromBusy(true);
    clearStartDate();
    programUploadHandedOver(payload.mid(1));
    sendMessageToTPManager(payload);
}

void ConnectionV3::sendSoftwareSettings(bool initial) {
    ProtocolV3::SoftwareSettings settings;
    if (!initial) {
        settings.set_softwarename("Quorvin_V3");
        settings.set_softwaremajorversion(3);
        settings.set_softwareminorversion(2);
        m_softwareSettingsSent = true;
    }
    qInfo().noquote() << QStringLiteral("Send SoftwareSettings %1.%2")
                             .arg(settings.softwaremajorversion())
                             .arg(settings.softwareminorversion());
    sendFramed(ProtocolV3::SOFTWARE_SETTINGS, settings);
}

void ConnectionV3::sendSoftwareSettings() {
    sendSoftwareSettings(false);
}

void ConnectionV3::sendMachineSettings() {
    if (!inOwnThread()) {
        QMetaObject::invokeMethod(this, &ConnectionV3::sendMachineSettings, Qt::QueuedConnection);
        return;
    }
    qInfo() << "Send MachineSettings";
    m_settingsWriteWaiting = true;
    m_pendingSettings.resetWrites();
    writeSettingsWhenPossible(true);
}

void ConnectionV3::writeSettingsWhenPossible(bool explain) {
    if (m_pendingSettings.isEmpty() && !m_settingsWriteWaiting) {
        return;
    }
    if (m_attemptGivenUp) {
        // Not written: told as not taken once no write of it is on its way.
        if (!settingsWriteUnderWay()) {
            m_settingsWriteWaiting = false;
            giveUpChangeOfGivenUpAttempt();
        }
        return;
    }
    if (!m_machineSettingsReceived) {
        if (explain) {
            qInfo() << "Machine settings not received yet; the settings are sent after them";
        }
        return;
    }
    if (isEepromBusy()) {
        if (explain) {
            qInfo() << "Program memory busy; the settings are sent when it is ready";
        }
        return;
    }
    if (settingsWriteUnderWay()) {
        return;
    }
    m_settingsWriteWaiting = false;
    writeMachineSettings();
}

bool ConnectionV3::settingsWriteUnderWay() const {
    return m_tpManager &&
           CtpMessages::containsType(m_tpManager->pendingPayloads(), ProtocolV3::MACHINE_SETTINGS);
}

void ConnectionV3::writeMachineSettings() {
    ProtocolV3::MachineSettings settings;
    {
        QReadLocker locker(&m_lock);
        settings = m_machineSettings;
    }
    const QByteArray payload = CtpMessages::frame(ProtocolV3::MACHINE_SETTINGS, settings);
    if (payload.isEmpty()) {
        qCritical() << "The machine settings could not be framed; not sent";
        return;
    }
    // The memory counts as busy only once the device has the settings to store.
    m_pendingSettings.countWrite();
    sendMessageToTPManager(payload);
}

void ConnectionV3::getMachineSettings() {
    // Asked outside the initialisation: the next settings that arrive answer it.
    if (m_initRetry) {
        m_initRetry->forgetLateAnswers(g_stepMachineSettings);
    }
    askMachineSettings();
}

void ConnectionV3::askMachineSettings() {
    qInfo() << "Send GetMachineSettings";
    sendActionMessage(ProtocolV3::GET_MACHINE_SETTINGS, ProtocolV3::RUNNING);
}

void ConnectionV3::setMachineName(const QString& newMachineName) {
    if (!inOwnThread()) {
        QMetaObject::invokeMethod(
            this, [this, newMachineName] { setMachineName(newMachineName); }, Qt::QueuedConnection);
        return;
    }
    // Cut at a character boundary, so that the device never holds a broken name.
    const QByteArray name =
        PCRConst::trimToByteLength(newMachineName, PCRConst::machineNameMaxLength()).toUtf8();
    qInfo() << "Set machine name to:" << name;
    {
        QWriteLocker locker(&m_lock);
        m_machineSettings.set_machinename(name.toStdString());
    }
    m_pendingSettings.setName(name.toStdString());
    m_pendingSettings.resetWrites();
    if (giveUpOnClosedLink()) {
        return;
    }
    writeSettingsWhenPossible(true);
}

void ConnectionV3::setAutoStartOn(const bool& on) {
    if (!inOwnThread()) {
        const bool value = on;
        QMetaObject::invokeMethod(
            this, [this, value] { setAutoStartOn(value); }, Qt::QueuedConnection);
        return;
    }
    {
        QWriteLocker locker(&m_lock);
        m_machineSettings.set_autostarton(on ? 1 : 0);
    }
    m_pendingSettings.setAutoStart(on);
    m_pendingSettings.resetWrites();
    if (giveUpOnClosedLink()) {
        return;
    }
    writeSettingsWhenPossible(true);
}

void ConnectionV3::setProgram(ProgramPtr program) {
    const auto programV3 = qSharedPointerDynamicCast<ProgramV3>(program);
    QWriteLocker locker(&m_lock);
    holdProgram(program);
    m_hasProgramMessage = !programV3.isNull();
    if (programV3) {
        m_programMessage.CopyFrom(*programV3->pcrProtocol());
    } else {
        m_programMessage.Clear();
        qWarning() << "The program handed over is not a generation-3 program";
    }
}

void ConnectionV3::setState(const int& state) {
    qInfo() << "Send state to device" << state;
    if (!ProtocolV3::Status_IsValid(state)) {
        qWarning() << "No device status" << state << "; nothing sent";
        return;
    }
    sendActionMessage(ProtocolV3::SET_STATE, static_cast<ProtocolV3::Status>(state));
}

void ConnectionV3::setHeldMachineSettings(const ProtocolV3::MachineSettings& settings) {
    QWriteLocker locker(&m_lock);
    m_machineSettings = settings;
}

void ConnectionV3::updateHeldState(const std::function<void(ProtocolV3::PCRState&)>& change) {
    QWriteLocker locker(&m_lock);
    change(m_pcrState);
}

// ---- Busy flags ----

void ConnectionV3::setEepromBusy(bool busy) {
    {
        QWriteLocker locker(&m_lock);
        if (m_eepromBusy == busy) {
            return;
        }
        m_eepromBusy = busy;
    }
    if (busy) {
        m_eepromBusyTimer->start();
    }
    emit eepromBusyChanged(busy);
    if (!busy && isConnected()) {
        writeSettingsWhenPossible();
    }
}

void ConnectionV3::setDeviceBusy(bool busy) {
    {
        QWriteLocker locker(&m_lock);
        if (m_deviceBusy == busy) {
            return;
        }
        m_deviceBusy = busy;
    }
    emit deviceBusyChanged(busy);
}

void ConnectionV3::onEepromBusyTimeout() {
    setEepromBusy(false);
}

void ConnectionV3::onDeviceBusy() {
    qInfo() << "Cannot connect to device - device is busy.";
    setDeviceBusy(true);
}

void ConnectionV3::onHandleConnectedChanged(bool isHandleConnected) {
    if (isHandleConnected) {
        m_eepromBusyTimer->start();
    }
}

void ConnectionV3::calculateStartTime() {
    quint32 elapsed = 0;
    {
        QReadLocker locker(&m_lock);
        elapsed = m_pcrState.timeinsec();
    }
    applyStartDateRule(elapsed, sc_justStarted);
}

void ConnectionV3::firstPCRStateReceived() {
    // A state after the attempt was given up asks nothing: the next attempt starts over.
    if (hasFirstPCRStateReceived() || m_attemptGivenUp) {
        return;
    }
    setDeviceBusy(false);
    Connection::firstPCRStateReceived();
    if (isDeviceInitialized()) {
        return;
    }
    if (!m_initRetry) {
        askMachineSettings();
        return;
    }
    m_initRetry->begin(g_stepMachineSettings, [this] { askMachineSettings(); });
}

// ---- Incoming ----

void ConnectionV3::handleProtobufMessage(QByteArray serialized) {
    if (serialized.isEmpty()) {
        return;
    }
    QByteArray message = serialized;
    switch (extractMessageTypeV3(message)) {
    case ProtocolV3::CURRENT_STATE:
        handleState(message);
        break;
    case ProtocolV3::ACTION:
        break;
    case ProtocolV3::PCR_PROTOCOL:
        relayProgramAnswer(message, 3);
        break;
    case ProtocolV3::SHORT_PCR_PROTOCOL:
        qWarning() << "ERROR: No transfer of short protocols";
        break;
    case ProtocolV3::MACHINE_SETTINGS:
        handleMachineSettings(message);
        break;
    case ProtocolV3::SOFTWARE_SETTINGS:
        qWarning() << "Software Settings parse error";
        break;
    case ProtocolV3::DEVICE_BUSY:
        qWarning() << "Device is busy";
        setDeviceBusy(true);
        break;
    case ProtocolV3::EEPROM_READY:
        setEepromBusy(false);
        break;
    case ProtocolV3::EEPROM_BUSY:
        setEepromBusy(true);
        break;
    default:
        qWarning().noquote() << "Invalid message: " << CtpMessages::hexForLog(message);
        break;
    }
    // The device is heard again: a settings change it did not confirm goes now.
    writeSettingsWhenPossible();
}

void ConnectionV3::handleState(const QByteArray& message) {
    ProtocolV3::PCRState state;
    if (!parseDelimetedFromByteArray(&state, message)) {
        qWarning() << "PCR state parse error";
        return;
    }
    qInfo() << "PCR state received -------> Status" << state.status()
            << "TIME:" << state.timeinsec() << "BLOCK TEMP:" << state.blocktemp()
            << "LID TEMP:" << state.lidtemp() << "REMAIN:" << state.remainingtimeinsec();
    {
        QWriteLocker locker(&m_lock);
        m_pcrState.Swap(&state);
    }
    // The device streams: the software settings were heard.
    if (m_initRetry && m_initRetry->step() == g_stepSoftwareSettings) {
        m_initRetry->answered();
    }
    if (m_stateStream) {
        m_stateStream->end();
    }
    endGivenUpAttemptOnState();
    if (!isDeviceInitialized()) {
        qWarning() << "PCR state received but device not initialized.";
        firstPCRStateReceived();
    }
    calculateStartTime();
    emit chartDataReceived(ChartData(double(timeInSec()), double(blockTemp())));
    setCurrentState(
        PCR::pcrStateStatusToPCRConstDeviceStatus(static_cast<ProtocolV3::Status>(status())));
    emit dataUpdated();
}

void ConnectionV3::handleMachineSettings(const QByteArray& message) {
    ProtocolV3::MachineSettings settings;
    if (!parseDelimetedFromByteArray(&settings, message)) {
        qWarning() << "Machine Settings parse error";
        setIsDeviceInitialized(false);
        return;
    }
    // Taken only in the step that asked for it: a late answer to a repeated request,
    // arriving once the step is passed, would ask for the program once more.
    const bool awaited = m_initRetry && m_initRetry->step() == g_stepMachineSettings;
    if (!awaited && m_initRetry && m_initRetry->isLateAnswer(g_stepMachineSettings)) {
        return;
    }
    settings.set_machinename(CtpMessages::machineNameFromDevice(settings.machinename()));
    // Changes not yet confirmed by the device are laid over what it reports.
    m_pendingSettings.mergeInto(settings);
    {
        QWriteLocker locker(&m_lock);
        m_machineSettings.Swap(&settings);
    }
    m_machineSettingsReceived = true;
    if (awaited) {
        m_initRetry->answered();
    } else if (m_attemptGivenUp) {
        // Answered after the attempt was given up: held, but it neither ends the sequence
        // nor asks for anything.
        emit dataUpdated();
        return;
    } else if (m_initRetry) {
        // The device's settings make it initialised: the sequence is over.
        m_initRetry->finish();
    }
    setIsDeviceInitialized(true);
    emit dataUpdated();
    getProgramFromDevice();
    writeSettingsWhenPossible();
}

void ConnectionV3::onMessageTransferFinished(QByteArray messageData) {
    // The device took a transfer: it is no longer busy.
    setDeviceBusy(false);
    const int type = CtpMessages::typeOf(messageData);
    if (type == ProtocolV3::ACTION) {
        if (isAction<ProtocolV3::Action>(messageData, ProtocolV3::ACTION,
                                         ProtocolV3::GET_CURRENT_PROGRAM)) {
            programReadDelivered();
        }
    } else if (type == ProtocolV3::MACHINE_SETTINGS) {
        // Delivered: the device stores the settings now. A change is settled once a
        // message that carries it has arrived.
        m_pendingSettings.resetWrites();
        setEepromBusy(true);
        ProtocolV3::MachineSettings delivered;
        if (parseDelimetedFromByteArray(&delivered, messageData.mid(1))) {
            settlePendingWith(delivered);
        }
    }
    if (isInitRequest(messageData)) {
        m_initRetry->delivered();
    } else if (type == ProtocolV3::SOFTWARE_SETTINGS && m_stateStream) {
        // Delivered: the first state, its answer, is awaited from now on.
        m_stateStream->delivered();
    }
    // The device takes transfers again: a settings change that was not delivered goes
    // when its memory is ready.
    writeSettingsWhenPossible();
}

void ConnectionV3::onTransferFailed(const QByteArray& payload) {
    reportNotSent(payload, "not confirmed by the device");
    if (isInitRequest(payload)) {
        m_initRetry->retry();
    } else if (CtpMessages::typeOf(payload) == ProtocolV3::SOFTWARE_SETTINGS && m_stateStream) {
        m_stateStream->notDelivered();
    }
    if (CtpMessages::typeOf(payload) != ProtocolV3::MACHINE_SETTINGS) {
        return;
    }
    if (m_pendingSettings.writesExhausted()) {
        dropRefusedSettings();
    } else if (m_attemptGivenUp) {
        // Not written again while the attempt stands given up.
        writeSettingsWhenPossible();
    }
}

void ConnectionV3::dropRefusedSettings() {
    // Its own settings are read again only while the attempt goes on.
    qWarning().nospace() << "The device did not take the machine settings in "
                         << PendingSettings::sc_maxWrites << " attempts; the change is dropped"
                         << (m_attemptGivenUp ? "" : " and its own settings are read again");
    m_settingsWriteWaiting = false;
    giveUpSettingsChange();
    if (!m_attemptGivenUp) {
        getMachineSettings();
    }
}

void ConnectionV3::reportNotSent(const QByteArray& payload, const char* reason) {
    const int type = CtpMessages::typeOf(payload);
    // A settings change stays pending and is written again when the device takes
    // transfers and its memory is ready.
    qWarning() << "Message of type" << type << "not sent:" << reason;
    if (isAction<ProtocolV3::Action>(payload, ProtocolV3::ACTION,
                                     ProtocolV3::GET_CURRENT_PROGRAM)) {
        programReadNotSent();
    }
    emit messageNotSent(type);
    reportRunCommandNotSent<ProtocolV3::Action>(payload, ProtocolV3::ACTION, ProtocolV3::SET_STATE);
}
