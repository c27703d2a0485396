/*
 * Simulates a generation-1 cycler on top of UhidCtpDevice, without CTP. Each message is a type
 * byte, a varint length and protobuf bytes, padded to whole reports. Reports from the host collect
 * in m_received until takeMessages finds a complete message, which onMessage parses and either
 * stores or answers from the held program, settings and state. A timer sends the current state
 * periodically while the host has the device open, advancing the run time while running.
 */
#include "v1cycler.h"

namespace {
// The kind of a report that continues a message: no fault target matches it.
constexpr int sc_continuation = -2;
} // namespace

V1Cycler::V1Cycler(UhidCtpDevice* device, QObject* parent)
    : QObject(parent)
    , m_device(device) {
    m_program.set_protocolname("Stored on the cycler");
    // The cycle step's target of 2.0 sends the run back to the denaturation step, which is step 2
    // counted from 1.
    m_program.set_lidtemp(105.0F);
    // A PCR program as the cycler stores one: initial hold, denaturation, annealing and
    // extension, the cycle step (its target the step it goes back to, counted from 1,
    // its time the number of cycles), the final hold and the final cooling hold.
    const struct {
        float target;
        quint32 time;
        ProtocolV1::StepType type;
    } steps[] = {{95.0F, 120, ProtocolV1::HOLD}, {95.0F, 30, ProtocolV1::HOLD},
                 {60.0F, 30, ProtocolV1::HOLD},  {72.0F, 45, ProtocolV1::HOLD},
                 {2.0F, 30, ProtocolV1::CYCLE},  {72.0F, 300, ProtocolV1::HOLD},
                 {41.0F, 30, ProtocolV1::HOLD}};
    for (const auto& s : steps) {
        auto* step = m_program.add_steps();
        step->set_target(s.target);
        step->set_time(s.time);
        step->set_type(s.type);
    }
    m_state.set_status(ProtocolV1::STOPPED);
    m_state.set_blocktemp(25.0F);
    m_state.set_lidtemp(25.0F);
    m_state.set_powervoltage(12.0F);
    m_settings.set_machinename("Guest cycler");
    m_settings.set_firmwaremajorversion(1);
    m_settings.set_firmwareminorversion(12);
    connect(device, &UhidCtpDevice::reportReceived, this, &V1Cycler::onReport);
    connect(&m_stateTimer, &QTimer::timeout, this, &V1Cycler::onStateTick);
    // Started at construction, independently of plug; onStateTick checks whether the host has the
    // device open.
    m_stateTimer.start(sc_stateInterval);
}

QByteArray V1Cycler::frame(ProtocolV1::MessageType type,
                           const google::protobuf::MessageLite& message) {
    const std::string bytes = message.SerializeAsString();
    QByteArray framed(1, char(type));
    // Varint length, 7 bits per byte, low bits first. For example, 300 becomes 0xAC 0x02.
    for (quint32 length = quint32(bytes.size());; length >>= 7) {
        if (length < 0x80) {
            framed.append(char(length));
            break;
        }
        framed.append(char((length & 0x7F) | 0x80));
    }
    framed.append(bytes.data(), qsizetype(bytes.size()));
    // Rounds up to whole reports, so an empty message of 2 bytes fills one report.
    const qsizetype padded = (framed.size() + sc_reportSize - 1) / sc_reportSize * sc_reportSize;
    return framed.append(padded - framed.size(), '\0');
}

void V1Cycler::onReport(const QByteArray& report) {
    // Only whole reports are accepted, so each message starts at a report boundary in m_received.
    if (report.size() != sc_reportSize) {
        ++m_badMessages;
        return;
    }
    m_received += report;
    takeMessages();
}

void V1Cycler::takeMessages() {
    while (m_received.size() >= sc_reportSize) {
        const quint8 type = quint8(m_received[0]);
        int length = quint8(m_received[1]);
        int lengthBytes = 1;
        // Only two-byte lengths are decoded, and only when the second byte is at most 0x07, which
        // allows up to 1023. Any other first byte of 0x80 or more is read as a one-byte length.
        if (length >= 0x80 && quint8(m_received[2]) <= 0x07) {
            length = (length & 0x7F) | (quint8(m_received[2]) << 7);
            lengthBytes = 2;
        }
        const int framed = 1 + lengthBytes + length;
        const int reports = (framed + sc_reportSize - 1) / sc_reportSize;
        // Zero is not a message type, so such a report is dropped on its own and parsing resumes
        // at the next report.
        if (type == 0) {
            // A report that starts no message.
            ++m_badMessages;
            m_received.remove(0, sc_reportSize);
            continue;
        }
        if (m_received.size() < reports * sc_reportSize) {
            return; // the rest of the message is still on its way
        }
        onMessage(type, m_received.mid(1 + lengthBytes, length));
        m_received.remove(0, reports * sc_reportSize);
    }
}

void V1Cycler::onMessage(int type, const QByteArray& message) {
    const auto parse = [&message](google::protobuf::MessageLite* target) {
        return target->ParseFromArray(message.constData(), int(message.size()));
    };
    switch (type) {
    case ProtocolV1::ACTION: {
        ProtocolV1::Action action;
        if (parse(&action)) {
            onAction(action);
            return;
        }
        break;
    }
    case ProtocolV1::PCR_PROTOCOL: {
        ProtocolV1::PCRProtocol program;
        if (parse(&program)) {
            m_program = program;
            ++m_programsReceived;
            // The new program's run starts from its beginning.
            m_state.set_timeinsec(0);
            m_state.set_cycle(0);
            m_state.set_step(0);
            sendState();
            return;
        }
        break;
    }
    case ProtocolV1::MACHINE_SETTINGS: {
        ProtocolV1::MachineSettings settings;
        if (parse(&settings)) {
            m_settings.set_machinename(settings.machinename());
            return;
        }
        break;
    }
    case ProtocolV1::SOFTWARE_SETTINGS: {
        ProtocolV1::SoftwareSettings settings;
        // The settings are counted only when softwarename matches this name; any other name counts
        // as a bad message.
        if (parse(&settings) && settings.softwarename() == "Quorvin_V3") {
            ++m_softwareSettingsReceived;
            return;
        }
        break;
    }
    default:
        break;
    }
    ++m_badMessages;
}

void V1Cycler::onAction(const ProtocolV1::Action& action) {
    switch (action.type()) {
    case ProtocolV1::GET_MACHINE_SETTINGS:
        send(ProtocolV1::MACHINE_SETTINGS, m_settings);
        break;
    case ProtocolV1::GET_CURRENT_PROGRAM:
        send(ProtocolV1::PCR_PROTOCOL, m_program);
        break;
    case ProtocolV1::SET_STATE:
        // The run time restarts only on entering RUNNING from another status. A repeated RUNNING
        // keeps the time.
        if (action.status() == ProtocolV1::RUNNING && m_state.status() != ProtocolV1::RUNNING) {
            m_state.set_timeinsec(0);
        }
        m_state.set_status(action.status());
        sendState();
        break;
    default:
        ++m_badMessages;
        break;
    }
}

void V1Cycler::send(ProtocolV1::MessageType type, const google::protobuf::MessageLite& message) {
    const QByteArray framed = frame(type, message);
    for (qsizetype at = 0; at < framed.size(); at += sc_reportSize) {
        // Only the first report carries the message type as its fault kind, so a targeted fault
        // can strike only the start of a message.
        m_device->sendInputReport(framed.mid(at, sc_reportSize), at == 0 ? type : sc_continuation);
    }
}

void V1Cycler::sendState() {
    ++m_statesSent;
    send(ProtocolV1::CURRENT_STATE, m_state);
}

void V1Cycler::onStateTick() {
    // Reports sent while nobody has the device open go nowhere.
    if (!m_device->isOpenedByHost()) {
        return;
    }
    if (m_state.status() == ProtocolV1::RUNNING) {
        // One unit of time per tick, and only while running; a stopped state is still reported
        // each tick.
        m_state.set_timeinsec(m_state.timeinsec() + 1);
    }
    sendState();
}
