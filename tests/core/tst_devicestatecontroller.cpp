/*
 * Checks the predicates of a device state value and how the controller weighs device reports
 * against a requested state. Each test builds its own controller, sets or sends a request, feeds
 * reports through updateCurrentState and watches the emitted signals with spies; the data-driven
 * filter test states the emitted changes, the remaining request and current state, and the number
 * of ignored-report warnings.
 */
#include <QSignalSpy>
#include <QTest>

#include "core/devicestates/devicestatecontroller.h"
#include "logcapture.h"

using Status = PCRConst::DeviceStatus;
using StatusList = QList<PCRConst::DeviceStatus>;

class TstDeviceStateController : public QObject {
    Q_OBJECT

private slots:
    // A default DeviceState is unknown; each listed status must set exactly one predicate, the one
    // at its own position, so the flags list must keep the order of all.
    void predicates() {
        const DeviceState unknown;
        QVERIFY(unknown.isUnknown());
        QCOMPARE(unknown.state(), PCRConst::DS_UNKNOWN);
        const StatusList all{PCRConst::DS_PAUSED,   PCRConst::DS_RUNNING, PCRConst::DS_STOPPED,
                             PCRConst::DS_START_UP, PCRConst::DS_RESET,   PCRConst::DS_FINISHED,
                             PCRConst::DS_LOADING};
        for (Status status : all) {
            const DeviceState state(status);
            const QList<bool> flags{state.isPaused(),  state.isRunning(), state.isStopped(),
                                    state.isStartUp(), state.isReset(),   state.isFinished(),
                                    state.isLoading()};
            QCOMPARE(flags.count(true), 1);
            QVERIFY(flags.at(all.indexOf(status)));
            QVERIFY(!state.isUnknown());
            QVERIFY(state == DeviceState(status));
            QVERIFY(state != unknown);
        }
    }

    void freshController() {
        DeviceStateController controller;
        QCOMPARE(controller.currentState(), PCRConst::DS_UNKNOWN);
        QVERIFY(!controller.isStateChanging());
    }

    // A second request for the state already asked for emits nothing more, and setRequestedState
    // records a request without emitting.
    void requestSentOnce() {
        DeviceStateController controller;
        QSignalSpy requested(&controller, &DeviceStateController::stateChangeRequested);
        controller.requestState(PCRConst::DS_PAUSED);
        controller.requestState(PCRConst::DS_PAUSED);
        QCOMPARE(requested.count(), 1);
        QVERIFY(controller.isStateChanging());
        controller.setRequestedState(PCRConst::DS_RESET);
        QCOMPARE(requested.count(), 1);
    }

    // Reports after a requested state: what each report leaves and emits.
    void filter_data() {
        QTest::addColumn<int>("requested");
        QTest::addColumn<StatusList>("reports");
        QTest::addColumn<StatusList>("emitted");
        QTest::addColumn<int>("finalRequested");
        QTest::addColumn<int>("finalCurrent");
        QTest::addColumn<int>("ignoredLogs");

        // A reset request: the early stop is dropped with one warning, and of the two running
        // reports only one change is emitted, leaving request and current state both running.
        QTest::newRow("start: stale stop, first running moves on, second accepted")
            << int(PCRConst::DS_RESET)
            << StatusList{PCRConst::DS_STOPPED, PCRConst::DS_RUNNING, PCRConst::DS_RUNNING}
            << StatusList{PCRConst::DS_RUNNING} << int(PCRConst::DS_RUNNING)
            << int(PCRConst::DS_RUNNING) << 1;
        QTest::newRow("resume: first finish moves on, second accepted")
            << int(PCRConst::DS_START_UP)
            << StatusList{PCRConst::DS_FINISHED, PCRConst::DS_FINISHED}
            << StatusList{PCRConst::DS_FINISHED} << int(PCRConst::DS_FINISHED)
            << int(PCRConst::DS_FINISHED) << 0;
        QTest::newRow("loading accepts start-up at once")
            << int(PCRConst::DS_LOADING) << StatusList{PCRConst::DS_START_UP}
            << StatusList{PCRConst::DS_START_UP} << int(PCRConst::DS_START_UP)
            << int(PCRConst::DS_START_UP) << 0;
        // While loading, paused and finished are dropped with a warning each, so the current state
        // stays unknown and the loading request stays pending.
        QTest::newRow("loading drops paused and finished")
            << int(PCRConst::DS_LOADING) << StatusList{PCRConst::DS_PAUSED, PCRConst::DS_FINISHED}
            << StatusList{} << int(PCRConst::DS_LOADING) << int(PCRConst::DS_UNKNOWN) << 2;
        // Without a request each new status is emitted once; the repeated paused report emits
        // nothing.
        QTest::newRow("no request: every change accepted")
            << int(PCRConst::DS_UNKNOWN)
            << StatusList{PCRConst::DS_RUNNING, PCRConst::DS_PAUSED, PCRConst::DS_PAUSED}
            << StatusList{PCRConst::DS_RUNNING, PCRConst::DS_PAUSED} << int(PCRConst::DS_PAUSED)
            << int(PCRConst::DS_PAUSED) << 0;
        // Unknown is emitted here although it was the start state, because the loading report
        // changed the current state first.
        QTest::newRow("preparing a program: loading then unknown")
            << int(PCRConst::DS_UNKNOWN) << StatusList{PCRConst::DS_LOADING, PCRConst::DS_UNKNOWN}
            << StatusList{PCRConst::DS_LOADING, PCRConst::DS_UNKNOWN} << int(PCRConst::DS_UNKNOWN)
            << int(PCRConst::DS_UNKNOWN) << 0;
    }

    void filter() {
        QFETCH(int, requested);
        QFETCH(StatusList, reports);
        QFETCH(StatusList, emitted);
        QFETCH(int, finalRequested);
        QFETCH(int, finalCurrent);
        QFETCH(int, ignoredLogs);

        LogCapture log;
        DeviceStateController controller;
        // setRequestedState rather than requestState, and the spy is made afterwards, so only
        // changes caused by the reports are counted.
        controller.setRequestedState(Status(requested));
        QSignalSpy spy(&controller, &DeviceStateController::currentStateChanged);
        for (Status report : reports) {
            controller.updateCurrentState(report);
        }
        StatusList seen;
        for (const QList<QVariant>& args : spy) {
            seen.append(args.at(0).value<Status>());
        }
        QCOMPARE(seen, emitted);
        QCOMPARE(int(controller.requestedState()), finalRequested);
        QCOMPARE(int(controller.currentState()), finalCurrent);
        // Counted by exact message text; rewording the controller's warning turns this count into
        // 0.
        QCOMPARE(log.count("Stopped/Finished/Paused state received during protocol loading. "
                           "Ignoring..."),
                 ignoredLogs);
    }

    void reportEqualToCurrentKeepsPendingRequest() {
        DeviceStateController controller;
        controller.updateCurrentState(PCRConst::DS_RUNNING);
        controller.requestState(PCRConst::DS_PAUSED);
        QSignalSpy spy(&controller, &DeviceStateController::currentStateChanged);
        // A report equal to the current state emits nothing and leaves the pause request pending
        // until paused arrives.
        controller.updateCurrentState(PCRConst::DS_RUNNING);
        QCOMPARE(spy.count(), 0);
        QVERIFY(controller.isStateChanging());
        controller.updateCurrentState(PCRConst::DS_PAUSED);
        QVERIFY(!controller.isStateChanging());
    }

    void statusCrossesThreads() {
        // The status must be registered by name so it can be carried as a queued signal argument
        // between threads.
        QVERIFY(QMetaType::fromName("PCRConst::DeviceStatus").isValid());
    }
};

QTEST_GUILESS_MAIN(TstDeviceStateController)
#include "tst_devicestatecontroller.moc"
