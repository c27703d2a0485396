/*
 * Simulates a generation-1 device that speaks in fixed-size reports. receiveReport gathers reports
 * into whole messages, checks their padding and passes protobuf bodies to handleMessage and
 * handleAction, which log each request, store programs and settings, and answer with settings, the
 * program or the run's state through sendMessages. The run advances on m_stateTimer, started by
 * the first report unless the test steps it through advanceBy, and startNewRun with the
 * stale-state count decides when a new run replaces the old one. Configuration flags choose how
 * long lengths are written, whether replies are packed and which updates are ignored.
 */
#include "simdevicev1.h"

#include <utility>

#include "simrun.h"

namespace {
QByteArray bytesOf(const google::protobuf::MessageLite& message) {
    return QByteArray::fromStdString(message.SerializeAsString());
}

// Rounds up to whole reports: zero stays zero, and one byte past a report boundary takes a whole
// further report.
int paddedSize(int size) {
    return ((size + SimDeviceV1::sc_reportSize - 1) / SimDeviceV1::sc_reportSize) *
           SimDeviceV1::sc_reportSize;
}

template <typename Steps>
ProtocolV1::PCRProtocol programV1(const Steps& steps, bool cooling) {
    ProtocolV1::PCRProtocol program;
    program.set_protocolname("Stored V1");
    program.set_lidtemp(105.0F);
    // Cycle steps are marked CYCLE and every other step HOLD.
    const auto add = [&program](const SimRun::StoredStep& s) {
        ProtocolV1::PCRStep* step = program.add_steps();
        step->set_target(s.target);
        step->set_time(s.time);
        step->set_type(s.cycle ? ProtocolV1::CYCLE : ProtocolV1::HOLD);
    };
    for (const SimRun::StoredStep& s : steps)
        add(s);
    if (cooling)
        add(SimRun::sc_coolingStep);
    return program;
}
} // namespace

// A generation-1 PCR program always ends with the final cooling hold.
ProtocolV1::PCRProtocol SimDeviceV1::storedProgram() {
    return programV1(SimRun::sc_storedPcrSteps, true);
}

// Unlike storedProgram, it has no cooling hold at its end.
ProtocolV1::PCRProtocol SimDeviceV1::unreadableProgram() {
    return programV1(SimRun::sc_unreadableSteps, false);
}

SimDeviceV1::SimDeviceV1(const Config& config, QObject* parent)
    : QObject(parent)
    , m_config(config)
    , m_program(storedProgram()) {
    m_settings.set_machinename("SimV1");
    m_settings.set_firmwaremajorversion(1);
    m_settings.set_firmwareminorversion(12);
    // The state timer is not started here; the first received report starts it unless the test
    // steps the device.
    m_stateTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_stateTimer, &QTimer::timeout, this, &SimDeviceV1::advance);
}

QByteArray SimDeviceV1::frame(const QList<QPair<int, QByteArray>>& messages, bool packed) const {
    QByteArray out;
    for (const auto& [type, body] : messages) {
        QByteArray message(1, char(type));
        const int length = int(body.size());
        // Lengths below 128 take one byte. Longer ones take two in the varint form, low seven bits
        // with the high bit set and then the rest, so 200 gives 0xC8 0x01; otherwise only the
        // length's low byte is written.
        if (length < 0x80) {
            message += char(length);
        } else if (m_config.longLength == LongLength::Varint) {
            message += char(0x80 | (length & 0x7F));
            message += char(length >> 7);
        } else {
            message += char(length & 0xFF);
        }
        message += body;
        out += message;
        // Unpacked, each message starts a report of its own; packed, messages follow each other
        // and only the end is padded.
        if (!packed) {
            out.resize(paddedSize(int(out.size())), '\0');
        }
    }
    out.resize(paddedSize(int(out.size())), '\0');
    return out;
}

void SimDeviceV1::sendMessages(const QList<QPair<int, QByteArray>>& messages, bool packed) {
    const QByteArray framed = frame(messages, packed);
    // Each report is emitted on its own, in order.
    for (qsizetype at = 0; at < framed.size(); at += sc_reportSize) {
        emit reportOut(framed.mid(at, sc_reportSize));
    }
}

void SimDeviceV1::powerCycle() {
    // Only the timer and any partial input are dropped; program, run state and settings survive,
    // and the next report restarts the timer.
    m_stateTimer.stop();
    m_inbox.clear();
}

void SimDeviceV1::receiveReport(const QByteArray& bytes) {
    if (!m_config.steppedByTest && !m_stateTimer.isActive()) {
        m_stateTimer.start(m_config.statePeriod);
    }
    m_inbox += bytes;
    // A message starts a report: type, one length byte (the host writes no other form),
    // the message, padding to the end of its last report.
    while (m_inbox.size() >= sc_reportSize) {
        const int type = static_cast<quint8>(m_inbox[0]);
        const int length = static_cast<quint8>(m_inbox[1]);
        // A message takes 2 + length bytes rounded up to whole reports; until all of them have
        // arrived it waits in m_inbox.
        const int total = paddedSize(2 + length);
        if (m_inbox.size() < total) {
            return;
        }
        const QByteArray body = m_inbox.mid(2, length);
        const QByteArray padding = m_inbox.mid(2 + length, total - 2 - length);
        m_inbox.remove(0, total);
        // Type 0 or any nonzero padding byte makes the message bad; it is skipped whole and
        // parsing goes on with the next report.
        if (type == 0 || padding.count('\0') != padding.size()) {
            ++m_badMessages;
            continue;
        }
        handleMessage(type, body);
    }
}

void SimDeviceV1::log(const QString& entry) {
    m_receivedLog.append(entry);
}

void SimDeviceV1::handleMessage(int type, const QByteArray& body) {
    switch (type) {
    case ProtocolV1::ACTION: {
        ProtocolV1::Action action;
        if (!action.ParseFromArray(body.constData(), int(body.size()))) {
            ++m_badMessages;
            return;
        }
        handleAction(action);
        break;
    }
    case ProtocolV1::PCR_PROTOCOL: {
        ProtocolV1::PCRProtocol program;
        if (!program.ParseFromArray(body.constData(), int(body.size()))) {
            ++m_badMessages;
            return;
        }
        ++m_programsReceived;
        log(QStringLiteral("PCR_PROTOCOL"));
        // With keepsOldRun the program is still counted and logged, but the running program stays
        // and no new run starts.
        if (!m_config.keepsOldRun) {
            m_program = program;
            startNewRun();
        }
        break;
    }
    case ProtocolV1::MACHINE_SETTINGS: {
        ProtocolV1::MachineSettings settings;
        if (!settings.ParseFromArray(body.constData(), int(body.size()))) {
            ++m_badMessages;
            return;
        }
        // With keepsOldName the settings are logged but the device keeps its old name and version.
        if (!m_config.keepsOldName) {
            m_settings = settings;
        }
        log(QStringLiteral("MACHINE_SETTINGS"));
        break;
    }
    case ProtocolV1::SOFTWARE_SETTINGS:
        if (!m_softwareSettings.ParseFromArray(body.constData(), int(body.size()))) {
            ++m_badMessages;
            return;
        }
        log(QStringLiteral("SOFTWARE_SETTINGS"));
        break;
    default:
        ++m_badMessages;
        break;
    }
}

void SimDeviceV1::handleAction(const ProtocolV1::Action& action) {
    log(QStringLiteral("ACTION ") +
        QString::fromStdString(ProtocolV1::ActionType_Name(action.type())));
    switch (action.type()) {
    case ProtocolV1::GET_MACHINE_SETTINGS: {
        QList<QPair<int, QByteArray>> reply{{ProtocolV1::MACHINE_SETTINGS, bytesOf(m_settings)}};
        // Packed, the reply also carries the current state in the same reports, which emits
        // stateQueued as well.
        if (m_config.packMessages) {
            reply.append({ProtocolV1::CURRENT_STATE, stateMessage()});
        }
        sendMessages(reply, m_config.packMessages);
        break;
    }
    case ProtocolV1::GET_CURRENT_PROGRAM:
        // The program is serialized now, so a program received before the release does not change
        // this answer.
        if (m_holdProgramAnswers) {
            m_heldProgramAnswers.append(bytesOf(m_program));
        } else {
            sendMessages({{ProtocolV1::PCR_PROTOCOL, bytesOf(m_program)}}, false);
        }
        break;
    case ProtocolV1::SET_STATE:
        ++m_stateRequests;
        // RESET starts a new run as a received program does; STOPPED also rewinds the run to zero;
        // START_UP is reported as RUNNING.
        if (action.status() == ProtocolV1::RESET) {
            startNewRun();
        } else {
            m_status = action.status();
            if (m_status == ProtocolV1::STOPPED) {
                m_elapsed = 0;
            }
            // A start resumes the program.
            if (m_status == ProtocolV1::START_UP) {
                m_status = ProtocolV1::RUNNING;
            }
        }
        break;
    default:
        break;
    }
}

void SimDeviceV1::releaseProgramAnswers() {
    m_holdProgramAnswers = false;
    // The held answers are taken out first and sent in request order, each in its own reports;
    // later requests are answered at once.
    for (const QByteArray& answer : std::exchange(m_heldProgramAnswers, {})) {
        sendMessages({{ProtocolV1::PCR_PROTOCOL, answer}}, false);
    }
}

void SimDeviceV1::startNewRun() {
    // With staleStates set, the old run keeps being reported for that many advances before the new
    // run starts; with zero it starts now.
    m_staleLeft = m_config.staleStates;
    if (m_staleLeft == 0) {
        m_elapsed = 0;
        m_status = ProtocolV1::RUNNING;
    }
}

quint32 SimDeviceV1::totalTime() const {
    return SimRun::programTime(m_program);
}

void SimDeviceV1::advance() {
    advanceBy(quint32(m_config.secondsPerState));
}

void SimDeviceV1::advanceBy(quint32 seconds) {
    // With staleStates 2, the first advance leaves 1 and reports the old run; the second reports
    // it once more, then resets to a running run at zero and returns without a second report.
    if (m_staleLeft > 0) {
        // The old run is still reported as it was.
        if (--m_staleLeft == 0) {
            sendState();
            m_elapsed = 0;
            m_status = ProtocolV1::RUNNING;
            return;
        }
    } else if (m_status == ProtocolV1::RUNNING) {
        // Elapsed time stops at the program's total: total 100, elapsed 95 and a 10-second step
        // give 100 and FINISHED. Any status other than RUNNING is only reported.
        m_elapsed = qMin(m_elapsed + seconds, totalTime());
        if (m_elapsed >= totalTime()) {
            m_status = ProtocolV1::FINISHED;
        }
    }
    sendState();
}

QByteArray SimDeviceV1::stateMessage() {
    ProtocolV1::PCRState state;
    SimRun::describeRun(state, m_program, m_elapsed, 12.0F);
    state.set_status(m_status);
    state.set_error(ProtocolV1::NO_ERROR);
    // Emitted each time a state is built, with its elapsed seconds, including the state packed
    // into a settings reply.
    emit stateQueued(m_elapsed);
    return bytesOf(state);
}

void SimDeviceV1::sendState() {
    sendMessages({{ProtocolV1::CURRENT_STATE, stateMessage()}}, false);
}
