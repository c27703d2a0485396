#pragma once

#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include "Quorvin_v3.8_03.02.2018.pb.h"
#include "Quorvin_v4.0_2022.09.01.pb.h"
#include "uhidctpdevice.h"

// The schema of each CTP generation, as the cycler below needs it. The message types and
// the action and status values are the same numbers in both schemas.
struct CyclerSchemaV3 {
    using State = ProtocolV3::PCRState;
    using Action = ProtocolV3::Action;
    using Program = ProtocolV3::PCRProtocol;
    using Settings = ProtocolV3::MachineSettings;
    // Generation 3 sends its states on its own once the host has introduced itself,
    // and says when its program memory is ready.
    static constexpr bool statesOnRequest = false;
    static QByteArray ctpVersion() { return QByteArray(); }
    // Generation 3 settings name no program kinds: it runs every kind.
    static void setProgramKinds(Settings*) {}
};

struct CyclerSchemaV4 {
    using State = ProtocolV4::PCRState;
    using Action = ProtocolV4::Action;
    using Program = ProtocolV4::PCRProtocol;
    using Settings = ProtocolV4::MachineSettings;
    static constexpr bool statesOnRequest = true;
    static QByteArray ctpVersion();
    // Generation 4 names in its settings the program kinds it runs; this one runs all.
    static void setProgramKinds(Settings* settings);
};

namespace CyclerMessages {
enum Type {
    CurrentState = 1,
    Action = 2,
    Program = 3,
    MachineSettings = 5,
    SoftwareSettings = 6,
    EepromReady = 8,
    CtpVersion = 10
};
enum ActionType {
    SetState = 0,
    GetProgram = 1,
    GetSettings = 3,
    StartStates = 5,
    StopStates = 6,
    GetCtpVersion = 7
};
enum Status { Paused = 0, Running = 1, Stopped = 2, StartUp = 3, Reset = 4 };

// A message as the cycler sends it: the type byte, then the protobuf message in
// length-delimited form (a base-128 varint length, low groups first).
QByteArray message(int type, const google::protobuf::MessageLite& body);
// Reads the delimited message after the type byte; false when it does not parse.
bool read(const QByteArray& payload, google::protobuf::MessageLite* body);
} // namespace CyclerMessages

// The message side of a generation-3 or -4 cycler on a uhid device: it answers the
// requests for its CTP version (generation 4), machine settings and current program,
// runs a program sent to it from its start, follows SET_STATE actions (a start or a
// reset sets its program running) and reports its state after each change once states
// are on, and also periodically when asked to. Generation 3 reports its program memory
// ready after the host's software settings and after each program it stores.
template <typename Schema>
class CtpCycler {
public:
    explicit CtpCycler(UhidCtpDevice* device)
        : m_device(device) {
        m_program.set_protocolname("Stored on the cycler");
        m_program.set_lidtemp(105.0F);
        m_program.set_id(std::string(20, '\x11'));
        m_program.set_finalcooling(decltype(m_program.finalcooling())(2)); // DISABLE
        // A PCR program as the cycler stores one: initial hold, denaturation, annealing
        // and extension, the cycle step (its target the step it goes back to, counted
        // from 1, its time the number of cycles) and the final hold.
        const struct {
            float target;
            quint32 time;
            int type; // 1 HOLD, 2 CYCLE
        } steps[] = {{95.0F, 120, 1}, {95.0F, 30, 1}, {60.0F, 30, 1},
                     {72.0F, 45, 1},  {2.0F, 30, 2},  {72.0F, 300, 1}};
        for (const auto& s : steps) {
            auto* step = m_program.add_steps();
            step->set_stepname(s.type == 2 ? "Cycle" : "Hold");
            step->set_target(s.target);
            step->set_time(s.time);
            step->set_type(decltype(step->type())(s.type));
            step->set_protocoltype(decltype(step->protocoltype())(1)); // PCR
        }
        m_state.set_status(decltype(m_state.status())(CyclerMessages::Stopped));
        m_state.set_blocktemp(25.0F);
        m_state.set_lidtemp(25.0F);
        QObject::connect(device, &UhidCtpDevice::payloadReceived, device,
                         [this](const QByteArray& payload) { onPayload(payload); });
        QObject::connect(&m_reportTimer, &QTimer::timeout, &m_reportTimer, [this] {
            if (int(m_state.status()) == CyclerMessages::Running) {
                m_state.set_timeinsec(m_state.timeinsec() + 1);
            }
            sendState();
        });
    }

    // Never tells the host anything about its program memory (generation 3), as some
    // firmware does.
    void keepQuietAboutMemory() { m_reportsMemory = false; }

    // Reports the state also at this period, as a real cycler does, a running program
    // one second further each time.
    void reportEvery(int milliseconds) { m_reportTimer.start(milliseconds); }

    const typename Schema::Program& program() const { return m_program; }
    // Replaces the stored program, as the cycler's own keys would.
    void setProgram(const typename Schema::Program& program) { m_program = program; }
    // Starts the stored program from its beginning and reports it, as the cycler's own
    // keys do, and as it does with a program sent to it.
    void startRun() {
        m_state.set_status(decltype(m_state.status())(CyclerMessages::Running));
        m_state.set_timeinsec(1);
        sendState();
    }
    int programsReceived() const { return m_programsReceived; }
    // What the host made the cycler do, in order: "program <name>" for each program it
    // stored, "state <status>" for each SET_STATE action.
    const QStringList& hostCommands() const { return m_hostCommands; }
    int status() const { return m_state.status(); }
    bool sendsStates() const { return m_sendStates; }

private:
    void onPayload(const QByteArray& payload) {
        if (payload.isEmpty()) {
            return;
        }
        switch (quint8(payload[0])) {
        case CyclerMessages::Action: {
            typename Schema::Action action;
            if (CyclerMessages::read(payload, &action)) {
                onAction(action);
            }
            break;
        }
        case CyclerMessages::Program: {
            typename Schema::Program program;
            if (CyclerMessages::read(payload, &program)) {
                m_program = program;
                ++m_programsReceived;
                m_hostCommands.append(QStringLiteral("program ") +
                                      QString::fromStdString(program.protocolname()));
                sendMemoryReady();
                startRun();
            }
            break;
        }
        case CyclerMessages::SoftwareSettings:
            if (!Schema::statesOnRequest) {
                m_sendStates = true;
                sendState();
                sendMemoryReady();
            }
            break;
        default:
            break;
        }
    }

    void onAction(const typename Schema::Action& action) {
        switch (int(action.type())) {
        case CyclerMessages::GetCtpVersion:
            if (!Schema::ctpVersion().isEmpty()) {
                m_device->sendPayload(Schema::ctpVersion());
            }
            break;
        case CyclerMessages::GetSettings: {
            typename Schema::Settings settings;
            settings.set_machinename("Guest cycler");
            settings.set_firmwaremajorversion(4);
            settings.set_firmwareminorversion(1);
            settings.set_serialnumber("RS-0001");
            Schema::setProgramKinds(&settings);
            m_device->sendPayload(
                CyclerMessages::message(CyclerMessages::MachineSettings, settings));
            break;
        }
        case CyclerMessages::GetProgram:
            m_device->sendPayload(CyclerMessages::message(CyclerMessages::Program, m_program));
            break;
        case CyclerMessages::StartStates:
            m_sendStates = true;
            sendState();
            break;
        case CyclerMessages::StopStates:
            m_sendStates = false;
            break;
        case CyclerMessages::SetState: {
            // A start resumes the run, a reset runs the program again from its start;
            // a pause keeps the run's time, a stop ends the run.
            const int requested = int(action.status());
            m_hostCommands.append(QStringLiteral("state %1").arg(requested));
            const bool runs = requested == CyclerMessages::Running ||
                              requested == CyclerMessages::StartUp ||
                              requested == CyclerMessages::Reset;
            if (requested == CyclerMessages::Stopped || requested == CyclerMessages::Reset) {
                m_state.set_timeinsec(0);
            }
            m_state.set_status(
                decltype(m_state.status())(runs ? CyclerMessages::Running : requested));
            sendState();
            break;
        }
        default:
            break;
        }
    }

    // Generation 3: the program memory is ready (a type byte alone, length 0).
    void sendMemoryReady() {
        if (!Schema::statesOnRequest && m_reportsMemory) {
            m_device->sendPayload(QByteArray(1, char(CyclerMessages::EepromReady)).append('\0'));
        }
    }

    void sendState() {
        if (m_sendStates) {
            m_device->sendPayload(CyclerMessages::message(CyclerMessages::CurrentState, m_state));
        }
    }

    UhidCtpDevice* const m_device;
    typename Schema::Program m_program;
    typename Schema::State m_state;
    int m_programsReceived = 0;
    QStringList m_hostCommands;
    bool m_sendStates = false;
    bool m_reportsMemory = true;
    QTimer m_reportTimer;
};
