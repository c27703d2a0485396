#include <QTest>

#include "logging/logfloodguard.h"

// The folding of repeated log lines, with the times given by the test.
namespace {
QMessageLogContext at(const char* file, int line) {
    return QMessageLogContext(file, line, "handler()", "pcr.ctp");
}
} // namespace

class TstLogFloodGuard : public QObject {
    Q_OBJECT

private slots:
    // Lines of one kind, every step milliseconds: how many are written, and the report
    // taken at the end of the window.
    void foldsBeyondTheLimit_data() {
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("written");
        QTest::addColumn<int>("leftOut");
        QTest::newRow("ten in a second") << 10 << 99 << 10 << 0;
        QTest::newRow("eleven in a second") << 11 << 90 << 10 << 1;
        QTest::newRow("a flood") << 51200 << 0 << 10 << 51190;
        QTest::newRow("ten a second for ten seconds") << 100 << 100 << 100 << 0;
        QTest::newRow("twenty a second") << 40 << 50 << 20 << 20;
    }

    void foldsBeyondTheLimit() {
        QFETCH(int, lines);
        QFETCH(int, step);
        QFETCH(int, written);
        QFETCH(int, leftOut);
        LogFloodGuard guard;
        int admitted = 0;
        int reported = 0;
        int reports = 0;
        qint64 now = 0;
        for (int i = 0; i < lines; ++i, now += step) {
            for (const auto& report : guard.takeReports(now)) {
                reported += report.leftOut;
                ++reports;
            }
            admitted += guard.admit(QtWarningMsg, at("ctpmanager.cpp", 140), "Bad frame", now);
        }
        for (const auto& report : guard.takeReports(now + 1000)) {
            reported += report.leftOut;
            ++reports;
            QCOMPARE(report.source.file, QByteArray("ctpmanager.cpp"));
            QCOMPARE(report.source.line, 140);
            QCOMPARE(report.source.category, QByteArray("pcr.ctp"));
            QCOMPARE(report.source.type, QtWarningMsg);
        }
        QCOMPARE(admitted, written);
        QCOMPARE(reported, leftOut);
        // At most one report a second.
        QVERIFY(reports <= 1 + int(now / 1000));
        QCOMPARE(admitted + reported, lines);
    }

    // Kinds are counted apart: by source line, by type, and without a source location
    // by their text. A report waits until its window has ended.
    void kindsApart() {
        LogFloodGuard guard(2, 1000);
        const auto flood = [&guard](QtMsgType type, const QMessageLogContext& context,
                                    const QString& text) {
            int admitted = 0;
            for (int i = 0; i < 5; ++i)
                admitted += guard.admit(type, context, text, 0);
            return admitted;
        };
        QCOMPARE(flood(QtWarningMsg, at("a.cpp", 1), "x"), 2);
        QCOMPARE(flood(QtWarningMsg, at("a.cpp", 2), "x"), 2);
        QCOMPARE(flood(QtCriticalMsg, at("a.cpp", 1), "x"), 2);
        QCOMPARE(flood(QtWarningMsg, QMessageLogContext(), "one text"), 2);
        QCOMPARE(flood(QtWarningMsg, QMessageLogContext(), "another text"), 2);
        QVERIFY(guard.takeReports(999).isEmpty());
        const auto reports = guard.takeReports(1000);
        QCOMPARE(reports.size(), 5);
        for (const auto& report : reports)
            QCOMPARE(report.leftOut, 3);
        QVERIFY(guard.takeReports(5000).isEmpty());
        // A new window.
        QVERIFY(guard.admit(QtWarningMsg, at("a.cpp", 1), "x", 5000));
    }

    // Lines of one source line about different subjects (devices, items of a loop) are
    // counted apart: every device streaming its state twice a second keeps every line,
    // while one flooding device, whatever its text, is folded alone.
    void subjectsApart() {
        LogFloodGuard guard;
        int kept = 0;
        int flood = 0;
        QList<LogFloodGuard::Report> reports;
        for (qint64 now = 0; now < 4000; now += 10) {
            reports += guard.takeReports(now);
            if (now % 500 == 0) {
                for (int device = 0; device < 40; ++device)
                    kept += guard.admit(QtInfoMsg, at("connectionv3.cpp", 475), "PCR state", now,
                                        QByteArray("device ") + QByteArray::number(device));
            }
            flood += guard.admit(QtInfoMsg, at("connectionv3.cpp", 475),
                                 QStringLiteral("PCR state %1").arg(now), now, "device 40");
        }
        reports += guard.takeReports(4000);
        QCOMPARE(kept, 40 * 8);
        QCOMPARE(flood, 40);
        QCOMPARE(reports.size(), 4);
        for (const auto& report : std::as_const(reports)) {
            QCOMPARE(report.source.subject, QByteArray("device 40"));
            QCOMPARE(report.leftOut, 90);
        }
        QCOMPARE(reports.last().last, QStringLiteral("PCR state 3990"));
    }

    // Critical lines of one source line keep every name they carry; a repeated one is
    // folded like any other line.
    void criticalsKeepTheirNames() {
        LogFloodGuard guard;
        int admitted = 0;
        for (int i = 0; i < 12; ++i)
            admitted += guard.admit(QtCriticalMsg, at("storage.cpp", 20),
                                    QStringLiteral("write failed for file %1").arg(i), 0);
        QCOMPARE(admitted, 12);
        for (int i = 0; i < 20; ++i)
            admitted += guard.admit(QtCriticalMsg, at("storage.cpp", 20),
                                    QStringLiteral("write failed for file 0"), 0);
        QCOMPARE(admitted, 12 + 9);
    }

    // A report is due when the window of its first line has ended, and it quotes the
    // last line left out.
    void reportDueAtTheWindowsEnd() {
        LogFloodGuard guard(2, 1000);
        QCOMPARE(guard.nextReportDue(), -1);
        for (int i = 0; i < 5; ++i)
            guard.admit(QtWarningMsg, at("a.cpp", 1), QStringLiteral("bad frame %1").arg(i), 100);
        QCOMPARE(guard.nextReportDue(), 1100);
        const auto reports = guard.takeReports(1100);
        QCOMPARE(reports.size(), 1);
        QCOMPARE(reports.first().leftOut, 3);
        QCOMPARE(reports.first().last, QStringLiteral("bad frame 4"));
        QCOMPARE(guard.nextReportDue(), -1);
    }

    // Critical lines whose text comes from outside cannot grow the table nor multiply
    // the lines written without bound: beyond a bound of texts they fold with their
    // source line.
    void criticalTextsStayBounded() {
        LogFloodGuard guard;
        int admitted = 0;
        // Many more texts than the bound, each met many times; no more lines than that
        // needs, for the sanitizer build's sake (see manyKindsStayBounded).
        for (int i = 0; i < 20000; ++i)
            admitted += guard.admit(QtCriticalMsg, at("a.cpp", 1),
                                    QStringLiteral("bad %1").arg(i % 1000), 0);
        QVERIFY2(guard.kindCount() <= 65, qPrintable(QString::number(guard.kindCount())));
        QVERIFY2(admitted <= 64 * 10 + 10, qPrintable(QString::number(admitted)));
    }

    void noLimit() {
        LogFloodGuard guard(0);
        for (int i = 0; i < 100; ++i)
            QVERIFY(guard.admit(QtWarningMsg, at("a.cpp", 1), "x", 0));
        QVERIFY(guard.takeReports(1000).isEmpty());
    }

    // Hostile text without a source location (each text its own kind, also about a
    // device) cannot grow the table without bound, and each line still counts.
    void manyKindsStayBounded_data() {
        QTest::addColumn<bool>("aboutDevices");
        QTest::newRow("about nothing") << false;
        QTest::newRow("about devices") << true;
    }
    void manyKindsStayBounded() {
        QFETCH(bool, aboutDevices);
        // Each line makes a kind of its own: the table fills about six times a window,
        // over two windows, so that kinds are forgotten both because their window ended
        // and because every kind was busy. Every line allocates its kind, which the
        // sanitizer build pays dearly for (a full stack unwound per allocation), so the
        // lines are no more than that needs.
        constexpr int lines = 6000;
        constexpr qint64 span = 2 * LogFloodGuard::sc_defaultWindow;
        static_assert(lines / 2 > 5 * LogFloodGuard::sc_maxKinds);
        LogFloodGuard guard;
        int admitted = 0;
        int mostKinds = 0;
        for (int i = 0; i < lines; ++i) {
            const QByteArray subject =
                aboutDevices ? QByteArray("device ") + QByteArray::number(i % 40) : QByteArray();
            admitted += guard.admit(QtWarningMsg, QMessageLogContext(), QString::number(i),
                                    i * span / lines, subject);
            mostKinds = qMax(mostKinds, guard.kindCount());
        }
        QCOMPARE(admitted, lines);
        QVERIFY2(mostKinds <= LogFloodGuard::sc_maxKinds + 1,
                 qPrintable(QString::number(mostKinds)));
    }

    // The bound of texts per critical source line holds while the table is full: many
    // failing source lines with ever new texts within one second.
    void criticalTextsStayBoundedWhenTheTableIsFull() {
        constexpr int sourceLines = 16;
        LogFloodGuard guard;
        int admitted = 0;
        for (int i = 0; i < 1000; ++i) {
            for (int line = 1; line <= sourceLines; ++line)
                admitted += guard.admit(QtCriticalMsg, at("a.cpp", line),
                                        QStringLiteral("bad %1").arg(i), 0);
        }
        const int bound = sourceLines * (LogFloodGuard::sc_maxTextsPerLine +
                                         LogFloodGuard::sc_defaultLinesPerWindow);
        QVERIFY2(admitted <= bound, qPrintable(QString::number(admitted)));
        QVERIFY2(guard.kindCount() <= LogFloodGuard::sc_maxKinds + sourceLines,
                 qPrintable(QString::number(guard.kindCount())));
        // Every line left out is counted in a report.
        int reported = 0;
        for (const auto& report : guard.takeReports(1000))
            reported += report.leftOut;
        QCOMPARE(admitted + reported, sourceLines * 1000);
    }
};

QTEST_GUILESS_MAIN(TstLogFloodGuard)
#include "tst_logfloodguard.moc"
