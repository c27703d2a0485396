/*
 * Drives a PCRDevice over the emulated generation-3 connection that the factory is set to build.
 * It checks three things: a device with an odd id comes online, takes programs and runs one; an
 * even-id device initialises without connecting; and dropping a device also deletes its
 * connection. Each test holds an EmulatedFactory for its whole body, so the maker is in place
 * before the device is created and is cleared when the test returns.
 */
#include <QSignalSpy>
#include <QTest>

#include "connection/connectionfactory.h"
#include "connection/connectionv3emul.h"
#include "core/applocalstorage.h"
#include "core/devicestates/devicestatecontroller.h"
#include "core/pcrdevice.h"
#include "core/programv3.h"
#include "logcapture.h"
#include "programtestdata.h"

// The device object with the emulated generation-3 device, ticking every few
// milliseconds instead of every second.
namespace {
// Tick period in milliseconds for each ConnectionV3Emul; sc_wait bounds every QTRY wait, also in
// milliseconds.
constexpr int sc_tick = 5;
constexpr int sc_wait = 10000;

class EmulatedFactory {
public:
    EmulatedFactory() {
        ConnectionFactory::setMaker([](PCRConst::ConnectionType, const ConnectionSource& s) {
            return new ConnectionV3Emul(s.deviceId, nullptr, sc_tick);
        });
    }
    ~EmulatedFactory() { ConnectionFactory::setMaker({}); }
};

// An emulated device whose id makes it connected (odd) or not (even).
PCRDevicePtr emulatedDevice(bool connected) {
    // Devices are created until one's id has the wanted parity; those of the other parity are
    // dropped as each pass ends.
    for (;;) {
        auto device = PCRDevicePtr::create(PCRConst::EMUL_CTP_V3);
        if ((device->deviceId() % 2 != 0) == connected)
            return device;
    }
}
} // namespace

class TstPcrDeviceEmul : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        AppLocalStorage::initialize();
        QVERIFY(QDir().mkpath(AppLocalStorage::STORAGE_PATH));
    }

    void init() { ConnectionV3Emul::resetTickCounter(); }

    void connectedDeviceTakesAndReadsBackPrograms() {
        EmulatedFactory factory;
        LogCapture logs;
        auto device = emulatedDevice(true);
        // The spy is attached before the waits so that a program sent while connecting is counted.
        QSignalSpy programs(device.data(), &PCRDevice::newProgramReceived);
        QTRY_VERIFY_WITH_TIMEOUT(device->isOnline() && device->wasConnected(), sc_wait);
        QVERIFY(!device->connectionThread());
        QCOMPARE(device->connectionTypeName(), "EMUL");
        QCOMPARE(device->machineName(),
                 QStringLiteral("Quorvin16 emul %1").arg(device->deviceId()));
        QTRY_VERIFY_WITH_TIMEOUT(!device->getEepromBusy(), sc_wait);
        QTRY_VERIFY_WITH_TIMEOUT(programs.count() >= 1, sc_wait);
        // The last program the device sent is parsed and made active; getChosenProgram must then
        // hand back that same pointer.
        const ProgramPtr stored(new ProgramV3(programs.last().at(0).toByteArray()));
        QVERIFY(stored->isValid());
        device->setActiveProgram(stored);
        QCOMPARE(device->getChosenProgram(), stored);

        const ProgramPtr run(new ProgramV3(
            "Emulated run",
            QJsonDocument(QJsonArray{TestData::pcrPart(true, 5)}).toJson(QJsonDocument::Compact),
            false, Program::PT_PCR));
        device->setAndRunProgram(run);
        QCOMPARE(device->stateController()->currentState(), PCRConst::DS_LOADING);
        // Clearing the spy lets the next wait count only the program read back after the run was
        // set, whose name must be the one just sent.
        programs.clear();
        device->getProgramFromDevice();
        QTRY_VERIFY_WITH_TIMEOUT(programs.count() >= 1, sc_wait);
        QCOMPARE(ProgramV3(programs.last().at(0).toByteArray()).programName(), "Emulated run");
    }

    void evenDeviceInitialisedButNotConnected() {
        EmulatedFactory factory;
        auto device = emulatedDevice(false);
        QTRY_VERIFY_WITH_TIMEOUT(device->isConnectionInitialized(), sc_wait);
        QVERIFY(!device->isConnected());
        QVERIFY(!device->isOnline());
        // Reachable through its initialisation, it shows its state, not offline.
        QVERIFY(device->currentStatusType() != PCRConst::DS_OFFLINE);
    }

    void destroyedWhileTicking() {
        EmulatedFactory factory;
        auto device = emulatedDevice(true);
        QTRY_VERIFY_WITH_TIMEOUT(device->isOnline(), sc_wait);
        QPointer<Connection> connection = device->connection();
        device.reset();
        // The connection may be deleted after the device is gone, so the guarded pointer is polled
        // until it turns null.
        QTRY_VERIFY_WITH_TIMEOUT(!connection, sc_wait);
    }
};

QTEST_MAIN(TstPcrDeviceEmul)
#include "tst_pcrdeviceemul.moc"
