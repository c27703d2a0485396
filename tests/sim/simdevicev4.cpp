/*
 * Simulates generation-4 cycler firmware on a SimCtpPeer. Payloads the peer delivers reach
 * handlePayload, which dispatches on the first byte, parses with SimMessageFraming and stores
 * programs and settings at once, with no memory busy state. The state stream starts and stops only
 * on START_SEND_CURRENT_STATE and STOP_SEND_CURRENT_STATE actions; timer ticks then advance the
 * run and queue each state through sendLatest. Answers to requests go out after the configured
 * delay, and program answers can be held back.
 */
#include "simdevicev4.h"

#include <utility>

#include "simmessageframing.h"
#include "simrun.h"

namespace {
// Final cooling is disabled and no cooling step is added; each stored step becomes a step named
// "step", marked cycle or hold.
template <typename Steps>
ProtocolV4::PCRProtocol programV4(const Steps& steps) {
    ProtocolV4::PCRProtocol program;
    program.set_protocolname("Stored PCR");
    program.set_lidtemp(105.0F);
    program.set_id("0123456789abcdef0123456789abcdef01234567");
    program.set_finalcooling(ProtocolV4::DISABLE_COOLING_STATE);
    for (const SimRun::StoredStep& s : steps) {
        ProtocolV4::PCRStep* step = program.add_steps();
        step->set_stepname("step");
        step->set_target(s.target);
        step->set_time(s.time);
        step->set_type(s.cycle ? ProtocolV4::CYCLE : ProtocolV4::HOLD);
        step->set_protocoltype(ProtocolV4::PCR_PROTOCOL_TYPE);
    }
    return program;
}
} // namespace

ProtocolV4::PCRProtocol SimDeviceV4::storedProgram() {
    return programV4(SimRun::sc_storedPcrSteps);
}

ProtocolV4::PCRProtocol SimDeviceV4::unreadableProgram() {
    return programV4(SimRun::sc_unreadableSteps);
}

SimDeviceV4::SimDeviceV4(const Config& config, QObject* parent)
    : QObject(parent)
    , m_config(config)
    , m_peer(config.maxFrameSize, config.resendTimeout)
    , m_program(storedProgram()) {
    m_settings.set_machinename("Sim Cycler");
    m_settings.set_firmwaremajorversion(4);
    m_settings.set_firmwareminorversion(12);
    m_settings.set_serialnumber("SIM-0001");
    m_settings.set_pcr(1);
    m_settings.set_hb(1);
    m_settings.set_lr(1);
    m_settings.set_flex(1);
    m_settings.set_autostart(1);
    m_settings.set_basename("Q-4 Sim");
    m_stateTimer.setInterval(config.statePeriod);
    m_stateTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_stateTimer, &QTimer::timeout, this, &SimDeviceV4::advance);
    connect(&m_peer, &SimCtpPeer::frameOut, this, &SimDeviceV4::frameOut);
    connect(&m_peer, &SimCtpPeer::payloadReceived, this, &SimDeviceV4::handlePayload);
    connect(&m_peer, &SimCtpPeer::payloadSent, this, &SimDeviceV4::payloadSent);
    // True refuses the payload. An empty payload gets type -1, which matches no message type, so
    // only refusesTransfers refuses it.
    m_peer.setRefusal([this](const QByteArray& payload) {
        if (m_config.refusesTransfers) {
            return true;
        }
        const int type = payload.isEmpty() ? -1 : static_cast<quint8>(payload[0]);
        // The settings write that counts settingsBeforeBusy down to zero is still taken, then
        // every later payload is refused; with 1, the first settings write is taken and
        // refusesTransfers holds from then on.
        if (type == ProtocolV4::MACHINE_SETTINGS && m_config.settingsBeforeBusy > 0 &&
            --m_config.settingsBeforeBusy == 0) {
            m_config.refusesTransfers = true;
            return false;
        }
        // refusesStateStream turns down each request to start the stream, so the device does not
        // stream while it holds.
        return (m_config.refusesSettings && type == ProtocolV4::MACHINE_SETTINGS) ||
               (m_config.refusesPrograms && type == ProtocolV4::PCR_PROTOCOL) ||
               (m_config.refusesStateStream && isStateStreamRequest(payload));
    });
}

// Parses through SimMessageFraming directly rather than readMessage, so a payload that fails here
// is not counted as bad; the empty check comes first so payload[0] is read only when present.
bool SimDeviceV4::isStateStreamRequest(const QByteArray& payload) {
    ProtocolV4::Action action;
    return !payload.isEmpty() && static_cast<quint8>(payload[0]) == ProtocolV4::ACTION &&
           SimMessageFraming::read(payload, action) &&
           action.type() == ProtocolV4::START_SEND_CURRENT_STATE;
}

void SimDeviceV4::receiveBytes(const QByteArray& bytes) {
    m_peer.receiveBytes(bytes);
}

void SimDeviceV4::sendRawPayload(const QByteArray& payload) {
    m_peer.sendPayload(payload);
}

void SimDeviceV4::sendMessage(int type, const google::protobuf::MessageLite& message) {
    m_peer.sendPayload(SimMessageFraming::frame(type, message));
}

// The stream goes on across a dropped link unless stopsStreamingOnLinkLoss is set; held program
// answers are dropped either way.
void SimDeviceV4::linkLost() {
    m_peer.reset();
    m_heldProgramAnswers.clear();
    if (m_config.stopsStreamingOnLinkLoss) {
        m_stateTimer.stop();
    }
}

// Settings, program and held program answers are all kept; only streaming and the link state are
// forgotten.
void SimDeviceV4::powerCycle() {
    m_stateTimer.stop();
    m_peer.reset();
}

bool SimDeviceV4::readMessage(const QByteArray& payload, google::protobuf::MessageLite& message) {
    if (!SimMessageFraming::read(payload, message)) {
        ++m_badPayloads;
        return false;
    }
    return true;
}

void SimDeviceV4::handlePayload(const QByteArray& payload) {
    if (payload.isEmpty()) {
        ++m_badPayloads;
        return;
    }
    const int type = static_cast<quint8>(payload[0]);
    // The log size before dispatch shows afterwards whether this payload added an entry; only then
    // is messageReceived emitted, once, with that entry.
    const qsizetype logged = m_receivedLog.size();
    switch (type) {
    case ProtocolV4::ACTION: {
        ProtocolV4::Action action;
        if (readMessage(payload, action)) {
            handleAction(action);
        }
        break;
    }
    case ProtocolV4::PCR_PROTOCOL: {
        ProtocolV4::PCRProtocol program;
        // A parsed program replaces the stored one at once and restarts the run from zero; a bad
        // one is only counted.
        if (readMessage(payload, program)) {
            m_program = program;
            m_elapsed = 0;
            m_status = ProtocolV4::RUNNING;
            ++m_programsReceived;
            m_receivedLog.append(QStringLiteral("PCR_PROTOCOL"));
        }
        break;
    }
    case ProtocolV4::MACHINE_SETTINGS: {
        ProtocolV4::MachineSettings settings;
        if (readMessage(payload, settings)) {
            m_settings = settings;
            ++m_settingsReceived;
            m_receivedLog.append(QStringLiteral("MACHINE_SETTINGS"));
        }
        break;
    }
    case ProtocolV4::SOFTWARE_SETTINGS:
        if (readMessage(payload, m_softwareSettings)) {
            m_receivedLog.append(QStringLiteral("SOFTWARE_SETTINGS"));
        }
        break;
    // Returns rather than breaks, so an unknown type emits no signal.
    default:
        ++m_badPayloads;
        return;
    }
    if (m_receivedLog.size() > logged) {
        emit messageReceived(m_receivedLog.last());
    }
}

void SimDeviceV4::answer(int type, const google::protobuf::MessageLite& message) {
    m_peer.sendPayloadAfter(m_config.answerDelay, SimMessageFraming::frame(type, message));
}

void SimDeviceV4::handleAction(const ProtocolV4::Action& action) {
    // Logged before the ignore check, so an ignored action is still logged and signalled by
    // handlePayload.
    m_receivedLog.append(QStringLiteral("ACTION ") +
                         QString::fromStdString(ProtocolV4::ActionType_Name(action.type())));
    if (m_ignoredActions.removeOne(action.type()) || m_alwaysIgnored.contains(action.type())) {
        return;
    }
    switch (action.type()) {
    // Always answers CTP version 1.0.
    case ProtocolV4::GET_CTP_VER: {
        ProtocolV4::CTP_version version;
        version.set_ctp_majorversion(1);
        version.set_ctp_minorversion(0);
        answer(ProtocolV4::CTP_VER, version);
        break;
    }
    case ProtocolV4::GET_MACHINE_SETTINGS:
        answer(ProtocolV4::MACHINE_SETTINGS, m_settings);
        break;
    case ProtocolV4::GET_CURRENT_PROGRAM:
        if (m_holdProgramAnswers) {
            m_heldProgramAnswers.append(
                SimMessageFraming::frame(ProtocolV4::PCR_PROTOCOL, m_program));
        } else {
            answer(ProtocolV4::PCR_PROTOCOL, m_program);
        }
        break;
    case ProtocolV4::START_SEND_CURRENT_STATE:
        // A state goes out at once, then one per period; a second start restarts the timer.
        m_stateTimer.start();
        sendState();
        break;
    case ProtocolV4::STOP_SEND_CURRENT_STATE:
        m_stateTimer.stop();
        break;
    // Every request is counted, whatever status it carries; statuses not named below are kept as
    // sent.
    case ProtocolV4::SET_STATE:
        m_status = action.status();
        if (m_status == ProtocolV4::STOPPED || m_status == ProtocolV4::RESET) {
            m_elapsed = 0;
        }
        // A start (resume) or a reset (run again from the start) sets the program running.
        if (m_status == ProtocolV4::START_UP || m_status == ProtocolV4::RESET) {
            m_status = ProtocolV4::RUNNING;
        }
        ++m_stateRequests;
        break;
    default:
        break;
    }
}

void SimDeviceV4::releaseProgramAnswers() {
    m_holdProgramAnswers = false;
    // std::exchange empties the list before sending, and the answers go out directly, without the
    // answer delay.
    for (const QByteArray& answer : std::exchange(m_heldProgramAnswers, {})) {
        sendRawPayload(answer);
    }
}

quint32 SimDeviceV4::totalTime() const {
    return SimRun::programTime(m_program);
}

void SimDeviceV4::advance() {
    // While the last state still waits in the peer the tick is skipped and the run does not move,
    // so every state reaches the host.
    if (m_config.pacedByHost && m_peer.hasLatestWaiting()) {
        return;
    }
    advanceBy(quint32(m_config.secondsPerState));
}

void SimDeviceV4::advanceBy(quint32 seconds) {
    if (m_status == ProtocolV4::RUNNING) {
        // Added first, then clamped: with 100 s in all, 98 elapsed and 5 per state, elapsed
        // reaches 103, is set to 100 and the run finishes. A state is sent even when not running.
        m_elapsed += seconds;
        if (m_elapsed >= totalTime()) {
            m_elapsed = totalTime();
            m_status = ProtocolV4::FINISHED;
        }
    }
    sendState();
}

void SimDeviceV4::sendState() {
    ProtocolV4::PCRState state;
    SimRun::describeRun(state, m_program, m_elapsed, 19.0F);
    state.set_status(m_status);
    state.set_error(ProtocolV4::NO_ERROR);
    // Subtracting the clamped value keeps the remaining time from wrapping below zero when elapsed
    // exceeds the program's length, as after setProgram with a shorter program.
    state.set_remainingtimeinsec(totalTime() - qMin(totalTime(), m_elapsed));
    // A state still waiting for the link is dropped; this newer one waits behind every
    // payload queued before it.
    if (m_peer.sendLatest(SimMessageFraming::frame(ProtocolV4::CURRENT_STATE, state))) {
        emit stateQueued(m_elapsed);
    }
}
