#include <memory>

#include <QProcess>
#include <QTest>

#include "manualtimers.h"

// A test that holds a timer by a name no timer is made with must fail: were the timer
// renamed in the code, it would run on its own and the test meet by chance what holding
// it rules out. A row that skips never gets to make its timers, so the check leaves it
// be: it neither fails it nor prints a failure that Qt Test would not count. The probes
// run in a child of this program, as a test of their own, so that their failures are
// looked at rather than counted here.
namespace {
const char* const sc_probeVariable = "QUORVIN_MANUALTIMERS_PROBE";

class Probes : public QObject {
    Q_OBJECT

private slots:
    // Each row holds "probe.held" and makes the timer named in "made", then skips or not.
    void heldName_data() {
        QTest::addColumn<QString>("made");
        QTest::addColumn<bool>("skips");
        QTest::newRow("made") << "probe.held" << false;
        QTest::newRow("never made, row skips") << "probe.other" << true;
        QTest::newRow("never made") << "probe.other" << false;
    }

    void heldName() {
        QFETCH(QString, made);
        QFETCH(bool, skips);
        ManualTimers timers({QStringLiteral("probe.held")});
        const std::unique_ptr<OneShotTimer> timer(OneShotTimer::create(made, 1000, nullptr));
        timer->start();
        if (skips)
            QSKIP("The probe skips once it holds its timer");
        if (made == QLatin1String("probe.held"))
            QVERIFY(timers.fire(made));
    }

    void everyTimerHeld() { ManualTimers timers; }
};
} // namespace

class TstManualTimers : public QObject {
    Q_OBJECT

private slots:
    void heldNameNeverMadeFails_data() {
        QTest::addColumn<QString>("probe");
        QTest::addColumn<int>("failed");
        QTest::newRow("held name made") << "heldName:made" << 0;
        QTest::newRow("held name never made, row skips") << "heldName:never made, row skips" << 0;
        QTest::newRow("held name never made") << "heldName:never made" << 1;
        QTest::newRow("every row, one skips") << "heldName" << 1;
        QTest::newRow("every timer held, none made") << "everyTimerHeld" << 0;
    }

    void heldNameNeverMadeFails() {
        QFETCH(QString, probe);
        QFETCH(int, failed);
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(sc_probeVariable, "1");
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {probe});
        QVERIFY(child.waitForFinished(60000));
        const QString output = QString::fromUtf8(child.readAll());
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QVERIFY2(child.exitCode() == failed, qPrintable(output));
        // Every failure is counted as one: a passing run prints none.
        QVERIFY2(output.contains(QStringLiteral("Totals: ")) &&
                     output.contains(QStringLiteral(", %1 failed,").arg(failed)),
                 qPrintable(output));
        QCOMPARE(output.count(QStringLiteral("FAIL!")), failed);
        QCOMPARE(output.count(QStringLiteral("never made: probe.held")), failed);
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
