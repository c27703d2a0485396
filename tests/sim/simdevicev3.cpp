/*
 * Simulates generation-3 cycler firmware on a SimCtpPeer. Each payload the peer delivers reaches
 * handlePayload, which dispatches on the first byte. Program and settings writes pass through
 * beginWrite, which reports the memory busy and leaves a single-shot timer to report it ready. The
 * first introduction not ignored starts a periodic timer whose ticks advance the run and queue
 * states through sendLatest.
 */
#include "simdevicev3.h"

#include <utility>

#include "simmessageframing.h"
#include "simrun.h"

namespace {
// Each stored step becomes a step named "step", marked cycle or hold; with cooling on, final
// cooling is enabled and SimRun's cooling step is appended last.
template <typename Steps>
ProtocolV3::PCRProtocol programV3(const Steps& steps, bool cooling) {
    ProtocolV3::PCRProtocol program;
    program.set_protocolname("Stored PCR 3");
    program.set_lidtemp(105.0F);
    program.set_id("0123456789abcdef0123456789abcdef01234567");
    program.set_finalcooling(cooling ? ProtocolV3::ENABLE_COOLING_STATE
                                     : ProtocolV3::DISABLE_COOLING_STATE);
    const auto add = [&program](const SimRun::StoredStep& s) {
        ProtocolV3::PCRStep* step = program.add_steps();
        step->set_stepname("step");
        step->set_target(s.target);
        step->set_time(s.time);
        step->set_type(s.cycle ? ProtocolV3::CYCLE : ProtocolV3::HOLD);
        step->set_protocoltype(ProtocolV3::PCR_PROTOCOL_TYPE);
    };
    for (const SimRun::StoredStep& s : steps)
        add(s);
    if (cooling)
        add(SimRun::sc_coolingStep);
    return program;
}
} // namespace

ProtocolV3::PCRProtocol SimDeviceV3::storedProgram() {
    return programV3(SimRun::sc_storedPcrSteps, true);
}

ProtocolV3::PCRProtocol SimDeviceV3::unreadableProgram() {
    return programV3(SimRun::sc_unreadableSteps, false);
}

SimDeviceV3::SimDeviceV3(const Config& config, QObject* parent)
    : QObject(parent)
    , m_config(config)
    , m_peer(config.maxFrameSize, config.resendTimeout)
    , m_program(storedProgram())
    , m_introductionsIgnored(config.introductionsIgnored) {
    m_settings.set_machinename("Sim Cycler 3");
    m_settings.set_firmwaremajorversion(3);
    m_settings.set_firmwareminorversion(12);
    m_settings.set_autostarton(0);
    m_settings.set_serialnumber(std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b", 11));
    m_stateTimer.setInterval(config.statePeriod);
    m_stateTimer.setTimerType(Qt::PreciseTimer);
    m_eepromTimer.setSingleShot(true);
    connect(&m_stateTimer, &QTimer::timeout, this, &SimDeviceV3::advance);
    // When the write time is up the memory is reported ready, unless holdEeprom holds it; then
    // only releaseEeprom reports it ready.
    connect(&m_eepromTimer, &QTimer::timeout, this, [this] {
        if (!m_eepromHeld) {
            setEeprom(false);
        }
    });
    connect(&m_peer, &SimCtpPeer::frameOut, this, &SimDeviceV3::frameOut);
    connect(&m_peer, &SimCtpPeer::payloadReceived, this, &SimDeviceV3::handlePayload);
    // True refuses the payload (the cycler answers DeviceBusy). An empty payload gets type -1,
    // which matches no message type, so only refusesTransfers refuses it.
    m_peer.setRefusal([this](const QByteArray& payload) {
        if (m_config.refusesTransfers) {
            return true;
        }
        const int type = payload.isEmpty() ? -1 : static_cast<quint8>(payload[0]);
        // The settings write that counts settingsBeforeBusy down to zero is still taken, then
        // every later payload is refused. With 2, the first write leaves 1 and goes on to the
        // checks below; the second reaches 0 and is taken.
        if (type == ProtocolV3::MACHINE_SETTINGS && m_config.settingsBeforeBusy > 0 &&
            --m_config.settingsBeforeBusy == 0) {
            m_config.refusesTransfers = true;
            return false;
        }
        return (m_config.refusesSettings && type == ProtocolV3::MACHINE_SETTINGS) ||
               (m_config.refusesPrograms && type == ProtocolV3::PCR_PROTOCOL);
    });
}

void SimDeviceV3::receiveBytes(const QByteArray& bytes) {
    m_peer.receiveBytes(bytes);
}

void SimDeviceV3::sendRawPayload(const QByteArray& payload) {
    m_peer.sendPayload(payload);
}

void SimDeviceV3::sendMessage(int type, const google::protobuf::MessageLite& message) {
    m_peer.sendPayload(SimMessageFraming::frame(type, message));
}

// Busy and held are cleared without a report, so the host hears nothing of the memory until its
// next write or introduction.
void SimDeviceV3::powerCycle() {
    m_stateTimer.stop();
    m_eepromTimer.stop();
    m_eepromBusy = false;
    m_eepromHeld = false;
    m_peer.reset();
}

void SimDeviceV3::stopStreaming(int introductionsIgnored) {
    m_stateTimer.stop();
    m_introductionsIgnored = introductionsIgnored;
}

void SimDeviceV3::holdEeprom() {
    m_eepromHeld = true;
    setEeprom(true);
}

void SimDeviceV3::releaseEeprom() {
    m_eepromHeld = false;
    setEeprom(false);
}

void SimDeviceV3::setEeprom(bool busy) {
    m_eepromBusy = busy;
    // With silentEeprom only the report is left out; the busy flag still changes, so writes while
    // busy are still refused.
    if (!m_config.silentEeprom) {
        sendRawPayload(
            QByteArray(1, char(busy ? ProtocolV3::EEPROM_BUSY : ProtocolV3::EEPROM_READY)) +
            QByteArray(4, '\0'));
    }
}

// A write while busy is neither stored nor logged, only counted. With eepromWriteTime 50, a taken
// write reports busy now and ready 50 ms later.
bool SimDeviceV3::beginWrite() {
    if (m_eepromBusy) {
        ++m_writesWhileBusy;
        return false;
    }
    setEeprom(true);
    m_eepromTimer.start(m_config.eepromWriteTime);
    return true;
}

bool SimDeviceV3::readMessage(const QByteArray& payload, google::protobuf::MessageLite& message) {
    if (!SimMessageFraming::read(payload, message)) {
        ++m_badPayloads;
        return false;
    }
    return true;
}

void SimDeviceV3::log(const QString& entry) {
    m_receivedLog.append(entry);
    emit messageReceived(entry);
}

void SimDeviceV3::handlePayload(const QByteArray& payload) {
    if (payload.isEmpty()) {
        ++m_badPayloads;
        return;
    }
    switch (static_cast<quint8>(payload[0])) {
    case ProtocolV3::ACTION: {
        ProtocolV3::Action action;
        if (readMessage(payload, action)) {
            handleAction(action);
        }
        break;
    }
    case ProtocolV3::PCR_PROTOCOL: {
        ProtocolV3::PCRProtocol program;
        // Parsing comes first, so a bad payload never makes the memory busy; a stored program
        // restarts the run from zero.
        if (readMessage(payload, program) && beginWrite()) {
            m_program = program;
            m_elapsed = 0;
            m_status = ProtocolV3::RUNNING;
            ++m_programsReceived;
            log(QStringLiteral("PCR_PROTOCOL"));
        }
        break;
    }
    case ProtocolV3::MACHINE_SETTINGS: {
        ProtocolV3::MachineSettings settings;
        if (readMessage(payload, settings) && beginWrite()) {
            m_settings = settings;
            ++m_settingsReceived;
            log(QStringLiteral("MACHINE_SETTINGS"));
        }
        break;
    }
    case ProtocolV3::SOFTWARE_SETTINGS:
        if (readMessage(payload, m_softwareSettings)) {
            log(QStringLiteral("SOFTWARE_SETTINGS"));
            if (m_config.readyAtLink && !m_eepromBusy) {
                setEeprom(false);
            }
            // A positive count drops by one per introduction; a negative one stays -1, since
            // qMax(-1, -2) is -1, so every introduction is ignored. With 2, the third introduction
            // starts the stream.
            if (m_introductionsIgnored != 0) {
                m_introductionsIgnored = qMax(-1, m_introductionsIgnored - 1);
                break;
            }
            // A state goes out at once, so the host need not wait a full period for the first one.
            m_stateTimer.start();
            sendState();
        }
        break;
    default:
        ++m_badPayloads;
        break;
    }
}

void SimDeviceV3::answer(int type, const google::protobuf::MessageLite& message) {
    m_peer.sendPayloadAfter(m_config.answerDelay, SimMessageFraming::frame(type, message));
}

void SimDeviceV3::handleAction(const ProtocolV3::Action& action) {
    log(QStringLiteral("ACTION ") +
        QString::fromStdString(ProtocolV3::ActionType_Name(action.type())));
    // The action was logged above, so an ignored one still shows in the log; removeOne uses up one
    // queued ignore per matching action.
    if (m_ignoredActions.removeOne(action.type()) || m_alwaysIgnored.contains(action.type())) {
        return;
    }
    switch (action.type()) {
    case ProtocolV3::GET_MACHINE_SETTINGS:
        answer(ProtocolV3::MACHINE_SETTINGS, m_settings);
        break;
    case ProtocolV3::GET_CURRENT_PROGRAM:
        if (m_holdProgramAnswers) {
            m_heldProgramAnswers.append(
                SimMessageFraming::frame(ProtocolV3::PCR_PROTOCOL, m_program));
        } else {
            answer(ProtocolV3::PCR_PROTOCOL, m_program);
        }
        break;
    // Every request is counted, whatever status it carries; statuses not named below are kept as
    // sent.
    case ProtocolV3::SET_STATE:
        m_status = action.status();
        if (m_status == ProtocolV3::STOPPED || m_status == ProtocolV3::RESET) {
            m_elapsed = 0;
        }
        // A start (resume) or a reset (run again from the start) sets the program running.
        if (m_status == ProtocolV3::START_UP || m_status == ProtocolV3::RESET) {
            m_status = ProtocolV3::RUNNING;
        }
        ++m_stateRequests;
        break;
    default:
        break;
    }
}

void SimDeviceV3::releaseProgramAnswers() {
    m_holdProgramAnswers = false;
    // std::exchange empties the list before sending, and the answers go out directly, without the
    // answer delay.
    for (const QByteArray& answer : std::exchange(m_heldProgramAnswers, {})) {
        sendRawPayload(answer);
    }
}

quint32 SimDeviceV3::totalTime() const {
    return SimRun::programTime(m_program);
}

void SimDeviceV3::advance() {
    // While the last state still waits in the peer the tick is skipped and the run does not move,
    // so no state is lost on a slow link.
    if (m_config.pacedByHost && m_peer.hasLatestWaiting()) {
        return;
    }
    advanceBy(quint32(m_config.secondsPerState));
}

void SimDeviceV3::advanceBy(quint32 seconds) {
    if (m_status == ProtocolV3::RUNNING) {
        // Clamped before the check: with 100 s in all, 98 elapsed and 5 per state, elapsed becomes
        // 100 and the run finishes. A state is sent even when not running.
        m_elapsed = qMin(m_elapsed + seconds, totalTime());
        if (m_elapsed >= totalTime()) {
            m_status = ProtocolV3::FINISHED;
        }
    }
    sendState();
}

void SimDeviceV3::sendState() {
    ProtocolV3::PCRState state;
    SimRun::describeRun(state, m_program, m_elapsed, 19.0F);
    state.set_status(m_status);
    state.set_error(ProtocolV3::NO_ERROR);
    // Subtracting the clamped value keeps the remaining time from wrapping below zero when elapsed
    // exceeds the program's length, as after setProgram with a shorter program.
    state.set_remainingtimeinsec(totalTime() - qMin(totalTime(), m_elapsed));
    // A state still waiting for the link is dropped; this newer one waits behind every
    // payload queued before it.
    if (m_peer.sendLatest(SimMessageFraming::frame(ProtocolV3::CURRENT_STATE, state))) {
        // Emitted only when sendLatest returns true.
        emit stateQueued(m_elapsed);
    }
}
