#include <memory>

#include <QProcess>
#include <QTest>

#include "manualtimers.h"

// A test that holds a timer by a name no timer is made with must fail: were the timer
// renamed in the code, it would run on its own and the test meet by chance what holding
// it rules out. The probes run in a child of this program, as a test of their own, so
// that their failures are looked at rather than counted here.
namespace {
const char* const sc_probeVariable = "QUORVIN_MANUALTIMERS_PROBE";

class Probes : public QObject {
    Q_OBJECT

private slots:
    void heldNameMade() {
        ManualTimers timers({QStringLiteral("probe.held")});
        const std::unique_ptr<OneShotTimer> timer(
            OneShotTimer::create(QStringLiteral("probe.held"), 1000, nullptr));
        timer->start();
        QVERIFY(timers.fire(QStringLiteral("probe.held")));
    }

    void heldNameNeverMade() {
        ManualTimers timers({QStringLiteral("probe.renamed")});
        const std::unique_ptr<OneShotTimer> timer(
            OneShotTimer::create(QStringLiteral("probe.other"), 1000, nullptr));
        timer->start();
    }

    void everyTimerHeld() { ManualTimers timers; }
};
} // namespace

class TstManualTimers : public QObject {
    Q_OBJECT

private slots:
    void heldNameNeverMadeFails_data() {
        QTest::addColumn<QString>("probe");
        QTest::addColumn<bool>("passes");
        QTest::newRow("held name made") << "heldNameMade" << true;
        QTest::newRow("held name never made") << "heldNameNeverMade" << false;
        QTest::newRow("every timer held, none made") << "everyTimerHeld" << true;
    }

    void heldNameNeverMadeFails() {
        QFETCH(QString, probe);
        QFETCH(bool, passes);
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(sc_probeVariable, "1");
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {probe});
        QVERIFY(child.waitForFinished(60000));
        const QString output = QString::fromUtf8(child.readAll());
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QVERIFY2((child.exitCode() == 0) == passes, qPrintable(output));
        QCOMPARE(output.contains("probe.renamed"), !passes);
    }
};

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(sc_probeVariable)) {
        Probes probes;
        return QTest::qExec(&probes, argc, argv);
    }
    TstManualTimers test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_manualtimers.moc"
