/*
 * Tests the protocol list model that sits over the protocol library and the now-running list,
 * which is fed by the devices model. `init` builds that chain in dependency order, and `cleanup`
 * deletes it in reverse, then waits until every fake connection is gone. A
 * `QAbstractItemModelTester` stays attached to the model under test throughout each test, so any
 * inconsistent row or signal report fails the test. The tests cover the sort orders, reordering
 * when a program is used, and the now-running flag as fake devices start, stop and switch
 * programs.
 */
#include <QAbstractItemModelTester>
#include <QDateTime>
#include <QSignalSpy>
#include <QTest>

#include "core/applocalstorage.h"
#include "core/programv4.h"
#include "fakeconnection.h"
#include "models/devicesmodel.h"
#include "models/nowrunningmodel.h"
#include "models/protocolsmodel.h"
#include "models/runningprotocolsmodel.h"

namespace {
// Timeout in milliseconds for every `QTRY_` wait in this file.
constexpr int sc_wait = 10000;
using Sort = RunningProtocolsModel::SortRoles;

// Builds a one-part heat-block program; the part's time is in seconds, so the default of 10
// minutes gives 600.
ProgramPtr program(const QString& name, int minutes = 10) {
    const QJsonObject part{{"objectType", "Heat Block"},
                           {"heatedLid", true},
                           {"startTemp", 37.0},
                           {"time", minutes * 60}};
    return ProgramPtr(new ProgramV4(name, QJsonDocument(QJsonArray{part}).toJson(), false,
                                    Program::PT_HEAT_BLOCK));
}
} // namespace

class TstRunningProtocolsModel : public QObject {
    Q_OBJECT

    FakeConnectionFactory* m_factory = nullptr;
    ProtocolsModel* m_library = nullptr;
    DevicesModel* m_devices = nullptr;
    NowRunningModel* m_now = nullptr;
    RunningProtocolsModel* m_model = nullptr;

    // Display names in the model's current row order, used to check each sort.
    QStringList names() const {
        QStringList list;
        for (int row = 0; row < m_model->rowCount(); ++row)
            list.append(m_model->index(row, 0).data(ProtocolsModel::ProtocolNameRole).toString());
        return list;
    }

    int add(const QString& name, int minutes = 10) {
        return m_library->addProtocol(program(name, minutes), true);
    }

    // Brings up a device on a fake connection: it finishes init, waits until the device is online,
    // registers it, starts the program, then pushes three running states (seconds 0, 1, 2),
    // flushing posted events after each, until a run is in progress.
    PCRDevicePtr runningDevice(const QString& serial, const ProgramPtr& p) {
        // The device path is built from the serial, so each serial gives a distinct device.
        const HidDeviceEntry entry{"/dev/hidraw-" + serial, 0x1A86, 0xE010, serial, 0};
        auto device = PCRDevicePtr::create(entry, PCRConst::USB_CTP_V4);
        auto* fake = qobject_cast<FakeConnection*>(device->connection());
        fake->finishInit();
        // `QTRY_` macros end in a bare `return` on failure, which cannot compile in a function
        // returning `PCRDevicePtr`, so they run inside a lambda that returns void.
        [&] {
            QTRY_VERIFY_WITH_TIMEOUT(device->isOnline(), sc_wait);
        }();
        m_devices->addDevice(device);
        device->setAndRunProgram(p);
        for (int t = 0; t < 3; ++t) {
            FakeConnection::State s;
            s.status = PCRConst::DS_RUNNING;
            s.step = 1;
            s.timeInSec = t;
            fake->pushState(s);
            QCoreApplication::sendPostedEvents();
        }
        [&] {
            QTRY_VERIFY_WITH_TIMEOUT(device->isProtocolInProgress(), sc_wait);
        }();
        return device;
    }

    // An unknown id maps to row -1, which gives an invalid index whose data reads as false.
    bool nowRunning(int programId) const {
        return m_model->index(m_model->protocolIndex(programId), 0)
            .data(RunningProtocolsModel::NowRunningRole)
            .toBool();
    }

private slots:
    void initTestCase() {
        AppLocalStorage::initialize();
        QVERIFY(QDir().mkpath(AppLocalStorage::STORAGE_PATH));
    }

    void init() {
        m_factory = new FakeConnectionFactory;
        m_library = new ProtocolsModel;
        m_devices = new DevicesModel(m_library);
        m_now = new NowRunningModel(m_devices);
        m_model = new RunningProtocolsModel(m_library, m_now);
        // Parented to the model, so it is deleted along with it in `cleanup`.
        new QAbstractItemModelTester(
            m_model, QAbstractItemModelTester::FailureReportingMode::QtTest, m_model);
    }

    void cleanup() {
        delete m_model;
        delete m_now;
        delete m_devices;
        delete m_library;
        delete m_factory;
        // Fails the test if any fake connection outlives the models for longer than `sc_wait`, so
        // none carries over into the next test.
        QTRY_COMPARE_WITH_TIMEOUT(FakeConnection::liveCount(), 0, sc_wait);
    }

    // The default order is insertion order. The A–Z order ignores case, putting "Apple" before
    // "banana", and an id not in the library maps to -1.
    void sortOrders() {
        const int banana = add("banana");
        add("Apple");
        const int cherry = add("cherry");
        QCOMPARE(m_model->roleNames().value(265), "nowRunning");
        QCOMPARE(names(), (QStringList{"banana", "Apple", "cherry"}));
        m_model->setSortRole(Sort::AZProtocolNameRole);
        QCOMPARE(names(), (QStringList{"Apple", "banana", "cherry"}));
        QCOMPARE(m_model->protocolIndex(cherry), 2);
        QCOMPARE(m_model->protocolIndex(cherry + 1000), -1);

        // Favourites first, each group in the order from before.
        QVERIFY(m_model->setData(m_model->index(2, 0), true, ProtocolsModel::IsFavoriteRole));
        // Setting the role through this model writes the flag on the library's program object.
        QVERIFY(m_library->getProgramObjectById(cherry)->isFavorite());
        m_model->setSortRole(Sort::FavoriteRole);
        // Cherry, the only favourite, leads; the rest keep the A–Z order they had.
        QCOMPARE(names(), (QStringList{"cherry", "Apple", "banana"}));

        // Orders that compare nothing keep the current order.
        m_model->setSortRole(Sort::NowRunningProtocolRole);
        QCOMPARE(names(), (QStringList{"cherry", "Apple", "banana"}));

        // One use puts banana first under both the most-used and the recent orders.
        m_library->getProgramObjectById(banana)->incParameters();
        m_model->setSortRole(Sort::MostUsedRole);
        QCOMPARE(names().first(), "banana");
        m_model->setSortRole(Sort::RecentRole);
        QCOMPARE(names().first(), "banana");
        // The now-running flag comes only from devices and cannot be written through `setData`.
        QVERIFY(
            !m_model->setData(m_model->index(0, 0), true, RunningProtocolsModel::NowRunningRole));
    }

    // A use of a program (a run's play or restart) moves it at once in the orders
    // that compare use.
    void useReorders_data() {
        QTest::addColumn<int>("order");
        QTest::newRow("recent") << int(Sort::RecentRole);
        QTest::newRow("most used") << int(Sort::MostUsedRole);
    }

    // Second starts first: it is the most recent at one day ago, and the only program with a use
    // count. Third needs two uses to pass second's count of 1 under most-used, and the move must
    // be reported by `layoutChanged`.
    void useReorders() {
        QFETCH(int, order);
        const QDateTime now = QDateTime::currentDateTime();
        const int first = add("first");
        const int second = add("second");
        const int third = add("third");
        m_library->getProgramObjectById(first)->setLastUsed(now.addDays(-3));
        m_library->getProgramObjectById(second)->setLastUsed(now.addDays(-1));
        m_library->getProgramObjectById(second)->setUsedCount(1);
        m_library->getProgramObjectById(third)->setLastUsed(now.addDays(-2));
        m_model->setSortRole(order);
        QCOMPARE(names().first(), "second");
        QSignalSpy layout(m_model, &QAbstractItemModel::layoutChanged);
        m_library->getProgramObjectById(third)->incParameters();
        m_library->getProgramObjectById(third)->incParameters();
        QCOMPARE(names().first(), "third");
        QCOMPARE(m_model->protocolIndex(third), 0);
        QVERIFY(!layout.isEmpty());
    }

    void nowRunningFollowsDevices() {
        const int a = add("A");
        const int b = add("B", 20);
        const ProgramPtr programA = m_library->getProgramObjectById(a);
        QSignalSpy changed(m_model, &QAbstractItemModel::dataChanged);
        const PCRDevicePtr first = runningDevice("100", programA);
        const PCRDevicePtr second = runningDevice("200", programA);
        QVERIFY(nowRunning(a));
        QVERIFY(!nowRunning(b));
        QVERIFY(!changed.isEmpty());
        // Argument 2 of `dataChanged` is its role list, which must name only the now-running role.
        QCOMPARE(changed.last().at(2).value<QList<int>>(),
                 QList<int>{RunningProtocolsModel::NowRunningRole});

        first->cancelClicked();
        first->setNullProgram();
        // Program A is still running on the second device, so its flag stays set.
        QVERIFY(nowRunning(a));
        // The row leaving the now-running list is announced after it has gone.
        changed.clear();
        second->setNullProgram();
        // The change arrives later rather than during `setNullProgram`, hence the waits.
        QTRY_VERIFY_WITH_TIMEOUT(!changed.isEmpty(), sc_wait);
        QTRY_VERIFY_WITH_TIMEOUT(!nowRunning(a), sc_wait);

        // A device whose program changes refreshes the old and the new program.
        second->setProgram(programA);
        // Lets the assignment settle, so the spy below records only the switch from A to B.
        QCoreApplication::processEvents();
        changed.clear();
        second->setProgram(m_library->getProgramObjectById(b));
        // True when some recorded `dataChanged` has a top-left row equal to the program's current
        // row.
        const auto refreshed = [&](int id) {
            const int row = m_model->protocolIndex(id);
            return std::any_of(changed.cbegin(), changed.cend(),
                               [row](const QList<QVariant>& args) {
                                   return args.at(0).toModelIndex().row() == row;
                               });
        };
        QTRY_VERIFY_WITH_TIMEOUT(refreshed(a) && refreshed(b), sc_wait);
    }
};

QTEST_MAIN(TstRunningProtocolsModel)
#include "tst_runningprotocolsmodel.moc"
