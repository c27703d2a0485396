#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

// A check of the view tests' harness that fires fails its run, also in a row that has
// skipped, where Qt Test prints a failure but counts none; a passing run prints no
// failure. The probes run in the view tests' own program, as a view test of their own.
class TstViewChecks : public QObject {
    Q_OBJECT

private slots:
    void checkFailsItsRun_data() {
        QTest::addColumn<QString>("probe");
        QTest::addColumn<bool>("passes");
        QTest::newRow("row skips") << "test_skipsQuietly" << true;
        QTest::newRow("warning after the row skipped") << "test_skipsThenWarns" << false;
        QTest::newRow("warning in a row that ran") << "test_runsThenWarns" << false;
    }

    void checkFailsItsRun() {
        QFETCH(QString, probe);
        QFETCH(bool, passes);
        QProcess child;
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QStringLiteral(QUORVIN_VIEW_TESTS),
                    {QStringLiteral("-input"), QStringLiteral(QUORVIN_VIEW_PROBES),
                     QStringLiteral("HarnessProbe::") + probe});
        QVERIFY(child.waitForFinished(120000));
        const QString output = QString::fromUtf8(child.readAll());
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QVERIFY2((child.exitCode() == 0) == passes, qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("FAIL!")) == !passes, qPrintable(output));
        QCOMPARE(output.contains(QStringLiteral("probe warning after the row")), !passes);
    }
};

QTEST_GUILESS_MAIN(TstViewChecks)

#include "tst_viewchecks.moc"
