/*
 * Plays a generation-4 cycler on a uhid device. Each payload the device receives goes to
 * onPayload, which picks a message by its type byte, parses it with read() and hands actions to
 * onAction. Replies and states go back out through message() and the device. The stored program,
 * the state, the counter and the sendStates flag are the state these methods share, and states are
 * sent only after a START_SEND_CURRENT_STATE action.
 */
#include "cyclerv4.h"

#include "uhidctpdevice.h"

CyclerV4::CyclerV4(UhidCtpDevice* device, QObject* parent)
    : QObject(parent)
    , m_device(device) {
    // Until the host sends a program, GET_CURRENT_PROGRAM returns this single 95-degree, 30-second
    // hold.
    m_program.set_protocolname("Stored on the cycler");
    m_program.set_lidtemp(105.0F);
    m_program.set_id(std::string(20, '\x11'));
    ProtocolV4::PCRStep* step = m_program.add_steps();
    step->set_stepname("Hold");
    step->set_target(95.0F);
    step->set_time(30);
    step->set_type(ProtocolV4::HOLD);
    step->set_protocoltype(ProtocolV4::PCR_PROTOCOL_TYPE);
    m_state.set_status(ProtocolV4::STOPPED);
    m_state.set_blocktemp(25.0F);
    m_state.set_lidtemp(25.0F);
    // payloadReceived drives everything here, so the cycler sends nothing until it is asked.
    connect(device, &UhidCtpDevice::payloadReceived, this, &CyclerV4::onPayload);
}

QByteArray CyclerV4::message(int type, const google::protobuf::MessageLite& body) {
    const std::string bytes = body.SerializeAsString();
    QByteArray payload(1, char(type));
    // The length prefix: a base-128 varint, low groups first.
    for (quint32 length = quint32(bytes.size());; length >>= 7) {
        if (length < 0x80) {
            payload.append(char(length));
            break;
        }
        payload.append(char((length & 0x7F) | 0x80));
    }
    payload.append(bytes.data(), qsizetype(bytes.size()));
    return payload;
}

bool CyclerV4::read(const QByteArray& payload, google::protobuf::MessageLite* body) {
    quint32 length = 0;
    int at = 1;
    // At most five length bytes are read (shift 0 to 28), so a longer or cut-off prefix ends in
    // false.
    for (int shift = 0; at < payload.size() && shift < 32; shift += 7) {
        const quint8 byte = quint8(payload[at++]);
        length |= quint32(byte & 0x7F) << shift;
        if (!(byte & 0x80)) {
            return at + int(length) <= payload.size() &&
                   body->ParseFromArray(payload.constData() + at, int(length));
        }
    }
    return false;
}

void CyclerV4::onPayload(const QByteArray& payload) {
    if (payload.isEmpty()) {
        return;
    }
    // Types other than actions and programs are dropped without a reply, and so are bodies that do
    // not parse.
    switch (quint8(payload[0])) {
    case ProtocolV4::ACTION: {
        ProtocolV4::Action action;
        if (read(payload, &action)) {
            onAction(action);
        }
        break;
    }
    case ProtocolV4::PCR_PROTOCOL: {
        ProtocolV4::PCRProtocol program;
        if (read(payload, &program)) {
            // The stored program is replaced but not run, and later GET_CURRENT_PROGRAM requests
            // return it.
            m_program = program;
            ++m_programsReceived;
        }
        break;
    }
    default:
        break;
    }
}

void CyclerV4::onAction(const ProtocolV4::Action& action) {
    switch (action.type()) {
    case ProtocolV4::GET_CTP_VER: {
        ProtocolV4::CTP_version version;
        version.set_ctp_majorversion(1);
        version.set_ctp_minorversion(0);
        m_device->sendPayload(message(ProtocolV4::CTP_VER, version));
        break;
    }
    case ProtocolV4::GET_MACHINE_SETTINGS: {
        ProtocolV4::MachineSettings settings;
        settings.set_machinename("Guest cycler");
        settings.set_firmwaremajorversion(4);
        settings.set_firmwareminorversion(1);
        settings.set_serialnumber("RS4-0001");
        // Of the program kinds, only PCR is set.
        settings.set_pcr(1);
        m_device->sendPayload(message(ProtocolV4::MACHINE_SETTINGS, settings));
        break;
    }
    case ProtocolV4::GET_CURRENT_PROGRAM:
        m_device->sendPayload(message(ProtocolV4::PCR_PROTOCOL, m_program));
        break;
    case ProtocolV4::START_SEND_CURRENT_STATE:
        m_sendStates = true;
        sendState();
        break;
    case ProtocolV4::STOP_SEND_CURRENT_STATE:
        m_sendStates = false;
        break;
    case ProtocolV4::SET_STATE:
        // Any requested status is taken as it is. RUNNING restarts the clock at 1 second, and
        // every other status, pause included, sets it to 0.
        m_state.set_status(action.status());
        m_state.set_timeinsec(action.status() == ProtocolV4::RUNNING ? 1 : 0);
        sendState();
        break;
    default:
        break;
    }
}

void CyclerV4::sendState() {
    // Nothing is reported until the host has asked for states, so a SET_STATE before that changes
    // the state without reporting it.
    if (m_sendStates) {
        m_device->sendPayload(message(ProtocolV4::CURRENT_STATE, m_state));
    }
}
