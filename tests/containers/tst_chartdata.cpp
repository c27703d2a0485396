/*
 * Checks the temperature and DNA chart containers through their shared ChartDataContainer base:
 * what reads outside the stored range return, when countChanged fires, and which appended points
 * each kind keeps, refuses with a warning, or answers by emptying the list.
 */
#include <cmath>
#include <limits>

#include <QSignalSpy>
#include <QTest>

#include "containers/dnachartdatacontainer.h"
#include "containers/tempchartdatacontainer.h"

using Points = QList<ChartData>;

class TstChartData : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { registerChartDataMetaType(); }

    void indexOutOfRange() {
        TempChartDataContainer list;
        for (const ChartData& p : Points{{0, 25}, {1, 26}, {2, 27}})
            list.append(p);
        // Indices below zero or at or past the count read as 0.0 instead of failing; indices 1 and
        // 2 are in range, and tempAt gives the second member of the point.
        QCOMPARE(list.xAt(-1), 0.0);
        QCOMPARE(list.yAt(3), 0.0);
        QCOMPARE(list.timeAt(5), 0.0);
        QCOMPARE(list.tempAt(1), 26.0);
        QCOMPARE(list.xAt(2), 2.0);
    }

    void clearSignalsOnlyWhenNotEmpty() {
        DnaChartDataContainer list;
        QSignalSpy spy(&list, &ChartDataContainer::countChanged);
        // Clearing an empty list sends no countChanged; the spy is cleared after the appends so
        // that only the second clear is counted.
        list.clear();
        QCOMPARE(spy.count(), 0);
        list.append({0, 0});
        list.append({1, 2});
        spy.clear();
        list.clear();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(list.count(), 0);
    }

    void appending_data() {
        QTest::addColumn<bool>("temperature");
        QTest::addColumn<Points>("input");
        QTest::addColumn<Points>("expected");
        QTest::addColumn<int>("notifications");
        QTest::addColumn<bool>("warning");

        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("temp equal times kept") << true << Points{{0, 25}, {1, 26}, {1, 27}}
                                               << Points{{0, 25}, {1, 26}, {1, 27}} << 3 << false;
        // A time earlier than the last point empties the list and drops that point: three appends
        // plus the emptying make four notifications.
        QTest::newRow("temp clock back empties and drops")
            << true << Points{{0, 25}, {1, 26}, {1, 27}, {0.5, 30}} << Points{} << 4 << false;
        QTest::newRow("temp negative refused")
            << true << Points{{0, 25}, {10, -1}} << Points{{0, 25}} << 1 << true;
        QTest::newRow("temp zero accepted")
            << true << Points{{0, 0}} << Points{{0, 0}} << 1 << false;
        // A NaN value is refused with the same warning the regex in appending expects, and nothing
        // is notified.
        QTest::newRow("temp nan refused") << true << Points{{1, nan}} << Points{} << 0 << true;
        QTest::newRow("temp infinite time refused")
            << true << Points{{inf, 20}} << Points{} << 0 << true;
        // Going back a cycle empties the list and keeps the new point; three appends and this
        // restart make four notifications, so the restart counts once.
        QTest::newRow("dna cycle back restarts with point")
            << false << Points{{0, 0}, {1, 2}, {2, 4}, {1, 2}} << Points{{1, 2}} << 4 << false;
        // The list still empties here, but the negative point is refused: the three notifications
        // are two appends and the emptying.
        QTest::newRow("dna cycle back with negative point")
            << false << Points{{0, 0}, {1, 2}, {0, -1}} << Points{} << 3 << true;
        QTest::newRow("dna negative refused")
            << false << Points{{0, 0}, {1, -2}} << Points{{0, 0}} << 1 << true;
        QTest::newRow("dna nan cycle refused")
            << false << Points{{nan, 1}} << Points{} << 0 << true;
    }

    void appending() {
        QFETCH(bool, temperature);
        QFETCH(Points, input);
        QFETCH(Points, expected);
        QFETCH(int, notifications);
        QFETCH(bool, warning);

        TempChartDataContainer temp;
        DnaChartDataContainer dna;
        // The cast gives both branches of the conditional the base type, so either container is
        // then driven only through the base.
        ChartDataContainer& list = temperature ? static_cast<ChartDataContainer&>(temp) : dna;
        QSignalSpy spy(&list, &ChartDataContainer::countChanged);
        // ignoreMessage also fails the row when the expected warning is never printed, so rows
        // marked with a warning must produce one.
        if (warning)
            QTest::ignoreMessage(
                QtWarningMsg, QRegularExpression("^Wrong data received.* Values are negative\\."));
        for (const ChartData& p : input)
            list.append(p);
        QCOMPARE(spy.count(), notifications);
        QCOMPARE(list.count(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            QCOMPARE(list.xAt(i), expected.at(i).first);
            QCOMPARE(list.yAt(i), expected.at(i).second);
        }
    }
};

QTEST_GUILESS_MAIN(TstChartData)
#include "tst_chartdata.moc"
