#include <algorithm>
#include <map>

#include <QApplication>
#include <QMetaMethod>
#include <QSignalSpy>
#include <QTest>
#include <QTranslator>

#include "bluetooth/bledevicescanner.h"
#include "connection/initialisationretry.h"
#include "connection/pendingsettings.h"
#include "core/applocalstorage.h"
#include "core/devicestates/devicestatecontroller.h"
#include "core/pcrcore.h"
#include "logcapture.h"
#include "manualtimers.h"
#include "models/devicesmodel.h"
#include "models/nowrunningmodel.h"
#include "models/onlinedevicesmodel.h"
#include "models/protocolsmodel.h"
#include "simcyclers.h"
#include "utils/bellcontroller.h"
#include "utils/pcrconst.h"

// The controller against simulated cyclers on the simulated USB and Bluetooth LE seams:
// the real USB poller, Bluetooth LE scanner, connections, CTP engine and connection
// threads, with time scaled down.
namespace {
using namespace SimCyclers;

constexpr int sc_checkerPoll = 20;

// A cycler of the given kind within reach, and the connections of the devices made
// while it lives scaled to the test's time.
class Rig {
public:
    explicit Rig(std::unique_ptr<Cycler> made)
        : cycler(std::move(made)) {
        Cycler* raw = cycler.get();
        ConnectionFactory::setMaker([raw](PCRConst::ConnectionType, const ConnectionSource& s) {
            return raw->makeConnection(s);
        });
    }
    explicit Rig(const QString& kind)
        : Rig(makeCycler(kind)) {}
    ~Rig() { ConnectionFactory::setMaker({}); }
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    // The controller, started, with the Bluetooth LE scan running as the view starts it.
    std::unique_ptr<PcrCore> startCore() const {
        auto core = std::make_unique<PcrCore>(nullptr, sc_checkerPoll);
        core->start();
        if (cycler->overBle())
            core->bleScanner()->startScan();
        return core;
    }

    std::unique_ptr<Cycler> cycler;
};

// Several USB cyclers on one HID seam, each named; a connection is made by a cycler of
// its type, and counted for its device.
class UsbRig {
public:
    UsbRig() {
        ConnectionFactory::setMaker(
            [this](PCRConst::ConnectionType type, const ConnectionSource& source) -> Connection* {
                ++m_connections[source.deviceId];
                for (const auto& cycler : m_cyclers) {
                    if (cycler->type() == type)
                        return cycler->makeConnection(source);
                }
                return ConnectionFactory::makeDefault(type, source);
            });
    }
    ~UsbRig() {
        ConnectionFactory::setMaker({});
        m_cyclers.clear();
    }
    UsbRig(const UsbRig&) = delete;
    UsbRig& operator=(const UsbRig&) = delete;

    template <typename G>
    UsbCycler<G>& plug(const QString& name) {
        auto made = std::make_unique<UsbCycler<G>>(&m_hid, int(m_cyclers.size()) + 1);
        made->sim().settings().set_machinename(name.toStdString());
        UsbCycler<G>& cycler = *made;
        m_cyclers.push_back(std::move(made));
        return cycler;
    }

    // The connections made for the device so far (made on the main thread).
    int connectionsMade(int deviceId) const {
        const auto found = m_connections.find(deviceId);
        return found == m_connections.end() ? 0 : found->second;
    }

private:
    SimHidBackend m_hid;
    std::vector<std::unique_ptr<Cycler>> m_cyclers;
    std::map<int, int> m_connections;
};

PCRDevicePtr deviceNamed(const PcrCore& core, const QString& name) {
    for (const PCRDevicePtr& device : core.devicesModel()->getDevices()) {
        if (device->machineName() == name)
            return device;
    }
    return {};
}

// The texts of the upload warnings among the controller's warnings.
QStringList uploadWarnings(const QSignalSpy& warnings) {
    QStringList texts;
    for (const QList<QVariant>& warning : warnings) {
        const QString text = warning.at(1).toString();
        if (warning.at(0).toString() == "Protocol not sent" &&
            text.startsWith("The protocol was not sent to these devices:"))
            texts.append(text);
    }
    return texts;
}

// The warnings with the given title.
int titled(const QSignalSpy& warnings, const QString& title) {
    return int(std::count_if(warnings.begin(), warnings.end(), [&title](const QList<QVariant>& w) {
        return w.at(0).toString() == title;
    }));
}

QByteArray libraryFile() {
    QFile file(AppLocalStorage::STORAGE_PATH + "/protocols0");
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

class TstPcrCoreSim : public QObject {
    Q_OBJECT

    // The cycler's device, online with the program the cycler holds ("Stored PCR") read
    // back; a failed check ends the test.
    static void bringOnline(PcrCore& core, Cycler& cycler, PCRDevicePtr& device) {
        QTRY_COMPARE_WITH_TIMEOUT(core.devicesModel()->count(), 1, sc_wait);
        device = core.devicesModel()->deviceAt(0);
        if (cycler.overBle())
            device->connectDevice();
        QTRY_COMPARE_WITH_TIMEOUT(core.onlineDeviceModel()->count(), 1, sc_wait);
        QTRY_VERIFY_WITH_TIMEOUT(!device->getEepromBusy(), sc_wait);
        QTRY_COMPARE_WITH_TIMEOUT(device->getProgram()->programName(), "Stored PCR", sc_wait);
    }

private slots:
    void initTestCase() {
        AppLocalStorage::initialize();
        QVERIFY(QDir().mkpath(AppLocalStorage::STORAGE_PATH));
    }

    void init() { QFile::remove(AppLocalStorage::STORAGE_PATH + "/protocols0"); }

    void fromDiscoveryToBell_data() {
        QTest::addColumn<QString>("kind");
        for (const char* kind : {"usb 1", "usb 3", "usb 4", "ble 3", "ble 4"})
            QTest::newRow(kind) << QString(kind);
    }

    // Discover, connect, initialise, read back into the library, run, follow the
    // states to the finish and ring the bell; then lose the link, get it back and shut
    // down while the cycler streams its states.
    void fromDiscoveryToBell() {
        QFETCH(QString, kind);
        Rig rig(kind);
        Cycler& cycler = *rig.cycler;
        cycler.store(cycler.program(1, 2, "Sim A"));

        auto core = rig.startCore();
        QTRY_COMPARE_WITH_TIMEOUT(core->devicesModel()->count(), 1, sc_wait);
        const PCRDevicePtr device = core->devicesModel()->deviceAt(0);
        QCOMPARE(device->connectionType(), cycler.type());
        if (cycler.overBle()) {
            // Found by the scan; the user connects it.
            QVERIFY(!device->isOnline());
            device->connectDevice();
        }
        QTRY_COMPARE_WITH_TIMEOUT(core->onlineDeviceModel()->count(), 1, sc_wait);
        QTRY_COMPARE_WITH_TIMEOUT(device->machineName(), cycler.machineName(), sc_wait);
        QTRY_COMPARE_WITH_TIMEOUT(core->protocolsModel()->count(), 1, sc_wait);
        QCOMPARE(core->protocolsModel()->getProgramObjectByRow(0)->programName(), "Sim A");
        QVERIFY(libraryFile().contains("Sim A"));
        QTRY_VERIFY_WITH_TIMEOUT(!device->getEepromBusy(), sc_wait);

        const int id = core->addProgram("Short", pcrSteps(1, 1), Program::PT_PCR);
        QVERIFY(libraryFile().contains("Short"));
        QSignalSpy states(device->stateController(), &DeviceStateController::currentStateChanged);
        const int received = cycler.programsReceived();
        const int rings = BellController::instance()->ringCount();
        QCOMPARE(core->runProgram(id, false), int(PcrCore::RPR_SUCCESS));
        QTRY_VERIFY_WITH_TIMEOUT(cycler.programsReceived() > received, sc_wait);
        QTRY_VERIFY_WITH_TIMEOUT(device->isProtocolFinished(), sc_wait);
        QVERIFY(states.contains(QVariantList{QVariant::fromValue(PCRConst::DS_RUNNING)}));
        QTRY_COMPARE_WITH_TIMEOUT(BellController::instance()->ringCount(), rings + 1, sc_wait);
        QCOMPARE(core->nowRunningModel()->countRunning(), 0);
        QCOMPARE(device->getProgram()->programName(), "Short");
        QVERIFY(device->getTempChartData()->count() > 0);

        // The link is lost and comes back: the same device, reconnected.
        const int deviceId = device->deviceId();
        cycler.unplug();
        QTRY_VERIFY_WITH_TIMEOUT(!device->isOnline(), sc_wait);
        QTRY_COMPARE_WITH_TIMEOUT(core->onlineDeviceModel()->count(), 0, sc_wait);
        cycler.restore();
        if (cycler.overBle()) {
            // Found again by the scan under the same id, the device is left alone (the
            // link's own reconnection gave up long ago); the user connects it.
            cycler.advertise();
            QTRY_VERIFY_WITH_TIMEOUT(!device->isConnecting(), sc_wait);
            QVERIFY(!device->isOnline());
            device->connectDevice();
        }
        QTRY_COMPARE_WITH_TIMEOUT(core->onlineDeviceModel()->count(), 1, sc_wait);
        QCOMPARE(core->devicesModel()->count(), 1);
        QCOMPARE(core->devicesModel()->deviceAt(0)->deviceId(), deviceId);

        // Shut-down while the cycler streams states.
        core.reset();
    }

    void storedProgramReadBack_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("readable");
        for (const char* kind : {"usb 1", "usb 3", "usb 4", "ble 3", "ble 4"}) {
            QTest::newRow(kind) << QString(kind) << true;
            QTest::addRow("%s, unreadable", kind) << QString(kind) << false;
        }
    }

    // The program a cycler holds when it connects is read back into the library and
    // becomes the device's program, with no notice and no second read. One that cannot
    // be read is asked for again, and after the last attempt the user is told once.
    void storedProgramReadBack() {
        QFETCH(QString, kind);
        QFETCH(bool, readable);
        Rig rig(kind);
        Cycler& cycler = *rig.cycler;
        if (!readable)
            cycler.storeUnreadableProgram();
        LogCapture log;
        auto core = rig.startCore();
        QSignalSpy warning(core.get(), &PcrCore::showWarningDialog);
        const auto parsingNotices = [&warning] {
            QStringList texts;
            for (const QList<QVariant>& each : warning) {
                if (each.at(0).toString() == "Protocol parsing issue")
                    texts.append(each.at(1).toString());
            }
            return texts;
        };
        QTRY_COMPARE_WITH_TIMEOUT(core->devicesModel()->count(), 1, sc_wait);
        const PCRDevicePtr device = core->devicesModel()->deviceAt(0);
        if (cycler.overBle())
            device->connectDevice();
        if (readable) {
            // Until the first answer is read, or refused.
            QTRY_VERIFY_WITH_TIMEOUT(log.contains("INVALID PROGRAM!") ||
                                         (device->getProgram() && device->getProgram()->isValid()),
                                     sc_wait);
            QVERIFY(!log.contains("INVALID PROGRAM!"));
            QCOMPARE(device->getProgram()->programName(), cycler.heldProgramName());
            QCOMPARE(core->protocolsModel()->count(), 1);
            QCOMPARE(core->protocolsModel()->getProgramObjectByRow(0)->programName(),
                     cycler.heldProgramName());
            QVERIFY(parsingNotices().isEmpty());
            QVERIFY(cycler.programReads() >= 1);
        } else {
            // The first answer comes with the connection, the reads asked again one after
            // another: each answer within the bound.
            for (int answers = 1; answers <= PcrCore::sc_maxReadBackAttempts + 1; ++answers)
                QTRY_VERIFY_WITH_TIMEOUT(log.count("INVALID PROGRAM!") >= answers, sc_wait);
            QTRY_VERIFY_WITH_TIMEOUT(!parsingNotices().isEmpty(), sc_wait);
            QCOMPARE(parsingNotices(),
                     QStringList{QString("It is not possible to read a protocol from the %1 "
                                         "device - please run a new protocol.")
                                     .arg(cycler.machineName())});
            // The first read and every read asked again were answered with it.
            QCOMPARE(log.count("INVALID PROGRAM!"), PcrCore::sc_maxReadBackAttempts + 1);
            QVERIFY(cycler.programReads() >= PcrCore::sc_maxReadBackAttempts + 1);
            QVERIFY(!device->getProgram()->isValid());
            QCOMPARE(core->protocolsModel()->count(), 0);
        }
        core.reset();
    }

    void listedAfterUnplugEndsOffline_data() {
        QTest::addColumn<QString>("kind");
        for (const char* kind : {"usb 3", "usb 4"})
            QTest::newRow(kind) << QString(kind);
    }

    // The poller's list taken just before the unplug arrives after it: the device is
    // reconnected, cannot be opened, and that attempt ends with the device shown not
    // connected. Plugged in again, it connects and initialises.
    void listedAfterUnplugEndsOffline() {
        QFETCH(QString, kind);
        Rig rig(kind);
        Cycler& cycler = *rig.cycler;
        auto core = rig.startCore();
        QTRY_COMPARE_WITH_TIMEOUT(core->onlineDeviceModel()->count(), 1, sc_wait);
        const PCRDevicePtr device = core->devicesModel()->deviceAt(0);
        QTRY_VERIFY_WITH_TIMEOUT(!device->getEepromBusy(), sc_wait);
        // Its initialisation ended (a list that arrives during one is not acted on).
        QTRY_VERIFY_WITH_TIMEOUT(!device->isDeviceInitialization(), sc_wait);

        cycler.unplug();
        QTRY_VERIFY_WITH_TIMEOUT(!device->isOnline(), sc_wait);
        QTRY_VERIFY_WITH_TIMEOUT(!device->isConnecting(), sc_wait);
        QTRY_VERIFY_WITH_TIMEOUT(!device->isDeviceInitialization(), sc_wait);
        LogCapture log;
        cycler.listOnceMore();
        QTRY_VERIFY_WITH_TIMEOUT(log.contains("DEVICE RECONNECT"), sc_wait);
        QTRY_VERIFY_WITH_TIMEOUT(!device->isConnecting(), sc_wait);
        QVERIFY(log.contains(QtWarningMsg, "DEVICE NOT CONNECTED"));
        QVERIFY(!device->getEepromBusy());
        const QModelIndex row = core->devicesModel()->index(0, 0);
        QCOMPARE(row.data(DevicesModel::IsConnectingRole).toBool(), false);
        QCOMPARE(row.data(DevicesModel::IsConnectedRole).toBool(), false);
        QCOMPARE(core->onlineDeviceModel()->count(), 0);

        cycler.restore();
        QTRY_VERIFY_WITH_TIMEOUT(device->isOnline(), sc_wait);
        QTRY_VERIFY_WITH_TIMEOUT(!device->isConnecting(), sc_wait);
        QCOMPARE(core->onlineDeviceModel()->count(), 1);
        QCOMPARE(core->devicesModel()->count(), 1);
        QCOMPARE(device->machineName(), cycler.machineName());
        core.reset();
    }

    void uploadGoesOnPastLeftOutDevices_data() {
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("device");
        QTest::addColumn<QStringList>("leftOut");
        QTest::addColumn<bool>("askedGets");
        QTest::addColumn<bool>("laterGets");
        const QString gone = "%1 is no longer connected.";
        const QString deleted = "%1: the protocol was deleted before it could be sent.";
        QTest::newRow("Yes, a later device vanishes")
            << true << "unplug"
            << "Later" << QStringList{gone.arg("Later")} << true << false;
        // The poller's list taken just before the unplug reconnects the device after it
        // went offline.
        QTest::newRow("Yes, a later device vanishes and is listed once more")
            << true << "unplug, listed"
            << "Later" << QStringList{gone.arg("Later")} << true << false;
        QTest::newRow("Yes, a later device reconnects") << true << "replug"
                                                        << "Later" << QStringList{} << true << true;
        QTest::newRow("Yes, the asked device vanishes")
            << true << "unplug"
            << "Asked" << QStringList{gone.arg("Asked")} << false << true;
        QTest::newRow("No, a later device vanishes")
            << false << "unplug"
            << "Later" << QStringList{gone.arg("Later")} << false << false;
        QTest::newRow("Yes, the program is deleted")
            << true << "delete" << QString()
            << QStringList{deleted.arg("Asked"), deleted.arg("Later")} << false << false;
        QTest::newRow("No, the program is deleted")
            << false << "delete" << QString() << QStringList{deleted.arg("Later")} << false
            << false;
    }

    // A flex program to five devices of three generations: one cannot run it, one is
    // busy, one runs another program and is asked about, and while the question waits
    // a device goes away or comes back on a new connection, or the program is deleted.
    // Every device marked at the start gets the program or is named, with the reason,
    // in the one warning at the end, and no device stays marked.
    void uploadGoesOnPastLeftOutDevices() {
        QFETCH(bool, yes);
        QFETCH(QString, event);
        QFETCH(QString, device);
        QFETCH(QStringList, leftOut);
        QFETCH(bool, askedGets);
        QFETCH(bool, laterGets);
        UsbRig rig;
        rig.plug<Generation1>("No Flex");
        UsbCycler<Generation3>& busy = rig.plug<Generation3>("Busy");
        const Cycler& idle = rig.plug<Generation3>("Free");
        std::map<QString, UsbCycler<Generation4>*> gen4{{"Asked", &rig.plug<Generation4>("Asked")},
                                                        {"Later", &rig.plug<Generation4>("Later")}};
        auto core = std::make_unique<PcrCore>(nullptr, sc_checkerPoll);
        core->start();
        QTRY_COMPARE_WITH_TIMEOUT(core->onlineDeviceModel()->count(), 5, sc_wait);
        for (const char* name : {"No Flex", "Busy", "Free", "Asked", "Later"}) {
            QTRY_VERIFY_WITH_TIMEOUT(deviceNamed(*core, name), sc_wait);
            QTRY_VERIFY_WITH_TIMEOUT(!deviceNamed(*core, name)->getEepromBusy(), sc_wait);
            // Its start has ended with the program it holds read back.
            QTRY_VERIFY_WITH_TIMEOUT(deviceNamed(*core, name)->getProgram()->isValid(), sc_wait);
        }
        const PCRDevicePtr asked = deviceNamed(*core, "Asked");
        const int running = core->addProgram("Long", pcrSteps(600, 30), Program::PT_PCR);
        QCOMPARE(core->runProgram(running, false, asked->deviceId()), int(PcrCore::RPR_SUCCESS));
        QTRY_VERIFY_WITH_TIMEOUT(asked->isProtocolInProgress(), sc_wait);
        busy.sim().holdEeprom();
        QTRY_VERIFY_WITH_TIMEOUT(deviceNamed(*core, "Busy")->getEepromBusy(), sc_wait);
        const int flex = core->addProgram(
            "Flex", QJsonDocument(QJsonArray{TestData::flexPcrPart(3)}).toJson(), Program::PT_FLEX);

        OnlineDevicesModel& online = *core->onlineDeviceModel();
        for (int row = 0; row < online.rowCount(); ++row)
            QVERIFY(online.setData(online.index(row, 0), true, OnlineDevicesModel::IsSelectedRole));
        const int idleBefore = idle.programsReceived();
        const int askedBefore = gen4["Asked"]->programsReceived();
        const int laterBefore = gen4["Later"]->programsReceived();
        QSignalSpy question(core.get(), &PcrCore::showRunningProtocolDialog);
        QSignalSpy warning(core.get(), &PcrCore::showWarningDialog);
        QSignalSpy info(core.get(), &PcrCore::showInfoDialog);
        core->startMultiUpload(flex);
        QCOMPARE(question.size(), 1);
        QCOMPARE(question.first().at(3).toInt(), asked->deviceId());
        QVERIFY(question.first().at(4).toBool());
        QCOMPARE(warning.size(), 0);
        QCOMPARE(info.size(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(idle.programsReceived() > idleBefore, sc_wait);

        // While the question waits; then the main window's answer.
        if (event == "delete") {
            // The device that got the program is stopped, so that it can be deleted.
            const PCRDevicePtr free = deviceNamed(*core, "Free");
            QTRY_VERIFY_WITH_TIMEOUT(free->isProtocolInProgress(), sc_wait);
            free->cancelClicked();
            QTRY_VERIFY_WITH_TIMEOUT(!core->nowRunningModel()->isRunningProtocol(flex), sc_wait);
            core->deleteProgram(flex);
            QVERIFY(!core->protocolsModel()->getProgramObjectById(flex));
        } else {
            const PCRDevicePtr moving = deviceNamed(*core, device);
            const int connections = rig.connectionsMade(moving->deviceId());
            gen4[device]->unplug();
            QTRY_VERIFY_WITH_TIMEOUT(!moving->isOnline(), sc_wait);
            if (event == "unplug, listed") {
                gen4[device]->listOnceMore();
                QTRY_VERIFY_WITH_TIMEOUT(rig.connectionsMade(moving->deviceId()) > connections,
                                         sc_wait);
                QVERIFY(!moving->isOnline());
            } else if (event == "replug") {
                QSignalSpy readBack(moving.data(), &PCRDevice::newProgramReceived);
                gen4[device]->restore();
                QTRY_VERIFY_WITH_TIMEOUT(moving->isOnline(), sc_wait);
                QVERIFY(rig.connectionsMade(moving->deviceId()) > connections);
                QTRY_VERIFY_WITH_TIMEOUT(!moving->getEepromBusy(), sc_wait);
                // The new connection's start has ended with the program read back.
                QTRY_VERIFY_WITH_TIMEOUT(!readBack.isEmpty(), sc_wait);
            }
        }
        if (yes)
            core->runProgram(flex, true, asked->deviceId());
        core->uploadSelection();

        QCOMPARE(question.size(), 1);
        QCOMPARE(info.size(), 0);
        // One warning of the upload (a loaded machine may add a device's own warnings).
        const QStringList expected =
            QStringList{"The protocol was not sent to these devices:",
                        "No Flex does not support this type of protocol.",
                        "The Busy device is busy, try again in a moment."} +
            leftOut;
        QCOMPARE(uploadWarnings(warning), QStringList{expected.join('\n')});
        for (const PCRDevicePtr& each : core->devicesModel()->getDevices())
            QVERIFY2(!each->property(PCR::IS_SELECTED_PROPERTY.constData()).toBool(),
                     qPrintable(each->machineName()));
        QCOMPARE(online.selectedCount(), 0);
        if (askedGets)
            QTRY_VERIFY_WITH_TIMEOUT(gen4["Asked"]->programsReceived() > askedBefore, sc_wait);
        if (laterGets)
            QTRY_VERIFY_WITH_TIMEOUT(gen4["Later"]->programsReceived() > laterBefore, sc_wait);
        QCOMPARE(gen4["Asked"]->programsReceived() > askedBefore, askedGets);
        QCOMPARE(gen4["Later"]->programsReceived() > laterBefore, laterGets);
        QCOMPARE(asked->getChosenProgram()->programId(), askedGets ? flex : running);
        // The upload has ended: a late answer uploads nothing more.
        core->uploadSelection();
        QCOMPARE(uploadWarnings(warning).size(), 1);
        core.reset();
    }

    void marksSurviveReconnection_data() {
        QTest::addColumn<int>("generation");
        QTest::addColumn<bool>("back");
        for (const int generation : {1, 3, 4}) {
            const QByteArray kind = "usb " + QByteArray::number(generation);
            QTest::newRow(kind + ", listed once more") << generation << false;
            QTest::newRow(kind + ", plugged in again") << generation << true;
        }
    }

    // A device marked for an upload to several devices is unplugged before "Upload", and
    // the poller lists it again: as the list taken just before the unplug (the new
    // connection cannot open it), or plugged in again (it is back online). Its mark
    // survives the reconnection, so the upload sends it the program or names it.
    void marksSurviveReconnection() {
        QFETCH(int, generation);
        QFETCH(bool, back);
        UsbRig rig;
        const Cycler& stays = rig.plug<Generation4>("Stays");
        Cycler& moving = generation == 1   ? static_cast<Cycler&>(rig.plug<Generation1>("Moving"))
                         : generation == 3 ? static_cast<Cycler&>(rig.plug<Generation3>("Moving"))
                                           : static_cast<Cycler&>(rig.plug<Generation4>("Moving"));
        auto core = std::make_unique<PcrCore>(nullptr, sc_checkerPoll);
        core->start();
        OnlineDevicesModel& online = *core->onlineDeviceModel();
        QTRY_COMPARE_WITH_TIMEOUT(online.count(), 2, sc_wait);
        for (const char* name : {"Stays", "Moving"}) {
            QTRY_VERIFY_WITH_TIMEOUT(deviceNamed(*core, name), sc_wait);
            QTRY_VERIFY_WITH_TIMEOUT(!deviceNamed(*core, name)->getEepromBusy(), sc_wait);
            QTRY_VERIFY_WITH_TIMEOUT(!deviceNamed(*core, name)->isDeviceInitialization(), sc_wait);
        }
        const PCRDevicePtr device = deviceNamed(*core, "Moving");
        const int program = core->addProgram("Short", pcrSteps(60, 3), Program::PT_PCR);
        for (int row = 0; row < online.rowCount(); ++row)
            QVERIFY(online.setData(online.index(row, 0), true, OnlineDevicesModel::IsSelectedRole));
        QCOMPARE(online.selectedCount(), 2);

        const int connections = rig.connectionsMade(device->deviceId());
        moving.unplug();
        QTRY_VERIFY_WITH_TIMEOUT(!device->isOnline(), sc_wait);
        QTRY_VERIFY_WITH_TIMEOUT(!device->isConnecting(), sc_wait);
        if (back) {
            moving.restore();
            QTRY_VERIFY_WITH_TIMEOUT(device->isOnline(), sc_wait);
            QTRY_VERIFY_WITH_TIMEOUT(!device->getEepromBusy(), sc_wait);
            QTRY_VERIFY_WITH_TIMEOUT(!device->isDeviceInitialization(), sc_wait);
        } else {
            moving.listOnceMore();
            QTRY_VERIFY_WITH_TIMEOUT(rig.connectionsMade(device->deviceId()) > connections,
                                     sc_wait);
            QTRY_VERIFY_WITH_TIMEOUT(!device->isConnecting(), sc_wait);
            QVERIFY(!device->isOnline());
        }
        QVERIFY(rig.connectionsMade(device->deviceId()) > connections);
        QVERIFY(device->property(PCR::IS_SELECTED_PROPERTY.constData()).toBool());
        QCOMPARE(online.selectedCount(), back ? 2 : 1);

        const int staysBefore = stays.programsReceived();
        const int movingBefore = moving.programsReceived();
        QSignalSpy warning(core.get(), &PcrCore::showWarningDialog);
        QSignalSpy question(core.get(), &PcrCore::showRunningProtocolDialog);
        core->startMultiUpload(program);
        QCOMPARE(question.size(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(stays.programsReceived() > staysBefore, sc_wait);
        if (back) {
            QTRY_VERIFY_WITH_TIMEOUT(moving.programsReceived() > movingBefore, sc_wait);
            QCOMPARE(uploadWarnings(warning), QStringList{});
        } else {
            QCOMPARE(uploadWarnings(warning),
                     QStringList{"The protocol was not sent to these devices:\n"
                                 "Moving is no longer connected."});
            QCOMPARE(moving.programsReceived(), movingBefore);
        }
        // No mark outlives the upload.
        for (const PCRDevicePtr& each : core->devicesModel()->getDevices())
            QVERIFY(!each->property(PCR::IS_SELECTED_PROPERTY.constData()).toBool());
        core.reset();
    }

    void deviceWarningNamesDevice_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        QTest::newRow("program not delivered") << "usb 4"
                                               << "Protocol not sent";
        QTest::newRow("connection failed") << "ble 4"
                                           << "Device unavailable";
        QTest::newRow("stop not delivered") << "usb 3"
                                            << "Command not sent";
    }

    // With several devices the user learns which one a device's warning is about.
    void deviceWarningNamesDevice() {
        QFETCH(QString, kind);
        QFETCH(QString, title);
        Rig rig(kind);
        Cycler& cycler = *rig.cycler;
        auto core = rig.startCore();
        QTRY_COMPARE_WITH_TIMEOUT(core->devicesModel()->count(), 1, sc_wait);
        const PCRDevicePtr device = core->devicesModel()->deviceAt(0);
        QSignalSpy warning(core.get(), &PcrCore::showWarningDialog);
        QString name;
        if (cycler.overBle()) {
            // Found by the scan, gone when the user connects it.
            name = device->bleName();
            cycler.unplug();
            device->connectDevice();
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(device->machineName(), cycler.machineName(), sc_wait);
            QTRY_VERIFY_WITH_TIMEOUT(!device->getEepromBusy(), sc_wait);
            // The device's start has ended with the program the cycler holds read back.
            QTRY_VERIFY_WITH_TIMEOUT(device->getProgram() && device->getProgram()->isValid(),
                                     sc_wait);
            name = device->machineName();
            const bool command = title == "Command not sent";
            const int id = core->addProgram(command ? "Long" : "Lost",
                                            pcrSteps(command ? 60 : 1, 1), Program::PT_PCR);
            // Silenced before it hears anything of the program (the cycler reads the
            // host's reports in this thread).
            QCOMPARE(core->runProgram(id, false), int(PcrCore::RPR_SUCCESS));
            if (command) {
                // The run goes on; the stop asked for never reaches the cycler.
                QTRY_COMPARE_WITH_TIMEOUT(device->currentStatusType(), PCRConst::DS_RUNNING,
                                          sc_wait);
                QVERIFY(cycler.silence());
                device->cancelClicked();
            } else {
                QVERIFY(cycler.silence());
            }
        }
        QVERIFY(!name.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(warning.size(), 1, sc_wait);
        QCOMPARE(warning.first().at(0).toString(), title);
        QVERIFY2(warning.first().at(1).toString().startsWith(name + ": "),
                 qPrintable(warning.first().at(1).toString()));
        core.reset();
    }

    void usbCyclerWithoutStatesTold_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("takenNeverSent");
        QTest::newRow("request refused") << "usb 4" << false;
        QTest::newRow("request taken, never streamed") << "usb 4" << true;
        QTest::newRow("generation 3, software settings taken, never streamed") << "usb 3" << true;
    }

    // A USB cycler that never takes the request for its states, or takes it and never
    // streams, is told once as a USB device, not with the Bluetooth advice.
    void usbCyclerWithoutStatesTold() {
        QFETCH(QString, kind);
        QFETCH(bool, takenNeverSent);
        Rig rig(kind);
        QVERIFY(takenNeverSent ? rig.cycler->ignoreStateStream() : rig.cycler->refuseStateStream());
        auto core = rig.startCore();
        QSignalSpy warning(core.get(), &PcrCore::showWarningDialog);
        QTRY_COMPARE_WITH_TIMEOUT(warning.size(), 1, sc_wait);
        QCOMPARE(warning.first().at(0).toString(), QString("Device unavailable"));
        const QString text = warning.first().at(1).toString();
        QVERIFY2(text.contains("plug it in again") && !text.contains("bluetooth"),
                 qPrintable(text));
        // Told once: longer than a wait for an answer, nothing more comes.
        QTest::qWait(InitialisationRetry::sc_answerResendTimeouts * SimCyclers::sc_resend * 2);
        QCOMPARE(warning.size(), 1);
        core.reset();
    }

    void usbAttemptThatNeverEndsTold_data() {
        QTest::addColumn<bool>("atStateStream");
        QTest::newRow("initialisation") << false;
        QTest::newRow("state stream") << true;
    }

    // A USB cycler that keeps its initialisation, or the request for its state stream,
    // going for ever (two payloads of its own announced in turn) keeps its connection
    // until the attempt's bound ends it, and the person is told then, once: the attempts
    // made at later listings while the cycler stays plugged in end the same way, untold.
    void usbAttemptThatNeverEndsTold() {
        QFETCH(bool, atStateStream);
        Rig rig("usb 4");
        QVERIFY(rig.cycler->interleaveForEver(atStateStream));
        LogCapture log;
        auto core = rig.startCore();
        QSignalSpy warning(core.get(), &PcrCore::showWarningDialog);
        QTRY_COMPARE_WITH_TIMEOUT(warning.size(), 1, sc_usbAttempt + sc_wait);
        QCOMPARE(warning.first().at(0).toString(), QString("Device unavailable"));
        // An attempt ends at its bound, or earlier when a step goes unanswered.
        const auto attemptsEnded = [&log] {
            return log.count("not initialised within") + log.count("sent no state within") +
                   log.count("after 3 attempts");
        };
        const int told = attemptsEnded();
        QVERIFY(told >= 1);
        if (!atStateStream)
            QTRY_VERIFY_WITH_TIMEOUT(attemptsEnded() > told, sc_usbAttempt + sc_wait);
        QCOMPARE(warning.size(), 1);
        core.reset();
    }

    void readAnsweredDuringUpload_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("atConnection");
        // A generation-3 cycler is offered for runs while its program is still read back.
        QTest::newRow("usb 3, read back after connecting") << "usb 3" << true;
        QTest::newRow("ble 3, read back after connecting") << "ble 3" << true;
        for (const char* kind : {"usb 1", "usb 3", "usb 4", "ble 3", "ble 4"})
            QTest::newRow(qPrintable(QStringLiteral("%1, read asked again").arg(kind)))
                << QString(kind) << false;
    }

    // A read of the cycler's program asked before a run was handed over is answered
    // while the run's program is on its way: the answer tells of the program the run
    // replaces and is not taken as the cycler's answer to it. Nothing is told, and the
    // device names the program run. A read asked after the run is taken.
    void readAnsweredDuringUpload() {
        QFETCH(QString, kind);
        QFETCH(bool, atConnection);
        Rig rig(kind);
        Cycler& cycler = *rig.cycler;
        cycler.store(cycler.program(10, 2, "Stored PCR"));
        if (atConnection)
            cycler.holdProgramAnswers();
        auto core = rig.startCore();
        QTRY_COMPARE_WITH_TIMEOUT(core->devicesModel()->count(), 1, sc_wait);
        const PCRDevicePtr device = core->devicesModel()->deviceAt(0);
        if (cycler.overBle())
            device->connectDevice();
        QTRY_COMPARE_WITH_TIMEOUT(core->onlineDeviceModel()->count(), 1, sc_wait);
        QTRY_VERIFY_WITH_TIMEOUT(!device->getEepromBusy(), sc_wait);
        if (!atConnection) {
            QTRY_COMPARE_WITH_TIMEOUT(device->getProgram()->programName(), "Stored PCR", sc_wait);
            cycler.holdProgramAnswers();
            device->getProgramFromDevice();
        }
        QTRY_COMPARE_WITH_TIMEOUT(cycler.heldProgramAnswers(), 1, sc_wait);

        const int id = core->addProgram("Person's run", pcrSteps(60, 1), Program::PT_PCR);
        const ProgramPtr run = core->protocolsModel()->getProgramObjectById(id);
        QSignalSpy warnings(core.get(), &PcrCore::showWarningDialog);
        LogCapture log;
        QCOMPARE(core->runProgram(id, false), int(PcrCore::RPR_SUCCESS));
        QTRY_COMPARE_WITH_TIMEOUT(cycler.programsReceived(), 1, sc_wait);
        cycler.releaseProgramAnswers();
        QTRY_VERIFY_WITH_TIMEOUT(log.contains("IS SAME PROTOCOL") ||
                                     log.contains("answers a read asked before the program"),
                                 sc_wait);
        QTRY_COMPARE_WITH_TIMEOUT(device->currentStatusType(), PCRConst::DS_RUNNING, sc_wait);
        QCoreApplication::processEvents();
        QCOMPARE(device->getProgram()->programName(), "Person's run");
        QCOMPARE(device->getChosenProgram(), run);
        QCOMPARE(warnings.size(), 0);
        QVERIFY(!log.contains("IS SAME PROTOCOL"));

        device->getProgramFromDevice();
        QTRY_VERIFY_WITH_TIMEOUT(log.contains("IS SAME PROTOCOL:  true"), sc_wait);
        QCOMPARE(device->getChosenProgram(), run);
        QCOMPARE(warnings.size(), 0);
        core.reset();
    }

    void readAnsweredAfterRefusedUpload_data() {
        QTest::addColumn<QString>("kind");
        for (const char* kind : {"usb 3", "usb 4", "ble 3", "ble 4"})
            QTest::newRow(kind) << QString(kind);
    }

    // A read asked before a run that the cycler refuses is answered once the run's
    // program is known not to have reached it: the answer is taken, and the device names
    // the program the cycler goes on holding, as the person is told.
    void readAnsweredAfterRefusedUpload() {
        QFETCH(QString, kind);
        Rig rig(kind);
        Cycler& cycler = *rig.cycler;
        cycler.store(cycler.program(10, 2, "Stored PCR"));
        auto core = rig.startCore();
        PCRDevicePtr device;
        bringOnline(*core, cycler, device);
        if (QTest::currentTestFailed())
            return;
        cycler.holdProgramAnswers();
        device->getProgramFromDevice();
        QTRY_COMPARE_WITH_TIMEOUT(cycler.heldProgramAnswers(), 1, sc_wait);

        QVERIFY(cycler.refusePrograms());
        QSignalSpy warnings(core.get(), &PcrCore::showWarningDialog);
        const int id = core->addProgram("Person's run", pcrSteps(60, 1), Program::PT_PCR);
        QCOMPARE(core->runProgram(id, false), int(PcrCore::RPR_SUCCESS));
        QTRY_VERIFY_WITH_TIMEOUT(!warnings.isEmpty(), sc_wait);
        QCOMPARE(warnings.first().at(0).toString(), "Protocol not sent");
        cycler.releaseProgramAnswers();
        QTRY_COMPARE_WITH_TIMEOUT(device->getProgram()->programName(), "Stored PCR", sc_wait);
        QCOMPARE(cycler.programsReceived(), 0);
        // The answer that names the old program while the device still loads the run is
        // no second telling of the same refused upload.
        QCoreApplication::processEvents();
        QCOMPARE(titled(warnings, "Protocol not sent"), 1);
        core.reset();
    }

    void lateAnswerSurvivesLaterRefusedUpload_data() {
        QTest::addColumn<QString>("kind");
        for (const char* kind : {"usb 3", "usb 4", "ble 3", "ble 4"})
            QTest::newRow(kind) << QString(kind);
    }

    // A read asked before a run the cycler takes is still awaited when a second run is
    // refused: its late answer tells of the program the first run replaced, and the
    // device goes on naming the first run, which the cycler holds.
    void lateAnswerSurvivesLaterRefusedUpload() {
        QFETCH(QString, kind);
        Rig rig(kind);
        Cycler& cycler = *rig.cycler;
        cycler.store(cycler.program(10, 2, "Stored PCR"));
        auto core = rig.startCore();
        PCRDevicePtr device;
        bringOnline(*core, cycler, device);
        if (QTest::currentTestFailed())
            return;
        cycler.holdProgramAnswers();
        device->getProgramFromDevice();
        QTRY_COMPARE_WITH_TIMEOUT(cycler.heldProgramAnswers(), 1, sc_wait);

        QSignalSpy warnings(core.get(), &PcrCore::showWarningDialog);
        QStringList named;
        connect(device.data(), &PCRDevice::dataUpdated, this, [&named, &device] {
            if (const ProgramPtr program = device->getProgram())
                named.append(program->programName());
        });
        const int taken = core->addProgram("Person's run", pcrSteps(60, 1), Program::PT_PCR);
        QCOMPARE(core->runProgram(taken, true, device->deviceId()), int(PcrCore::RPR_SUCCESS));
        QTRY_COMPARE_WITH_TIMEOUT(cycler.programsReceived(), 1, sc_wait);
        QTRY_VERIFY_WITH_TIMEOUT(!device->getEepromBusy(), sc_wait);
        QVERIFY(cycler.refusePrograms());
        const int refused = core->addProgram("Refused run", pcrSteps(60, 1), Program::PT_PCR);
        QCOMPARE(core->runProgram(refused, true, device->deviceId()), int(PcrCore::RPR_SUCCESS));
        QTRY_COMPARE_WITH_TIMEOUT(titled(warnings, "Protocol not sent"), 1, sc_wait);
        cycler.releaseProgramAnswers();
        QTRY_COMPARE_WITH_TIMEOUT(cycler.heldProgramAnswers(), 0, sc_wait);
        // A read answered at once: its answer comes after the released ones.
        device->getProgramFromDevice();
        QTRY_COMPARE_WITH_TIMEOUT(device->getProgram()->programName(), "Person's run", sc_wait);
        QCoreApplication::processEvents();
        QVERIFY2(!named.contains("Stored PCR"), qPrintable(named.join(", ")));
        QCOMPARE(cycler.programsReceived(), 1);
        QCOMPARE(titled(warnings, "Protocol not sent"), 1);
        disconnect(device.data(), &PCRDevice::dataUpdated, this, nullptr);
        core.reset();
    }

    void lateAnswerBeforeUploadDropped_data() {
        QTest::addColumn<QString>("kind");
        for (const char* kind : {"usb 3", "usb 4", "ble 3", "ble 4"})
            QTest::newRow(kind) << QString(kind);
    }

    // A read asked before a run is answered late, once a read asked after the run is
    // with the cycler too. The cycler answers in order: the first answer tells of the
    // program the run replaced and is dropped, the next one is the run's. The device
    // names the run throughout and nothing is told.
    void lateAnswerBeforeUploadDropped() {
        QFETCH(QString, kind);
        Rig rig(kind);
        Cycler& cycler = *rig.cycler;
        cycler.store(cycler.program(10, 2, "Stored PCR"));
        auto core = rig.startCore();
        PCRDevicePtr device;
        bringOnline(*core, cycler, device);
        if (QTest::currentTestFailed())
            return;
        cycler.holdProgramAnswers();
        device->getProgramFromDevice();
        QTRY_COMPARE_WITH_TIMEOUT(cycler.heldProgramAnswers(), 1, sc_wait);

        const int id = core->addProgram("Person's run", pcrSteps(60, 1), Program::PT_PCR);
        const ProgramPtr run = core->protocolsModel()->getProgramObjectById(id);
        QSignalSpy warnings(core.get(), &PcrCore::showWarningDialog);
        QStringList named;
        connect(device.data(), &PCRDevice::dataUpdated, this, [&named, &device] {
            if (const ProgramPtr program = device->getProgram())
                named.append(program->programName());
        });
        LogCapture log;
        QCOMPARE(core->runProgram(id, false), int(PcrCore::RPR_SUCCESS));
        QTRY_COMPARE_WITH_TIMEOUT(cycler.programsReceived(), 1, sc_wait);
        device->getProgramFromDevice();
        QTRY_COMPARE_WITH_TIMEOUT(cycler.heldProgramAnswers(), 2, sc_wait);
        cycler.releaseProgramAnswers();
        // A read answered at once: its answer comes after the two released ones.
        device->getProgramFromDevice();
        QTRY_VERIFY_WITH_TIMEOUT(log.contains("IS SAME PROTOCOL:  true"), sc_wait);
        QCoreApplication::processEvents();
        QVERIFY2(!named.contains("Stored PCR"), qPrintable(named.join(", ")));
        QVERIFY(!log.contains("IS SAME PROTOCOL:  false"));
        QCOMPARE(device->getProgram()->programName(), "Person's run");
        QCOMPARE(device->getChosenProgram(), run);
        QCOMPARE(warnings.size(), 0);
        disconnect(device.data(), &PCRDevice::dataUpdated, this, nullptr);
        core.reset();
    }

    void answerAfterUploadTaken_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("atConnection");
        for (const char* kind : {"usb 3", "usb 4", "ble 3", "ble 4"})
            QTest::newRow(qPrintable(QStringLiteral("%1, read never answered").arg(kind)))
                << QString(kind) << false;
        // Generation 4 asks again for the program its initialisation was not answered.
        QTest::newRow("usb 4, initialisation read asked again") << "usb 4" << true;
        QTest::newRow("ble 4, initialisation read asked again") << "ble 4" << true;
    }

    // A read of the program that the cycler never answers costs no later answer: after
    // each upload, the answer to a read asked after it is taken, and the device names the
    // program the cycler reports.
    void answerAfterUploadTaken() {
        QFETCH(QString, kind);
        QFETCH(bool, atConnection);
        Rig rig(kind);
        Cycler& cycler = *rig.cycler;
        cycler.store(cycler.program(10, 2, "Stored PCR"));
        if (atConnection)
            QVERIFY(cycler.skipNextProgramAnswer());
        auto core = rig.startCore();
        PCRDevicePtr device;
        bringOnline(*core, cycler, device);
        if (QTest::currentTestFailed())
            return;
        if (!atConnection) {
            const int reads = cycler.programReads();
            QVERIFY(cycler.skipNextProgramAnswer());
            device->getProgramFromDevice();
            QTRY_COMPARE_WITH_TIMEOUT(cycler.programReads(), reads + 1, sc_wait);
        }
        QSignalSpy warnings(core.get(), &PcrCore::showWarningDialog);
        for (int upload = 1; upload <= 2; ++upload) {
            // A generation-3 cycler stores each program before it takes the next one.
            QTRY_VERIFY_WITH_TIMEOUT(!device->getEepromBusy(), sc_wait);
            const int id = core->addProgram(QStringLiteral("Person's run %1").arg(upload).toUtf8(),
                                            pcrSteps(60, 1), Program::PT_PCR);
            QCOMPARE(core->runProgram(id, true, device->deviceId()), int(PcrCore::RPR_SUCCESS));
            QTRY_COMPARE_WITH_TIMEOUT(cycler.programsReceived(), upload, sc_wait);
            QTRY_COMPARE_WITH_TIMEOUT(device->currentStatusType(), PCRConst::DS_RUNNING, sc_wait);
            QCOMPARE(device->getProgram()->programName(),
                     QStringLiteral("Person's run %1").arg(upload));
            // The person starts another program at the cycler.
            const QString other = QStringLiteral("Started at the cycler %1").arg(upload);
            cycler.store(cycler.program(10, 2, other));
            device->getProgramFromDevice();
            QTRY_COMPARE_WITH_TIMEOUT(device->getProgram()->programName(), other, sc_wait);
        }
        QCOMPARE(warnings.size(), 0);
        core.reset();
    }

    // A notice names a device by the name the device reports: a new name counts once the
    // device has taken it, never while it is on its way nor after the device refused it.
    // The Devices page shows it by that name too, also once the cycler takes transfers
    // again; a cycler busy for every transfer cannot even be asked its settings again.
    void noticeNamesDeviceByItsOwnName_data() {
        QTest::addColumn<QString>("taken");
        QTest::addColumn<QString>("refused");
        QTest::addColumn<bool>("busy");
        QTest::newRow("new name refused") << QString() << "New name" << false;
        QTest::newRow("another bench's name refused") << QString() << "Bench B" << false;
        QTest::newRow("a name taken, then one refused") << "Taken name"
                                                        << "New name" << false;
        QTest::newRow("new name given to a busy cycler") << QString() << "New name" << true;
    }

    void noticeNamesDeviceByItsOwnName() {
        QFETCH(QString, taken);
        QFETCH(QString, refused);
        QFETCH(bool, busy);
        UsbRig rig;
        UsbCycler<Generation4>& live = rig.plug<Generation4>("Live usb 4");
        rig.plug<Generation4>("Bench B");
        auto core = std::make_unique<PcrCore>(nullptr, sc_checkerPoll);
        core->start();
        QTRY_COMPARE_WITH_TIMEOUT(core->onlineDeviceModel()->count(), 2, sc_wait);
        QTRY_VERIFY_WITH_TIMEOUT(deviceNamed(*core, "Live usb 4"), sc_wait);
        const PCRDevicePtr device = deviceNamed(*core, "Live usb 4");
        QTRY_VERIFY_WITH_TIMEOUT(!device->getEepromBusy(), sc_wait);
        const int id = core->addProgram("Long", pcrSteps(600, 3), Program::PT_PCR);
        QCOMPARE(core->runProgram(id, false, device->deviceId()), int(PcrCore::RPR_SUCCESS));
        QTRY_COMPARE_WITH_TIMEOUT(device->currentStatusType(), PCRConst::DS_RUNNING, sc_wait);
        DevicesModel& devices = *core->devicesModel();
        const QModelIndex row = devices.index(int(devices.getDevices().indexOf(device)), 0);
        QString own = "Live usb 4";
        if (!taken.isEmpty()) {
            QVERIFY(devices.setData(row, taken, DevicesModel::DeviceNameRole));
            QTRY_COMPARE_WITH_TIMEOUT(live.machineName(), taken, sc_wait);
            // Notices name the device as it last reported itself: wait for that report.
            QTRY_COMPARE_WITH_TIMEOUT(device->reportedName(), taken, sc_wait);
            own = taken;
        }
        QSignalSpy warning(core.get(), &PcrCore::showWarningDialog);
        // The stop waits behind the rename that the cycler refuses.
        if (busy)
            live.refuseEverything(true);
        else
            QVERIFY(live.refuseSettings());
        QVERIFY(devices.setData(row, refused, DevicesModel::DeviceNameRole));
        device->cancelClicked();
        const auto titles = [&warning] {
            QStringList found;
            for (const QList<QVariant>& notice : warning)
                found.append(notice.at(0).toString());
            return found;
        };
        QTRY_VERIFY_WITH_TIMEOUT(titles().contains("Settings not changed"), sc_wait);
        QCOMPARE(device->machineName(), own);
        QVERIFY2(titles().contains("Command not sent"), qPrintable(titles().join(", ")));
        for (const QList<QVariant>& notice : warning) {
            if (notice.at(0).toString() != "Command not sent" &&
                notice.at(0).toString() != "Settings not changed")
                continue; // about the other bench
            const QString text = notice.at(1).toString();
            QVERIFY2(text.startsWith(own + ": ") || text.contains(" " + own + " "),
                     qPrintable(text));
            QVERIFY2(!text.contains(refused), qPrintable(text));
        }
        QCOMPARE(devices.data(row, DevicesModel::DeviceNameRole).toString(), own);

        // The cycler takes transfers again: a stop reaches it, and the name stays its own.
        live.refuseEverything(false);
        device->cancelClicked();
        QTRY_VERIFY_WITH_TIMEOUT(live.stopped(), sc_wait);
        QCOMPARE(live.machineName(), own);
        QCOMPARE(devices.data(row, DevicesModel::DeviceNameRole).toString(), own);
        core.reset();
    }

    void linkClosedLeavesNothingPending_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("rename");
        QTest::addColumn<bool>("relisted");
        // The change the cycler took on the same link just before: none, one of the other
        // setting, or one of the same setting handed in right before the refused one.
        QTest::addColumn<QString>("takenFirst");
        for (const char* kind : {"usb 3", "usb 4", "ble 3", "ble 4"}) {
            QTest::addRow("%s rename", kind) << QString(kind) << true << false << QString();
            QTest::addRow("%s auto start", kind) << QString(kind) << false << false << QString();
        }
        QTest::newRow("usb 1 rename") << QString("usb 1") << true << false << QString();
        // A listing of the devices taken just before the unplug starts a new attempt
        // before the closed link's change is told: the change ends on a connection that
        // the device has replaced, and the new one never reads the cycler's settings.
        for (const char* kind : {"usb 1", "usb 4"})
            QTest::addRow("%s rename, listed after the unplug", kind)
                << QString(kind) << true << true << QString();
        QTest::newRow("usb 4 auto start, listed after the unplug")
            << QString("usb 4") << false << true << QString();
        // The cycler took a change first: it stays, whether the change given up ends on the
        // current connection or on a replaced one. A change of the same setting was taken
        // after the refused one had been handed in: the value taken is the cycler's own all
        // the same.
        for (const char* kind : {"usb 3", "usb 4"}) {
            for (const bool relisted : {false, true}) {
                const char* listed = relisted ? ", listed after the unplug" : "";
                QTest::addRow("%s auto start taken, then a rename%s", kind, listed)
                    << QString(kind) << true << relisted << "other";
                QTest::addRow("%s rename taken, then an auto start%s", kind, listed)
                    << QString(kind) << false << relisted << "other";
                QTest::addRow("%s two renames in a row, the first taken%s", kind, listed)
                    << QString(kind) << true << relisted << "same";
                QTest::addRow("%s auto start changed and back, the first taken%s", kind, listed)
                    << QString(kind) << false << relisted << "same";
            }
        }
    }

    // The link of a busy cycler closes while a rename or an auto-start change is still
    // being written to it: nothing of the link stays pending. The row shows the device
    // offline, not busy, with the name and auto start the cycler keeps, and the person
    // is told once that the settings were not changed. A change that the cycler took
    // before stays shown and stored.
    void linkClosedLeavesNothingPending() {
        QFETCH(QString, kind);
        QFETCH(bool, rename);
        QFETCH(bool, relisted);
        QFETCH(QString, takenFirst);
        Rig rig(kind);
        Cycler& cycler = *rig.cycler;
        auto core = rig.startCore();
        QTRY_COMPARE_WITH_TIMEOUT(core->devicesModel()->count(), 1, sc_wait);
        const PCRDevicePtr device = core->devicesModel()->deviceAt(0);
        if (cycler.overBle())
            device->connectDevice();
        QTRY_COMPARE_WITH_TIMEOUT(core->onlineDeviceModel()->count(), 1, sc_wait);
        QTRY_VERIFY_WITH_TIMEOUT(!device->getEepromBusy(), sc_wait);
        QTRY_VERIFY_WITH_TIMEOUT(!device->isDeviceInitialization(), sc_wait);
        QString own = cycler.machineName();
        bool autoStart = cycler.autoStartOn();
        QTRY_COMPARE_WITH_TIMEOUT(device->machineName(), own, sc_wait);
        DevicesModel& devices = *core->devicesModel();
        const QModelIndex row = devices.index(0, 0);
        // The change the cycler takes first; the refused one follows.
        const auto changeFirst = [&](bool renamed) {
            if (renamed) {
                own = QStringLiteral("Taken T");
                QVERIFY(devices.setData(row, own, DevicesModel::DeviceNameRole));
            } else {
                autoStart = !autoStart;
                QVERIFY(devices.setData(row, autoStart, DevicesModel::AutoStartOnRole));
            }
        };
        if (takenFirst == "other") {
            changeFirst(!rename);
            QTRY_COMPARE_WITH_TIMEOUT(cycler.autoStartOn(), autoStart, sc_wait);
            QTRY_COMPARE_WITH_TIMEOUT(cycler.machineName(), own, sc_wait);
            QTRY_COMPARE_WITH_TIMEOUT(device->reportedName(), own, sc_wait);
            QTRY_VERIFY_WITH_TIMEOUT(!device->getEepromBusy(), sc_wait);
        }
        QSignalSpy warning(core.get(), &PcrCore::showWarningDialog);
        const auto notices = [&warning] {
            int count = 0;
            for (const QList<QVariant>& notice : warning)
                count += notice.at(0).toString() == "Settings not changed" ? 1 : 0;
            return count;
        };

        if (takenFirst == "same") {
            // Both changes are handed in before the cycler answers the first, which it
            // takes; then it is busy and refuses every transfer.
            QVERIFY(cycler.takeSettingsThenTurnBusy());
            changeFirst(rename);
        } else {
            // The cycler is busy and refuses every transfer; the change waits for it.
            cycler.refuseEverything(true);
            if (cycler.hasDeviceBusy()) {
                cycler.sendDeviceBusy();
                QTRY_VERIFY_WITH_TIMEOUT(devices.data(row, DevicesModel::DeviceBusyRole).toBool(),
                                         sc_wait);
            }
        }
        const int refused = cycler.refusedPayloads();
        if (rename)
            QVERIFY(devices.setData(row, "Gone T", DevicesModel::DeviceNameRole));
        else
            QVERIFY(devices.setData(row, !autoStart, DevicesModel::AutoStartOnRole));
        if (cycler.hasDeviceBusy())
            QTRY_VERIFY_WITH_TIMEOUT(cycler.refusedPayloads() > refused, sc_wait);
        QCOMPARE(notices(), 0);
        cycler.unplug();
        if (relisted)
            device->reconnect();

        QTRY_VERIFY_WITH_TIMEOUT(!device->isOnline(), sc_wait);
        QTRY_COMPARE_WITH_TIMEOUT(notices(), 1, sc_wait);
        QTRY_VERIFY_WITH_TIMEOUT(!devices.data(row, DevicesModel::DeviceBusyRole).toBool(),
                                 sc_wait);
        // Shown offline: a Bluetooth LE cycler in reach stays listed to be connected again.
        QCOMPARE(devices.data(row, DevicesModel::ConnectionInitializedRole).toBool(), false);
        QTRY_VERIFY_WITH_TIMEOUT(!devices.data(row, DevicesModel::IsConnectingRole).toBool(),
                                 sc_wait);
        if (!cycler.overBle())
            QCOMPARE(devices.data(row, DevicesModel::IsConnectedRole).toBool(), false);
        QCOMPARE(devices.data(row, DevicesModel::DeviceNameRole).toString(), own);
        QCOMPARE(devices.data(row, DevicesModel::AutoStartOnRole).toBool(), autoStart);
        QCOMPARE(cycler.machineName(), own);
        QCOMPARE(cycler.autoStartOn(), autoStart);
        const QJsonObject record = device->toJsonObject();
        QCOMPARE(record.value("machineName").toString(), own);
        QCOMPARE(record.value("autoStartOn").toBool(), autoStart);
        // The notice names the device by the name it keeps.
        for (const QList<QVariant>& notice : warning) {
            if (notice.at(0).toString() == "Settings not changed")
                QVERIFY2(notice.at(1).toString().contains(" " + own + " ") &&
                             !notice.at(1).toString().contains("Gone T"),
                         qPrintable(notice.at(1).toString()));
        }
        // Told once: neither the link's end nor a later refusal tells it again.
        QTest::qWait(4 * sc_resend);
        QCOMPARE(notices(), 1);
        QCOMPARE(devices.data(row, DevicesModel::DeviceNameRole).toString(), own);
        core.reset();
    }

    void changeAfterGivenUpAttempt_data() {
        QTest::addColumn<bool>("streams");
        QTest::newRow("asked while given up") << false;
        QTest::newRow("asked once the cycler streams") << true;
    }

    // A generation-4 USB cycler initialised but given up at the attempt's bound before its
    // first state (it keeps back its confirmation of the request for the stream). While
    // it stays so, a rename cannot go and is told at once; once it streams on the same
    // link, it works, and a rename it refuses is written again a bounded number of times,
    // then told. Either way the person is told once and the row shows the name it keeps.
    void changeAfterGivenUpAttempt() {
        QFETCH(bool, streams);
        ManualTimers timers({QStringLiteral("usb.attempt")});
        auto made = std::make_unique<UsbCycler<Generation4>>();
        SimDeviceV4& sim = made->sim();
        sim.peer().setConfirmationHeld(&SimDeviceV4::isStateStreamRequest);
        Rig rig(std::move(made));
        QVERIFY(rig.cycler->refuseSettings());
        const QString own = rig.cycler->machineName();
        auto core = rig.startCore();
        QSignalSpy warning(core.get(), &PcrCore::showWarningDialog);
        QTRY_COMPARE_WITH_TIMEOUT(core->devicesModel()->count(), 1, sc_wait);
        const PCRDevicePtr device = core->devicesModel()->deviceAt(0);
        QTRY_VERIFY_WITH_TIMEOUT(sim.peer().heldPayloads() >= 1, sc_wait);
        QTRY_COMPARE_WITH_TIMEOUT(device->machineName(), own, sc_wait);
        QVERIFY(timers.fire(QStringLiteral("usb.attempt")));
        QTRY_COMPARE_WITH_TIMEOUT(titled(warning, "Device unavailable"), 1, sc_wait);
        if (streams) {
            sim.peer().releaseHeldPayloads();
            QTRY_VERIFY_WITH_TIMEOUT(device->blockTemp() > 0.0F, sc_wait);
        }

        DevicesModel& devices = *core->devicesModel();
        const QModelIndex row = devices.index(0, 0);
        QVERIFY(devices.setData(row, "Refused", DevicesModel::DeviceNameRole));
        QTRY_COMPARE_WITH_TIMEOUT(titled(warning, "Settings not changed"), 1, sc_wait);
        QCOMPARE(rig.cycler->refusedPayloads(), streams ? PendingSettings::sc_maxWrites : 0);
        QTRY_COMPARE_WITH_TIMEOUT(devices.data(row, DevicesModel::DeviceNameRole).toString(), own,
                                  sc_wait);
        QCOMPARE(device->machineName(), own);
        QCOMPARE(rig.cycler->machineName(), own);
        core.reset();
        QCOMPARE(titled(warning, "Settings not changed"), 1);
    }

    // A generation-3 cycler writing its program memory refuses runs until it is ready.
    void generation3Busy() {
        auto made = std::make_unique<UsbCycler<Generation3>>();
        SimDeviceV3& sim = made->sim();
        Rig rig(std::move(made));
        auto core = rig.startCore();
        QTRY_COMPARE_WITH_TIMEOUT(core->onlineDeviceModel()->count(), 1, sc_wait);
        QCOMPARE(core->activeFirmware(), int(PcrCore::AF_ver_3));
        const PCRDevicePtr device = core->devicesModel()->deviceAt(0);
        QTRY_VERIFY_WITH_TIMEOUT(!device->getEepromBusy(), sc_wait);
        const int id = core->addProgram("Gen3", pcrSteps(1, 1), Program::PT_PCR);

        sim.holdEeprom();
        QTRY_VERIFY_WITH_TIMEOUT(device->getEepromBusy(), sc_wait);
        QSignalSpy info(core.get(), &PcrCore::showInfoDialog);
        QCOMPARE(core->runProgram(id, true), int(PcrCore::RPR_EEPROM_BUSY));
        QCOMPARE(info.size(), 1);
        QCOMPARE(info.first().at(0).toString(), "Device is busy");
        QCOMPARE(
            info.first().at(1).toString(),
            QString("The %1 device is busy, try again in a moment.").arg(device->machineName()));
        // In the user's language.
        QTranslator french;
        QVERIFY(french.load(QStringLiteral(":/i18n/quorvin_fr.qm")));
        QCoreApplication::installTranslator(&french);
        QCOMPARE(core->runProgram(id, true), int(PcrCore::RPR_EEPROM_BUSY));
        QCoreApplication::removeTranslator(&french);
        QCOMPARE(info.size(), 2);
        QCOMPARE(info.last().at(0).toString(), "Appareil occupé");
        QCOMPARE(info.last().at(1).toString(),
                 QString("L'appareil %1 est occupé, réessayez dans un instant.")
                     .arg(device->machineName()));
        sim.releaseEeprom();
        QTRY_VERIFY_WITH_TIMEOUT(!device->getEepromBusy(), sc_wait);
        QCOMPARE(core->runProgram(id, false), int(PcrCore::RPR_SUCCESS));
        core.reset();
    }
};

namespace {
// The functions that wait out the bounds of USB connection attempts in real time, two
// minutes in any build: CTest runs them as an entry of their own (QUORVIN_CORESIM_PART
// "bounds") beside the other functions ("flows"), so that each entry ends well within
// its time, also under ThreadSanitizer on a loaded machine.
const QStringList g_boundFunctions{QStringLiteral("listedAfterUnplugEndsOffline"),
                                   QStringLiteral("usbCyclerWithoutStatesTold"),
                                   QStringLiteral("usbAttemptThatNeverEndsTold")};

// The test functions of the suite that wait out the bounds, or the others.
QStringList testFunctions(const QObject& test, bool bounds) {
    const QStringList fixtures{QStringLiteral("initTestCase"), QStringLiteral("cleanupTestCase"),
                               QStringLiteral("init"), QStringLiteral("cleanup")};
    QStringList functions;
    const QMetaObject* meta = test.metaObject();
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        const QString name = QString::fromLatin1(method.name());
        if (method.methodType() != QMetaMethod::Slot || method.access() != QMetaMethod::Private ||
            method.parameterCount() != 0 || fixtures.contains(name) ||
            name.endsWith(QLatin1String("_data")))
            continue;
        if (g_boundFunctions.contains(name) == bounds)
            functions.append(name);
    }
    return functions;
}
} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    TstPcrCoreSim test;
    QTEST_SET_MAIN_SOURCE_PATH
    QStringList arguments = app.arguments();
    // Every function, or the part QUORVIN_CORESIM_PART names.
    const QString part = qEnvironmentVariable("QUORVIN_CORESIM_PART");
    if (!part.isEmpty()) {
        if (part != QLatin1String("bounds") && part != QLatin1String("flows")) {
            qCritical("QUORVIN_CORESIM_PART names no part: %s", qPrintable(part));
            return 1;
        }
        arguments += testFunctions(test, part == QLatin1String("bounds"));
    }
    return QTest::qExec(&test, arguments);
}

#include "tst_pcrcoresim.moc"
