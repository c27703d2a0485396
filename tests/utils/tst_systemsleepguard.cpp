/*
 * Qt tests for SystemSleepGuard: its default interval, and whether the pointer ends at each data
 * row's start point after the guard runs briefly.
 */
#include <QCursor>
#include <QTest>

#include "utils/systemsleepguard.h"

class TstSystemSleepGuard : public QObject {
    Q_OBJECT
private slots:
    void defaultInterval() {
        SystemSleepGuard guard;
        QCOMPARE(guard.interval(), 55000);
    }

    void pointerEndsWhereItWas_data() {
        QTest::addColumn<QPoint>("start");
        QTest::newRow("inside") << QPoint(200, 150);
        QTest::newRow("left edge") << QPoint(0, 40);
    }
    void pointerEndsWhereItWas() {
        QFETCH(QPoint, start);
        QCursor::setPos(start);
        // Checks that setPos took effect, so a later mismatch points at the guard.
        QCOMPARE(QCursor::pos(), start);
        SystemSleepGuard guard(nullptr, 10);
        // qWait runs the event loop, letting the 10 ms timer fire about twelve times.
        QTest::qWait(120); // several nudges
        QCOMPARE(QCursor::pos(), start);
    }
};

QTEST_MAIN(TstSystemSleepGuard)
#include "tst_systemsleepguard.moc"
