#include "connection/connectionv1.h"

#include <cstdio>

#include "connection/ctpmessages.h"
#include "core/programv1.h"
#include "protocol/protoio.h"
#include "utils/helpers.h"

namespace {
// A state at or below this elapsed time belongs to the run just started.
constexpr quint32 sc_freshStateSeconds = 3;
// Shortest message length the walk takes; a shorter one ends it.
constexpr int sc_minMessageLength = 4;
constexpr int sc_dumpedBytes = 16;

// Writes the first bytes of an unreadable message to standard output, as decimal
// numbers each followed by a space.
void dumpToStdout(const QByteArray& bytes) {
    QByteArray line;
    for (const char c : bytes.left(sc_dumpedBytes)) {
        line += QByteArray::number(static_cast<quint8>(c)) + ' ';
    }
    line += '\n';
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stdout);
    std::fflush(stdout);
}
// Removes the zero padding before the next message, keeping the last byte.
void skipPadding(QByteArray& buffer) {
    qsizetype zeros = 0;
    while (zeros < buffer.size() - 1 && buffer.at(zeros) == '\0') {
        ++zeros;
    }
    buffer.remove(0, zeros);
}
} // namespace

ProtocolV1::MessageType extractMessageTypeV1(QByteArray& buffer) {
    if (buffer.isEmpty()) {
        qWarning() << "Message Type Error: buffer is too small.";
        return ProtocolV1::INVALID_MESSAGE_TYPE;
    }
    const int type = static_cast<qint8>(buffer.at(0));
    buffer.remove(0, 1);
    if (type <= 0) {
        qWarning() << "Message Type Error: invalid type.";
        return ProtocolV1::INVALID_MESSAGE_TYPE;
    }
    if (!ProtocolV1::MessageType_IsValid(type)) {
        qWarning() << "Message type value too large. Did you just add a new message type?";
        return ProtocolV1::INVALID_MESSAGE_TYPE;
    }
    return static_cast<ProtocolV1::MessageType>(type);
}

int extractMessageLength(QByteArray& buffer) {
    if (buffer.isEmpty()) {
        return -1;
    }
    const auto first = static_cast<quint8>(buffer.at(0));
    if (first < 0x80) {
        buffer.remove(0, 1);
        return first;
    }
    if (buffer.size() < 2) {
        return -1;
    }
    const auto second = static_cast<quint8>(buffer.at(1));
    // A protobuf message never starts with a byte of at most 0x07 (field number 0), so
    // such a second byte can only continue a varint.
    if (second <= 0x07) {
        buffer.remove(0, 2);
        return (first & 0x7F) | (second << 7);
    }
    buffer.remove(0, 1);
    return first;
}

ConnectionV1::ConnectionV1(QObject* parent, int staleTimeLimit)
    : GenerationConnection(parent)
    , m_staleTimeLimit(staleTimeLimit) {
    setProgram(nullProgram());
}

ConnectionV1::~ConnectionV1() = default;

ProgramPtr ConnectionV1::nullProgram() {
    return ProgramPtr(new ProgramV1());
}

// ---- Getters ----

int ConnectionV1::remainingTimeInSec() const {
    return 0; // generation 1 does not report it
}

bool ConnectionV1::autoStartOn() const {
    return false;
}

QString ConnectionV1::modelName() const {
    return QStringLiteral("vela8");
}

QString ConnectionV1::serialNumber() const {
    QReadLocker locker(&m_lock);
    return m_serialNumber;
}

QString ConnectionV1::connectionID() const {
    return serialNumber();
}

bool ConnectionV1::supportsPCRProtocol() const {
    return true;
}

bool ConnectionV1::supportsHeatBlockProtocol() const {
    return true;
}

bool ConnectionV1::supportsLinearRampProtocol() const {
    return true;
}

bool ConnectionV1::supportsFlexProtocol() const {
    return false;
}

bool ConnectionV1::supportsAutoStart() const {
    return false;
}

void ConnectionV1::setSerialNumber(const QString& serialNumber) {
    QWriteLocker locker(&m_lock);
    m_serialNumber = serialNumber;
}

// ---- Framing and sending ----

QByteArray ConnectionV1::frameMessage(ProtocolV1::MessageType type,
                                      const google::protobuf::MessageLite& message) {
    const std::size_t size = message.ByteSizeLong();
    if (size > std::size_t(sc_maxMessageSize)) {
        return QByteArray();
    }
    const int framed = int(size) + 2;
    QByteArray buffer(((framed + sc_reportSize - 1) / sc_reportSize) * sc_reportSize, '\0');
    buffer[0] = char(type);
    buffer[1] = char(size);
    message.SerializeWithCachedSizesToArray(reinterpret_cast<quint8*>(buffer.data() + 2));
    return buffer;
}

bool ConnectionV1::send(ProtocolV1::MessageType type, google::protobuf::Message& message) {
    const std::size_t size = message.ByteSizeLong();
    if (size > std::size_t(sc_maxMessageSize)) {
        qCritical().nospace() << "Message of type " << int(type) << " is " << size
                              << " bytes, longer than the " << sc_maxMessageSize
                              << " bytes its length field holds; not sent";
        emit messageNotSent(type);
        return false;
    }
    // A write while the link is closed fails without a log line; a caller whose message
    // the user must hear about tells of it.
    return sendMessage(type, &message);
}

bool ConnectionV1::sendActionMessage(ProtocolV1::ActionType type, ProtocolV1::Status status) {
    ProtocolV1::Action action;
    action.set_type(type);
    action.set_status(status);
    return send(ProtocolV1::ACTION, action);
}

// ---- Commands ----

void ConnectionV1::connectionInit() {
    clearStartDate();
    connectDevice();
}

void ConnectionV1::connectDevice() {
    setIsHandleConnected(true);
    getMachineSettings();
}

void ConnectionV1::getMachineSettings() {
    sendActionMessage(ProtocolV1::GET_MACHINE_SETTINGS, ProtocolV1::RUNNING);
}

void ConnectionV1::getProgramFromDevice() {
    qInfo() << "GET PROGRAM";
    if (sendActionMessage(ProtocolV1::GET_CURRENT_PROGRAM, ProtocolV1::RUNNING)) {
        // Nothing confirms a generation-1 write: a read written is taken as delivered.
        programReadAsked();
        programReadDelivered();
    }
}

void ConnectionV1::setState(const int& state) {
    qInfo() << "SET STATE" << state;
    if (!ProtocolV1::Status_IsValid(state)) {
        qWarning() << "No device status" << state << "; nothing sent";
        return;
    }
    if (state == ProtocolV1::RESET) {
        dropOldRunInput();
        // The new run's first state sets the start date, as after a program.
        clearStartDate();
    }
    if (!sendActionMessage(ProtocolV1::SET_STATE, static_cast<ProtocolV1::Status>(state))) {
        emit runCommandNotSent(state);
        return;
    }
    if (state == ProtocolV1::RESET) {
        m_resetRequested = true;
        startStaleFilter();
    }
}

void ConnectionV1::sendAction(ProtocolV1::Action* action) {
    if (action) {
        send(ProtocolV1::ACTION, *action);
    }
}

void ConnectionV1::sendMachineSettings() {
    if (!inOwnThread()) {
        QMetaObject::invokeMethod(this, &ConnectionV1::sendMachineSettings, Qt::QueuedConnection);
        return;
    }
    if (!m_machineSettingsReceived) {
        qInfo() << "Machine settings not received yet; the settings are sent after them";
        return;
    }
    writeMachineSettings();
}

void ConnectionV1::writeMachineSettings() {
    ProtocolV1::MachineSettings settings;
    {
        QReadLocker locker(&m_lock);
        settings = m_machineSettings;
    }
    send(ProtocolV1::MACHINE_SETTINGS, settings);
}

void ConnectionV1::setMachineName(const QString& newMachineName) {
    if (!inOwnThread()) {
        QMetaObject::invokeMethod(
            this, [this, newMachineName] { setMachineName(newMachineName); }, Qt::QueuedConnection);
        return;
    }
    // Cut at a character boundary, so that the device never holds a broken name.
    const QByteArray name =
        PCRConst::trimToByteLength(newMachineName, PCRConst::machineNameMaxLength()).toUtf8();
    {
        QWriteLocker locker(&m_lock);
        m_machineSettings.set_machinename(name.toStdString());
    }
    m_pendingSettings.setName(name.toStdString());
    m_nameRewrites = 0;
    if (giveUpOnClosedLink()) {
        return;
    }
    if (!m_machineSettingsReceived) {
        qInfo() << "Machine settings not received yet; the name is sent after them";
        return;
    }
    writeMachineSettings();
    getMachineSettings();
}

void ConnectionV1::sendSoftwareSettings(bool) {
    qInfo() << "SEND SOFTWARE SETTINGS";
    ProtocolV1::SoftwareSettings settings;
    settings.set_softwarename("Quorvin_V3");
    settings.set_softwaremajorversion(1);
    settings.set_softwareminorversion(2);
    send(ProtocolV1::SOFTWARE_SETTINGS, settings);
}

void ConnectionV1::sendSoftwareSettings() {
    sendSoftwareSettings(false);
}

void ConnectionV1::sendCurrentProgram() {
    if (!inOwnThread()) {
        QMetaObject::invokeMethod(this, &ConnectionV1::sendCurrentProgram, Qt::QueuedConnection);
        return;
    }
    qInfo() << "SEND PROGRAM";
    ProtocolV1::PCRProtocol message;
    {
        QReadLocker locker(&m_lock);
        if (!m_hasProgramMessage) {
            qWarning() << "No generation-1 program to send; nothing sent";
            return;
        }
        message = m_programMessage;
    }
    if (message.ByteSizeLong() > std::size_t(sc_maxMessageSize)) {
        send(ProtocolV1::PCR_PROTOCOL, message); // refused, with its log line and signal
        return;
    }
    dropOldRunInput();
    m_programSent = true;
    startStaleFilter();
    sendSoftwareSettings();
    clearStartDate();
    programUploadHandedOver(QByteArray::fromStdString(message.SerializeAsString()));
    if (!send(ProtocolV1::PCR_PROTOCOL, message)) {
        // Generation 1 confirms nothing: a write that fails is the only word of a lost
        // program, and no state of a new run will come.
        qWarning() << "The program could not be written to the device; reported as not sent";
        m_programSent = false;
        emit messageNotSent(ProtocolV1::PCR_PROTOCOL);
    }
}

void ConnectionV1::setProgram(ProgramPtr program) {
    const auto programV1 = qSharedPointerDynamicCast<ProgramV1>(program);
    QWriteLocker locker(&m_lock);
    holdProgram(program);
    m_hasProgramMessage = !programV1.isNull();
    if (programV1) {
        m_programMessage.CopyFrom(*programV1->pcrProtocol());
    } else {
        m_programMessage.Clear();
        qWarning() << "The program handed over is not a generation-1 program";
    }
}

void ConnectionV1::initStartProgram() {
    clearStartDate();
    QWriteLocker locker(&m_lock);
    m_pcrState.set_cycle(0);
}

void ConnectionV1::setAutoStartOn(const bool&) {
    // Generation 1 has no auto start.
}

void ConnectionV1::disconnectHandle() {
    clearFirstPCRStateReceived();
    setIsHandleConnected(false);
    setIsDeviceInitialized(false);
    m_carried.clear();
    emit dataUpdated();
}

void ConnectionV1::calculateStartTime() {
    quint32 elapsed = 0;
    {
        QReadLocker locker(&m_lock);
        elapsed = m_pcrState.timeinsec();
    }
    // Only a state at the very start of a run moves a known start date.
    applyStartDateRule(elapsed, 1);
}

// ---- Incoming ----

void ConnectionV1::handleProtobufMessage(QByteArray rawData) {
    QByteArray buffer = m_carried + rawData;
    m_carried.clear();
    skipPadding(buffer);
    while (buffer.size() >= sc_minMessageLength) {
        const QByteArray messageStart = buffer;
        const int type = extractMessageTypeV1(buffer);
        const int length = extractMessageLength(buffer);
        if (length < sc_minMessageLength) {
            break;
        }
        if (type == ProtocolV1::INVALID_MESSAGE_TYPE) {
            qWarning() << "Invalid message: ";
            dumpToStdout(buffer);
        }
        if (length > buffer.size()) {
            // The rest of the message comes with the next reports.
            if (type != ProtocolV1::INVALID_MESSAGE_TYPE &&
                messageStart.size() <= sc_maxCarriedBytes) {
                m_carried = messageStart;
            } else {
                qWarning() << "Message of" << length << "bytes runs past the" << buffer.size()
                           << "bytes received; dropped";
            }
            break;
        }
        handleMessage(type, buffer.left(length));
        buffer.remove(0, length);
        skipPadding(buffer);
    }
}

void ConnectionV1::handleMessage(int type, const QByteArray& message) {
    switch (type) {
    case ProtocolV1::INVALID_MESSAGE_TYPE:
        qWarning() << "Invalid message type";
        break;
    case ProtocolV1::CURRENT_STATE:
        handleState(message);
        break;
    case ProtocolV1::PCR_PROTOCOL:
        relayProgramAnswer(message, 1);
        break;
    case ProtocolV1::MACHINE_SETTINGS:
        handleMachineSettings(message);
        break;
    case ProtocolV1::SOFTWARE_SETTINGS:
        qWarning() << "Software Settings parse error";
        break;
    default: // ACTION and SHORT_PCR_PROTOCOL carry nothing for the application
        break;
    }
}

void ConnectionV1::dropOldRunInput() {
    m_readingOldRun = true;
    m_oldRunStatesDropped = 0;
    takeWaitingInput();
    m_readingOldRun = false;
    if (m_oldRunStatesDropped > 0) {
        qInfo() << m_oldRunStatesDropped
                << "states the device sent before the new run was asked for are dropped";
    }
}

void ConnectionV1::startStaleFilter() {
    m_staleDropped = 0;
    m_staleSince.start();
}

bool ConnectionV1::isStaleState(const ProtocolV1::PCRState& state) {
    if (!m_programSent && !m_resetRequested) {
        return false;
    }
    if (state.timeinsec() > sc_freshStateSeconds) {
        if (m_staleDropped < sc_staleStateLimit && m_staleSince.elapsed() < m_staleTimeLimit) {
            ++m_staleDropped;
            return true;
        }
        qWarning() << "The device still reports its previous run after" << m_staleDropped
                   << "states; its states are taken again";
        if (m_programSent) {
            programNotTaken();
        } else if (m_resetRequested) {
            // The run asked for never started: the device runs on as it was.
            qWarning() << "The device did not take the reset; reported as not sent";
            emit runCommandNotSent(ProtocolV1::RESET);
        }
    }
    m_programSent = false;
    m_resetRequested = false;
    return false;
}

void ConnectionV1::programNotTaken() {
    // The states that follow are the device's own run, never the one just asked for:
    // the upload is reported as not sent and the device's own program is read back.
    qWarning() << "The device did not take the program; reported as not sent";
    m_programSent = false;
    emit messageNotSent(ProtocolV1::PCR_PROTOCOL);
    getProgramFromDevice();
}

void ConnectionV1::handleState(const QByteArray& message) {
    ProtocolV1::PCRState state;
    if (!ProtoIO::parsePlain(state, message)) {
        qWarning() << "PCR state parse error";
        return;
    }
    if (m_readingOldRun) {
        // Sent before the new run was asked for: the old run's, whatever its time.
        ++m_oldRunStatesDropped;
        return;
    }
    if (isStaleState(state)) {
        return;
    }
    {
        QWriteLocker locker(&m_lock);
        m_pcrState.Swap(&state);
    }
    if (!isDeviceInitialized()) {
        qWarning() << "PCR state received but device not initialized.";
        if (hasFirstPCRStateReceived()) {
            return;
        }
        firstPCRStateReceived();
        getProgramFromDevice();
    }
    calculateStartTime();
    setCurrentState(
        PCR::pcrStateStatusToPCRConstDeviceStatus(static_cast<ProtocolV1::Status>(status())));
    emit chartDataReceived(ChartData(double(timeInSec()), double(blockTemp())));
    emit dataUpdated();
}

bool ConnectionV1::nameWrittenAgain() {
    if (!m_machineSettingsReceived) {
        return true; // the first settings of the link: the waiting name goes now
    }
    if (m_nameRewrites < sc_nameRewrites) {
        ++m_nameRewrites;
        return true;
    }
    qWarning() << "The device kept its machine name after" << sc_nameRewrites
               << "more writes; the change is dropped";
    m_pendingSettings.clear();
    m_nameRewrites = 0;
    return false;
}

void ConnectionV1::handleMachineSettings(const QByteArray& message) {
    ProtocolV1::MachineSettings settings;
    if (!ProtoIO::parsePlain(settings, message)) {
        qWarning() << "Machine Settings parse error";
        setIsDeviceInitialized(false);
        return;
    }
    settings.set_machinename(CtpMessages::machineNameFromDevice(settings.machinename()));
    // The device's answer settles a name it reports; one it does not report yet is laid
    // over its settings and written to it again, a bounded number of times.
    settlePendingWith(settings);
    const bool waiting = !m_pendingSettings.isEmpty();
    const bool writeBack = waiting && nameWrittenAgain();
    const bool dropped = waiting && m_pendingSettings.isEmpty();
    m_pendingSettings.mergeInto(settings);
    m_machineSettingsReceived = true;
    {
        QWriteLocker locker(&m_lock);
        m_machineSettings.Swap(&settings);
    }
    qInfo().noquote() << "Machine Settings Retrieved: " + machineName() +
                             " firmware: " + firmwareVersion();
    emit dataUpdated();
    if (dropped) {
        // Told once the device's own name is held, so that the notice names it.
        emit settingsChangeNotTaken();
    }
    if (writeBack) {
        writeMachineSettings();
        getMachineSettings();
    }
}
