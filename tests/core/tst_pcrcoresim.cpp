#include <QSignalSpy>
#include <QtTest>

#include "connection/connectionfactory.h"
#include "connection/connectionv3usb.h"
#include "connection/connectionv4usb.h"
#include "core/applocalstorage.h"
#include "core/pcrcore.h"
#include "models/devicesmodel.h"
#include "models/nowrunningmodel.h"
#include "models/onlinedevicesmodel.h"
#include "models/protocolsmodel.h"
#include "programtestdata.h"
#include "simhidbackend.h"
#include "simusbdevice.h"
#include "simusbdevicev3.h"
#include "utils/bellcontroller.h"

// The controller against simulated cyclers on the simulated USB seam: the real USB
// poller, connections, CTP engine and connection threads, with time scaled down.
namespace {
constexpr int sc_poll = 2;
constexpr int sc_checkerPoll = 20;
constexpr int sc_resend = 100;
constexpr int sc_statePeriod = 20;
constexpr int sc_wait = 30000;

QByteArray pcrSteps(int stepSeconds, int cycles) {
    QJsonObject part = TestData::pcrPart(true, cycles);
    for (const char* key :
         {"initTime", "denaturationTime", "annealingTime", "extensionTime", "finalTime"})
        part[key] = stepSeconds;
    return QJsonDocument(QJsonArray{part}).toJson(QJsonDocument::Compact);
}

// Connections of the simulated cyclers' types, scaled to the test's time.
class ScaledConnections {
public:
    ScaledConnections() {
        ConnectionFactory::setMaker([](PCRConst::ConnectionType type, const ConnectionSource& s) {
            if (type == PCRConst::USB_CTP_V4)
                return static_cast<Connection*>(
                    new ConnectionV4USB(s.hidEntry, nullptr, sc_poll, sc_resend));
            if (type == PCRConst::USB_CTP_V3) {
                ConnectionV3USB::Timing timing;
                timing.pollInterval = sc_poll;
                timing.resendTimeout = sc_resend;
                return static_cast<Connection*>(new ConnectionV3USB(s.hidEntry, nullptr, timing));
            }
            return ConnectionFactory::makeDefault(type, s);
        });
    }
    ~ScaledConnections() { ConnectionFactory::setMaker({}); }
};

template <typename Config>
Config scaled() {
    Config c;
    c.resendTimeout = sc_resend;
    c.statePeriod = sc_statePeriod;
    return c;
}
} // namespace

class TstPcrCoreSim : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        AppLocalStorage::initialize();
        QVERIFY(QDir().mkpath(AppLocalStorage::STORAGE_PATH));
    }

    // Discover, connect, initialise, read back into the library, run, follow the
    // states to the finish and ring the bell; then unplug, replug and shut down.
    void generation4FromDiscoveryToBell() {
        SimHidBackend backend;
        ScaledConnections connections;
        SimUsbDevice usb({"/dev/hidraw-sim4", 0x1A86, 0xE010, "SIM-0001", 0},
                         scaled<SimDeviceV4::Config>());
        const ProgramPtr stored(new ProgramV4("Sim A", pcrSteps(1, 2), false, Program::PT_PCR));
        usb.device().setProgram(*qSharedPointerCast<ProgramV4>(stored)->pcrProtocol());
        backend.attach(&usb);

        auto core = std::make_unique<PcrCore>(nullptr, sc_checkerPoll);
        core->start();
        QTRY_COMPARE_WITH_TIMEOUT(core->onlineDeviceModel()->count(), 1, sc_wait);
        QCOMPARE(core->devicesModel()->count(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(core->protocolsModel()->count(), 1, sc_wait);
        const ProgramPtr readBack = core->protocolsModel()->getProgramObjectByRow(0);
        QCOMPARE(readBack->programName(), "Sim A");
        QVERIFY(QFile::exists(AppLocalStorage::STORAGE_PATH + "/protocols0"));

        const PCRDevicePtr device = core->devicesModel()->deviceAt(0);
        const int id = core->addProgram("Short", pcrSteps(1, 1), Program::PT_PCR);
        const int received = usb.device().programsReceived();
        const int rings = BellController::instance()->ringCount();
        QCOMPARE(core->runProgram(id, false), int(PcrCore::RPR_SUCCESS));
        QTRY_VERIFY_WITH_TIMEOUT(usb.device().programsReceived() > received, sc_wait);
        QTRY_COMPARE_WITH_TIMEOUT(core->nowRunningModel()->countRunning(), 1, sc_wait);
        QTRY_VERIFY_WITH_TIMEOUT(device->isProtocolFinished(), sc_wait);
        QTRY_COMPARE_WITH_TIMEOUT(BellController::instance()->ringCount(), rings + 1, sc_wait);
        QVERIFY(device->getTempChartData()->count() > 0);

        // Unplugged and plugged in again: the same device, reconnected.
        const int deviceId = device->deviceId();
        usb.unplug();
        QTRY_VERIFY_WITH_TIMEOUT(!device->isOnline(), sc_wait);
        QTRY_COMPARE_WITH_TIMEOUT(core->onlineDeviceModel()->count(), 0, sc_wait);
        usb.replug();
        QTRY_COMPARE_WITH_TIMEOUT(core->onlineDeviceModel()->count(), 1, sc_wait);
        QCOMPARE(core->devicesModel()->count(), 1);
        QCOMPARE(core->devicesModel()->deviceAt(0)->deviceId(), deviceId);

        // Shut-down while the cycler streams states.
        core.reset();
        backend.detach(&usb);
    }

    // A generation-3 cycler writing its program memory refuses runs until it is ready.
    void generation3Busy() {
        SimHidBackend backend;
        ScaledConnections connections;
        SimUsbDeviceV3 usb({"/dev/hidraw-sim3", 0x03EB, 0x2062, "SIM-0003", 0},
                           scaled<SimDeviceV3::Config>());
        backend.attach(&usb);
        auto core = std::make_unique<PcrCore>(nullptr, sc_checkerPoll);
        core->start();
        QTRY_COMPARE_WITH_TIMEOUT(core->onlineDeviceModel()->count(), 1, sc_wait);
        QCOMPARE(core->activeFirmware(), int(PcrCore::AF_ver_3));
        const PCRDevicePtr device = core->devicesModel()->deviceAt(0);
        QTRY_VERIFY_WITH_TIMEOUT(!device->getEepromBusy(), sc_wait);
        const int id = core->addProgram("Gen3", pcrSteps(1, 1), Program::PT_PCR);

        usb.device().holdEeprom();
        QTRY_VERIFY_WITH_TIMEOUT(device->getEepromBusy(), sc_wait);
        QSignalSpy info(core.get(), &PcrCore::showInfoDialog);
        QCOMPARE(core->runProgram(id, true), int(PcrCore::RPR_EEPROM_BUSY));
        QCOMPARE(info.size(), 1);
        QCOMPARE(info.first().at(0).toString(), "Device is busy");
        QCOMPARE(
            info.first().at(1).toString(),
            QString("The %1 device is busy, try again in a moment.").arg(device->machineName()));
        usb.device().releaseEeprom();
        QTRY_VERIFY_WITH_TIMEOUT(!device->getEepromBusy(), sc_wait);
        QCOMPARE(core->runProgram(id, false), int(PcrCore::RPR_SUCCESS));
        core.reset();
        backend.detach(&usb);
    }
};

QTEST_MAIN(TstPcrCoreSim)
#include "tst_pcrcoresim.moc"
