/*
 * Exercises the emulated V3 connection, which reports the device's state at each tick without a
 * radio link. Connections with an odd index connect and emit chart points on a timer, while even
 * ones stay unconnected. A tick counter is shared by every connection, so init resets it before
 * each test. recordTicks snapshots the held step time, cycle and step at each chart point. The
 * tests check identity strings, the default program read back on connect, upload and read-back,
 * tick progression across cycles, the counter carrying on after reconnection, and which thread
 * destroys a released program.
 */
#include <algorithm>
#include <memory>

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include "connection/connectionv3emul.h"
#include "core/programv3.h"
#include "protocol/protoio.h"

namespace {
constexpr int sc_wait = 10000;
// Short tick interval passed to the connections, so a test sees many ticks quickly; ten of them is
// long enough that a running connection would have ticked.
constexpr int sc_tick = 2;

// What one chart point left in the connection's held state; cycle and step restart independently
// of the step time.
struct Tick {
    int stepTime;
    int cycle;
    int step;
};

// Records what each tick leaves in the held state.
QList<Tick>* recordTicks(ConnectionV3Emul& connection, QObject* context) {
    // The list lives on the heap and is deleted with the context. The slot also uses the context
    // as its receiver, so it is disconnected before the list it appends to is gone.
    auto* ticks = new QList<Tick>();
    QObject::connect(context, &QObject::destroyed, [ticks] { delete ticks; });
    QObject::connect(
        &connection, &Connection::chartDataReceived, context, [ticks, &connection](ChartData) {
            // The state is read when the signal arrives, after the tick has updated it.
            ticks->append({connection.stepTimeInSec(), connection.cycle(), connection.step()});
        });
    return ticks;
}

// The parse result is ignored: a failed parse leaves a partly filled or default message, and the
// comparisons that follow fail on it.
ProtocolV3::PCRProtocol parsed(const QByteArray& bytes) {
    ProtocolV3::PCRProtocol program;
    ProtoIO::parseDelimited(program, bytes);
    return program;
}
} // namespace

class TestConnectionV3Emul : public QObject {
    Q_OBJECT

private slots:
    // The shared counter would otherwise carry over from earlier tests; the ticks test relies on
    // the first tick having step time 1.
    void init() { ConnectionV3Emul::resetTickCounter(); }

    void evenIndexNeverConnected() {
        ConnectionV3Emul even(4, nullptr, sc_tick);
        ConnectionV3Emul odd(5, nullptr, sc_tick);
        QSignalSpy evenPoints(&even, &Connection::chartDataReceived);
        QSignalSpy oddPoints(&odd, &Connection::chartDataReceived);
        QCOMPARE(even.machineName(), QStringLiteral("Quorvin16 emul 4"));
        QVERIFY(even.isDeviceInitialized());
        QVERIFY(!even.isConnected());
        QVERIFY(odd.isConnected());
        // Only the odd-index connection streams, so after five of its points the even one has
        // still emitted none.
        QTRY_VERIFY_WITH_TIMEOUT(oddPoints.size() >= 5, sc_wait);
        QCOMPARE(evenPoints.size(), 0);
        const auto point = oddPoints.first().first().value<ChartData>();
        QCOMPARE(point.second, 15.0);
        QCOMPARE(odd.lidTemp(), 25.0F);
        QCOMPARE(odd.probeTemp(), 20.0F);
        QCOMPARE(odd.status(), int(ProtocolV3::RUNNING));
        QCOMPARE(odd.powerVoltage(), 19.0F);
        QCOMPARE(odd.firmwareVersion(), QStringLiteral("3.500"));
        QVERIFY(odd.autoStartOn());
    }

    void serialNumber() {
        ConnectionV3Emul connection(1);
        const QString id = connection.connectionID();
        // The ID is 11 characters. The serial number is the hex of its Latin-1 bytes, two digits
        // per byte, giving 22.
        QVERIFY(QRegularExpression(QStringLiteral("^[A-Z0-9]{11}$")).match(id).hasMatch());
        QCOMPARE(connection.serialNumber(), QString::fromLatin1(id.toLatin1().toHex().toUpper()));
        QCOMPARE(connection.serialNumber().size(), 22);
        QVERIFY(ConnectionV3Emul(3).connectionID() != id);
    }

    // Each connect reads the default program back one event-loop turn later: twice
    // after creation (the constructor and the device object's start), once per connect.
    void defaultProgramReadBack() {
        // A 1000 tick interval keeps chart ticks from interleaving with the program reads.
        ConnectionV3Emul connection(1, nullptr, 1000);
        QSignalSpy programs(&connection, &Connection::programReceived);
        QSignalSpy init(&connection, &Connection::deviceInitFinished);
        QMetaObject::invokeMethod(&connection, "connectionInit", Qt::QueuedConnection);
        QTRY_COMPARE_WITH_TIMEOUT(programs.size(), 2, sc_wait);
        // Initialisation is reported only once, although the queued connectionInit triggers
        // another read.
        QCOMPARE(init.size(), 1); // the flag was already set
        for (const auto& arguments : programs) {
            QCOMPARE(arguments.at(1).toInt(), 3);
            const ProgramV3 program(arguments.at(0).toByteArray());
            QVERIFY(program.isValid());
            const ProtocolV3::PCRProtocol message = parsed(arguments.at(0).toByteArray());
            QCOMPARE(message.protocolname(), std::string("Default protocol"));
            QCOMPARE(message.finalcooling(), ProtocolV3::ENABLE_COOLING_STATE);
            QVERIFY(message.steps_size() >= 5);
            QCOMPARE(message.steps(0).target(), 94.0F);
            QCOMPARE(message.steps(0).time(), 120U);
            const auto finalStep =
                std::find_if(message.steps().begin(), message.steps().end(),
                             [](const ProtocolV3::PCRStep& step) { return step.time() == 60U; });
            QVERIFY(finalStep != message.steps().end());
            QCOMPARE(finalStep->target(), 72.0F);
            QCOMPARE(program.cycleTotalNumber(), 30);
        }
    }

    void keepsTheProgramSent() {
        ConnectionV3Emul connection(1, nullptr, 1000, 50);
        QSignalSpy programs(&connection, &Connection::programReceived);
        QTRY_COMPARE_WITH_TIMEOUT(programs.size(), 1, sc_wait);
        ProtocolV3::PCRProtocol message = parsed(programs.first().first().toByteArray());
        message.set_protocolname("Mine");
        connection.setProgram(ProgramPtr(new ProgramV3(ProtoIO::serializeDelimited(message))));
        connection.sendCurrentProgram();
        // Sending marks the memory busy at once, before any tick.
        QVERIFY(connection.isEepromBusy());
        // Nothing tells the emulated device's memory ready: the guard does.
        QTRY_VERIFY_WITH_TIMEOUT(!connection.isEepromBusy(), sc_wait);
        connection.getProgramFromDevice();
        QTRY_COMPARE_WITH_TIMEOUT(programs.size(), 2, sc_wait);
        QCOMPARE(parsed(programs.last().first().toByteArray()).protocolname(), std::string("Mine"));
        connection.setState(int(PCRConst::DS_PAUSED));
        // The emulated status stays RUNNING after a pause request.
        QCOMPARE(connection.status(), int(ProtocolV3::RUNNING));
    }

    void ticks() {
        ConnectionV3Emul connection(1, nullptr, sc_tick);
        QObject context;
        QList<Tick>* ticks = recordTicks(connection, &context);
        // Traced: ticks 1 to 140 are cycle 1, step 2, with step times 1 to 140. Tick 141 starts
        // cycle 2, step 1, with the step time back at 1.
        QTRY_VERIFY_WITH_TIMEOUT(ticks->size() >= 141, sc_wait);
        for (int i = 0; i < 140; ++i) {
            QCOMPARE(ticks->at(i).stepTime, i + 1);
            QCOMPARE(ticks->at(i).cycle, 1);
            QCOMPARE(ticks->at(i).step, 2);
        }
        QCOMPARE(ticks->at(140).stepTime, 1);
        QCOMPARE(ticks->at(140).cycle, 2);
        QCOMPARE(ticks->at(140).step, 1);
    }

    void disconnectAndConnectAgain() {
        ConnectionV3Emul connection(1, nullptr, sc_tick);
        QSignalSpy points(&connection, &Connection::chartDataReceived);
        QTRY_VERIFY_WITH_TIMEOUT(points.size() >= 3, sc_wait);
        connection.disconnectHandle();
        QVERIFY(!connection.isDeviceInitialized());
        QVERIFY(!connection.isConnected());
        // Taken after disconnecting, so the first tick after reconnecting can be compared with it.
        const int stepTime = connection.stepTimeInSec();
        points.clear();
        QTest::qWait(10 * sc_tick); // ticks would have come by now
        QCOMPARE(points.size(), 0);
        QObject context;
        QList<Tick>* ticks = recordTicks(connection, &context);
        connection.connectDevice();
        QVERIFY(connection.isDeviceInitialized());
        QTRY_VERIFY_WITH_TIMEOUT(!ticks->isEmpty(), sc_wait);
        // The cycle restarts at 1 while the step time carries on.
        QCOMPARE(ticks->first().cycle, 1);
        // The shared tick counter went on from where it was.
        QCOMPARE(ticks->first().stepTime, stepTime + 1);
    }

    // A program is an object of the application's thread whose details the views
    // watch; a connection that lets it go from its own thread must not destroy it there.
    void programLetGoInItsOwnThread() {
        ConnectionV3Emul connection(1, nullptr, 1000, 50);
        QThread* destroyedIn = nullptr;
        {
            // The program is created in the test thread. Once this scope ends, the connection
            // holds the only reference.
            const ProgramPtr program(new ProgramV3());
            connect(
                program.data(), &QObject::destroyed, program.data(),
                [&destroyedIn] { destroyedIn = QThread::currentThread(); }, Qt::DirectConnection);
            connection.setProgram(program);
        }
        // The connection holds the only reference; its own thread replaces the program.
        std::unique_ptr<QThread> other(
            QThread::create([&connection] { connection.setProgram(ProgramPtr()); }));
        other->start();
        QVERIFY(other->wait(sc_wait));
        // Destruction may be deferred to the test thread's event loop, hence the wait rather than
        // an immediate check.
        QTRY_VERIFY_WITH_TIMEOUT(destroyedIn != nullptr, sc_wait);
        QCOMPARE(destroyedIn, QThread::currentThread());
    }
};

QTEST_GUILESS_MAIN(TestConnectionV3Emul)
#include "tst_connectionv3emul.moc"
