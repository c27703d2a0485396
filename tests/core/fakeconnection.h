#pragma once

#include <atomic>

#include <QMutex>
#include <QPointer>
#include <QStringList>

#include "connection/connection.h"
#include "connection/connectionfactory.h"

// A scriptable connection for the device object's unit tests. A test drives it as the
// device would hear a real one (finished initialisation, states, programs read back,
// a dropped handle) and reads back every call the device made into it. Each call is
// checked to run in the connection's own thread; script calls from another thread are
// carried into that thread and wait there.
class FakeConnection : public Connection {
    Q_OBJECT

public:
    struct State {
        PCRConst::DeviceStatus status = PCRConst::DS_STOPPED;
        int step = 0;
        int cycle = 0;
        int timeInSec = 0;
        float blockTemp = 25.0F;
        float lidTemp = 25.0F;
        int error = 0;
        int remaining = 0;
    };

    explicit FakeConnection(PCRConst::ConnectionType type);
    ~FakeConnection() override;

    static int liveCount() { return s_live.load(); }
    // The calls of the fake destroyed last, and calls made outside the fakes' threads
    // by now, destroyed fakes included.
    static QStringList lastDestroyedCalls();
    static int outsideCallsTotal() { return s_outsideTotal.load(); }

    // ---- Script (any thread) ----
    void finishInit(const QString& machineName = QStringLiteral("Fake"));
    void pushState(const State& state);
    void pushProgram(const QByteArray& message, int generation);
    void dropHandle();
    void setSupports(bool flex, bool autoStart);

    // ---- What the device did ----
    QStringList calls() const;
    int count(const QString& call) const { return int(calls().count(call)); }
    int callsOutsideOwnThread() const { return m_outsideCalls.load(); }
    ProgramPtr heldProgram() const;
    QString heldMachineName() const;

    int step() const override;
    int cycle() const override;
    int timeInSec() const override;
    int stepTimeInSec() const override { return 0; }
    float blockTemp() const override;
    float lidTemp() const override;
    float probeTemp() const override { return 0.0F; }
    float powerVoltage() const override { return 19.0F; }
    int status() const override;
    int error() const override;
    int remainingTimeInSec() const override;
    bool isPowerSupply() const override;
    bool autoStartOn() const override;
    bool isConnected() const override { return m_connected.load(); }
    QString machineName() const override;
    QString modelName() const override { return QStringLiteral("Fake model"); }
    QString firmwareVersion() const override { return QStringLiteral("4.1"); }
    ProgramPtr getProgram() const override { return heldProgram(); }
    QString serialNumber() const override { return QStringLiteral("FAKE-1"); }
    QString connectionID() const override { return QStringLiteral("FAKE-1"); }
    bool supportsPCRProtocol() const override { return true; }
    bool supportsHeatBlockProtocol() const override { return true; }
    bool supportsLinearRampProtocol() const override { return true; }
    bool supportsFlexProtocol() const override;
    bool supportsAutoStart() const override;

public slots:
    void connectionInit() override;
    void sendCurrentProgram() override;
    void getProgramFromDevice() override;
    void connectDevice() override;
    void sendSoftwareSettings(bool) override {}
    void sendMachineSettings() override {}
    void getMachineSettings() override {}
    void setMachineName(const QString& newMachineName) override;
    void setProgram(ProgramPtr program) override;
    void initStartProgram() override;
    void setState(const int& state) override;
    void setFirmware(const int&, const int&) override {}
    void setAutoStartOn(const bool& on) override;
    void setIsDeviceInitialized(bool isDeviceInitialized) override;
    void disconnectHandle() override;

protected:
    void calculateStartTime() override;

private:
    void record(const QString& call);
    // Runs the script step in the connection's thread and waits for it.
    template <typename Step>
    bool carried(Step step);

    static std::atomic<int> s_live;
    static std::atomic<int> s_outsideTotal;
    static QMutex s_destroyedMutex;
    static QStringList s_lastDestroyedCalls;
    const PCRConst::ConnectionType m_type;
    State m_state;
    QString m_machineName;
    bool m_autoStart = false;
    bool m_supportsFlex = true;
    bool m_supportsAutoStart = true;
    std::atomic<bool> m_connected{false};
    std::atomic<int> m_outsideCalls{0};
    mutable QMutex m_callsMutex;
    QStringList m_calls;
};

// Puts a fake in place of every connection a device makes, in the thread the
// connection type calls for, while it lives.
class FakeConnectionFactory {
public:
    FakeConnectionFactory() {
        ConnectionFactory::setMaker([this](PCRConst::ConnectionType type, const ConnectionSource&) {
            last = new FakeConnection(type);
            made.append(last);
            return last;
        });
    }
    ~FakeConnectionFactory() { ConnectionFactory::setMaker({}); }
    FakeConnectionFactory(const FakeConnectionFactory&) = delete;
    FakeConnectionFactory& operator=(const FakeConnectionFactory&) = delete;

    FakeConnection* last = nullptr;
    QList<QPointer<FakeConnection>> made;
};
