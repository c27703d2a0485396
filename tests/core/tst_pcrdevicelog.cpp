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
// the logger set up and folding as in the application.
namespace {
using G = SimGenerations::Generation3;

QStringList readLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
} // namespace

class TstPcrDeviceLog : public QObject {
    Q_OBJECT

private slots:
    void cleanup() {
        ConnectionFactory::setMaker({});
        logger()->disableLogToFile();
        logger()->enableLogToConsole();
    }

    // Six generation-3 cyclers over USB stream their state every 500 ms, as real ones
    // do: every state line of every device is written and none is folded.
    void statesOfSixCyclersAllKept() {
        QTemporaryDir folder;
        Logger::configureLogger(QStringLiteral("Quorvin"), folder.path());
        const QString path = logger()->currentLogPath();
        QVERIFY(QFile::exists(path));
        logger()->disableLogToConsole();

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
        for (const PCRDevicePtr& device : std::as_const(devices))
            QTRY_VERIFY_WITH_TIMEOUT(device->isOnline(), SimCyclers::sc_wait);

        const auto stateLines = [&path] {
            int count = 0;
            for (const QString& line : readLines(path))
                count += line.contains(QStringLiteral("] PCR state received"));
            return count;
        };
        // Every state sent has reached the log before the count: the cyclers' states
        // are taken in within a few polls.
        QTest::qWait(100);
        const int sentBefore = statesSent;
        const int linesBefore = stateLines();
        QTest::qWait(3000);
        const int sent = statesSent - sentBefore;
        QVERIFY(sent >= 6 * 5);
        // A state sent after the count may have reached the log too, one per cycler.
        QTest::qWait(100);
        const int written = stateLines() - linesBefore;
        QVERIFY2(written >= sent && written <= sent + 6,
                 qPrintable(QStringLiteral("%1 state lines for %2 states").arg(written).arg(sent)));
        const QStringList leftOut = readLines(path).filter(QStringLiteral("left out"));
        QVERIFY2(leftOut.isEmpty(), qPrintable(leftOut.join(QLatin1Char('\n'))));
        devices.clear();
        for (auto& cycler : cyclers)
            backend.detach(cycler.get());
    }
};

QTEST_MAIN(TstPcrDeviceLog)
#include "tst_pcrdevicelog.moc"
