#include <atomic>

#include <QTest>
#include <QThread>

// Each case arranges that Qt alone orders two threads' accesses to one piece of
// memory: in the ThreadSanitizer build, a run that reports a race there fails.
// In other builds the cases only show that the arrangement runs.

namespace {
// Waits for a flag that orders nothing for the sanitizer: the thread that sets
// it must not hand its history over through it.
void awaitUnordered(const std::atomic<bool>& flag) {
    while (!flag.load(std::memory_order_relaxed))
        QThread::usleep(200);
}

class Sender : public QObject {
    Q_OBJECT
signals:
    void text(const QString& text);
};

class Receiver : public QObject {
    Q_OBJECT
public:
    QString copy;
public slots:
    void take(const QString& text) {
        // A deep copy reads every character of the shared data.
        copy = QString(text.constData(), text.size());
    }
};
} // namespace

class TstQtSync : public QObject {
    Q_OBJECT
private slots:
    // A queued signal's string is shared between the sending thread and the
    // event; Qt drops the event's reference in the receiving thread. Whichever of
    // the two drops the last reference frees the characters that the other used.
    void sharedArgumentFreedByLastHolder_data() {
        QTest::addColumn<bool>("senderLast");
        QTest::newRow("the sender drops it last") << true;
        QTest::newRow("the delivered event drops it last") << false;
    }

    void sharedArgumentFreedByLastHolder() {
        QFETCH(const bool, senderLast);
        Receiver receiver;
        std::atomic<bool> delivered{false};
        std::atomic<bool> dropped{false};
        QThread sending;
        Sender sender;
        sender.moveToThread(&sending);
        connect(&sender, &Sender::text, &receiver, &Receiver::take, Qt::QueuedConnection);
        connect(&sending, &QThread::started, &sender, [&] {
            QString text =
                QStringLiteral("program ") + QString::number(42) + QStringLiteral(" stored");
            emit sender.text(text);
            if (senderLast)
                awaitUnordered(delivered);
            text = QString(); // drops the sender's reference
            dropped.store(true, std::memory_order_relaxed);
        });
        sending.start();
        if (!senderLast)
            awaitUnordered(dropped);
        QTRY_COMPARE(receiver.copy, QStringLiteral("program 42 stored"));
        // The event that carried the string is gone once the delivery returned.
        delivered.store(true, std::memory_order_relaxed);
        awaitUnordered(dropped);
        sending.quit();
        QVERIFY(sending.wait(5000));
    }

    // What a thread did in a slot of its started signal happens before a wait for
    // the thread's end returns, even when it delivered nothing after.
    void threadEndedBeforeItsWaitReturns() {
        int written = 0;
        QThread thread;
        QObject context;
        context.moveToThread(&thread);
        connect(&thread, &QThread::started, &context, [&written] { written = 42; });
        thread.start();
        QTRY_VERIFY(thread.isRunning());
        thread.quit();
        QVERIFY(thread.wait(5000));
        QCOMPARE(written, 42);
    }
};

QTEST_GUILESS_MAIN(TstQtSync)
#include "tst_qtsync.moc"
