#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "core/pcrdevice.h"
#include "logging/logger.h"
#include "logging/mlog.h"
#include "simcyclers.h"

// The log of devices that run side by side, each on its own connection thread, with
// the logger set up and folding as in the application. The log goes to the console as
// well as to its file, which is removed with its temporary folder: a run that fails, or
// that its time limit ends, keeps every line for its reader. The devices of a test start
// side by side and are awaited together, within one bound.
namespace {
using G = SimGenerations::Generation3;

// The time of the logger's folding in the tests that set it; read by the logger's own
// thread too.
std::atomic<qint64> g_now{0};

// The resend period of cyclers that start forty at once, on both sides of the link (the
// transfer engine's over Bluetooth LE). Forty starts at once answer slowly on a loaded
// machine, in the sanitizer build most of all: with a shorter period a cycler that is
// only slow goes unanswered three times, its initialisation is given up, and it is
// never online.
constexpr int sc_crowdResend = 2000;

// A simulated USB cycler of generation Gen, numbered apart from the others of its
// generation, that sends its first state as its stream is asked for and no other within
// the test, however long the start of all the cyclers takes on a loaded machine: a
// stream that went on would bring more than ten state lines of one device within the
// one second of the log's clock that the test holds still.
template <typename Gen>
std::unique_ptr<SimHidDevice> quietCycler(int number) {
    constexpr int statePeriod = 3600 * 1000;
    return std::make_unique<typename Gen::Usb>(
        SimCyclers::usbEntry<Gen>(number),
        SimGenerations::simConfig<typename Gen::Sim>(statePeriod, sc_crowdResend));
}

QStringList readLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Whether a report of lines left out stands for CTP resend warnings, which a loaded
// machine brings and the log folds as designed: the transfer engine sending a frame
// again, and the cycler's answers to a frame that went twice. A report carries the type
// and category of the lines it stands for, which begin its line, and quotes the last.
bool isResendFold(const QString& report) {
    static const QStringList resendWarnings{
        QStringLiteral("Timeout: resend last message"), QStringLiteral("Wrong ID in [ACK] frame"),
        QStringLiteral("[AckMesResp] frame for no finished transfer ignored")};
    if (!report.startsWith(QStringLiteral("[warning]")) ||
        !report.contains(QStringLiteral("][pcr.ctp][")))
        return false;
    const QString last = report.section(QStringLiteral("; the last left out: "), 1);
    return std::any_of(resendWarnings.cbegin(), resendWarnings.cend(),
                       [&last](const QString& warning) { return last.startsWith(warning); });
}

// The reports of lines left out, those of CTP resend warnings aside: the lines these
// tests are about, a healthy device's traffic, are none of them.
QStringList trafficLeftOut(const QString& path) {
    QStringList reports;
    for (const QString& line : readLines(path)) {
        if (line.contains(QStringLiteral("left out")) && !isResendFold(line))
            reports << line;
    }
    return reports;
}

// The numbers (from 1) of the devices not online, for the message of a wait that failed.
QString notOnline(const QList<PCRDevicePtr>& devices) {
    QStringList numbers;
    for (qsizetype i = 0; i < devices.size(); ++i) {
        if (!devices.at(i)->isOnline())
            numbers << QString::number(i + 1);
    }
    return numbers.isEmpty() ? QString()
                             : QStringLiteral("devices not online: ") + numbers.join(u' ');
}
} // namespace

class TstPcrDeviceLog : public QObject {
    Q_OBJECT

private slots:
    void cleanup() {
        ConnectionFactory::setMaker({});
        logger()->disableLogToFile();
        logger()->setClock({});
    }

    // Six generation-3 cyclers over USB stream their state every 500 ms, as real ones
    // do: every state line of every device is written and none is folded.
    void statesOfSixCyclersAllKept() {
        QTemporaryDir folder;
        Logger::configureLogger(QStringLiteral("Quorvin"), folder.path());
        const QString path = logger()->currentLogPath();
        QVERIFY(QFile::exists(path));

        SimHidBackend backend;
        const SimDeviceV3::Config config =
            SimGenerations::simConfig<SimDeviceV3>(500, SimCyclers::sc_resend);
        std::vector<std::unique_ptr<SimUsbDeviceV3>> cyclers;
        int statesSent = 0;
        for (int i = 1; i <= 6; ++i) {
            cyclers.push_back(std::make_unique<SimUsbDeviceV3>(SimCyclers::usbEntry<G>(i), config));
            backend.attach(cyclers.back().get());
            connect(&cyclers.back()->device(), &SimDeviceV3::stateQueued, this,
                    [&statesSent] { ++statesSent; });
        }
        ConnectionFactory::setMaker([](PCRConst::ConnectionType, const ConnectionSource& s) {
            return G::usbConnection(s.hidEntry, SimCyclers::sc_poll, SimCyclers::sc_resend);
        });
        QList<PCRDevicePtr> devices;
        for (const auto& cycler : cyclers)
            devices << PCRDevicePtr::create(cycler->entry(), G::usbType);
        QTRY_VERIFY2_WITH_TIMEOUT(notOnline(devices).isEmpty(), qPrintable(notOnline(devices)),
                                  SimCyclers::sc_wait);

        const auto stateLines = [&path] {
            int count = 0;
            for (const QString& line : readLines(path))
                count += line.contains(QStringLiteral("] PCR state received ------->"));
            return count;
        };
        // The cyclers stream on for a while.
        const int sentOnline = statesSent;
        QTRY_VERIFY_WITH_TIMEOUT(statesSent - sentOnline >= 6 * 5, SimCyclers::sc_wait);
        // Every state sent has its line, once the log has caught up with the states on
        // their way (the streams go on meanwhile).
        QTRY_VERIFY2_WITH_TIMEOUT(
            stateLines() >= statesSent,
            qPrintable(
                QStringLiteral("%1 state lines for %2 states").arg(stateLines()).arg(statesSent)),
            SimCyclers::sc_wait);
        const QStringList leftOut = trafficLeftOut(path);
        QVERIFY2(leftOut.isEmpty(), qPrintable(leftOut.join(QLatin1Char('\n'))));
        devices.clear();
        for (auto& cycler : cyclers)
            backend.detach(cycler.get());
    }

    // Forty cyclers of generations 3 and 4 start at once, all within one second of the
    // log's clock: no line of their traffic is folded, those of the device objects in
    // the main thread included, and every device's start and end are written.
    void fortyCyclersStartingTogetherAllKept() {
        constexpr int count = 40;
        QTemporaryDir folder;
        Logger::configureLogger(QStringLiteral("Quorvin"), folder.path());
        const QString path = logger()->currentLogPath();
        QVERIFY(QFile::exists(path));

        SimHidBackend backend;
        std::vector<std::unique_ptr<SimHidDevice>> cyclers;
        for (int i = 0; i < count; ++i) {
            cyclers.push_back(i % 2 == 0 ? quietCycler<SimCyclers::Generation3>(i + 1)
                                         : quietCycler<SimCyclers::Generation4>(i + 1));
            backend.attach(cyclers.back().get());
        }
        ConnectionFactory::setMaker([](PCRConst::ConnectionType type, const ConnectionSource& s) {
            using namespace SimCyclers;
            return type == Generation3::usbType
                       ? Generation3::usbConnection(s.hidEntry, sc_poll, sc_crowdResend)
                       : Generation4::usbConnection(s.hidEntry, sc_poll, sc_crowdResend);
        });
        // The log's clock stands still while the devices start: their lines all fall
        // within one second.
        g_now += 24 * 3600 * 1000;
        const qint64 start = g_now;
        logger()->setClock([] { return g_now.load(); });
        QList<PCRDevicePtr> devices;
        for (int i = 0; i < count; ++i) {
            devices << PCRDevicePtr::create(cyclers.at(size_t(i))->entry(),
                                            i % 2 == 0 ? SimCyclers::Generation3::usbType
                                                       : SimCyclers::Generation4::usbType);
        }
        QTRY_VERIFY2_WITH_TIMEOUT(notOnline(devices).isEmpty(), qPrintable(notOnline(devices)),
                                  2 * SimCyclers::sc_wait);
        // Every device has written the end of its start.
        const auto started = [&path] {
            return readLines(path).filter(QStringLiteral("DEVICE INIT FINISHED")).size();
        };
        QTRY_COMPARE_WITH_TIMEOUT(started(), count, SimCyclers::sc_wait);
        // A line after the second takes every count of lines left out before it.
        g_now = start + 1000;
        qInfo() << "after the start";
        QStringList leftOut = trafficLeftOut(path);
        QVERIFY2(leftOut.isEmpty(), qPrintable(leftOut.join(QLatin1Char('\n'))));
        // Nor are the lines of the devices' ends, all within one second too.
        devices.clear();
        QCOMPARE(readLines(path).filter(QStringLiteral("Disconnecting:")).size(), count);
        g_now = start + 2000;
        qInfo() << "after the end";
        leftOut = trafficLeftOut(path);
        QVERIFY2(leftOut.isEmpty(), qPrintable(leftOut.join(QLatin1Char('\n'))));
        for (auto& cycler : cyclers)
            backend.detach(cycler.get());
    }
};

QTEST_MAIN(TstPcrDeviceLog)
#include "tst_pcrdevicelog.moc"
