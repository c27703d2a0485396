#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include "logcapture.h"
#include "manualtimers.h"
#include "protocol/ctpmanager.h"
#include "simctppeer.h"
#include "simwire.h"

namespace {
const QString sc_resend = QStringLiteral("ctp.resend");
const QString sc_reception = QStringLiteral("ctp.reception");

quint8 frameType(const QByteArray& frame) {
    return static_cast<quint8>(frame.at(2));
}

quint8 frameId(const QByteArray& frame) {
    return static_cast<quint8>(frame.at(1));
}

QByteArray lastFrame(const QSignalSpy& spy) {
    return spy.isEmpty() ? QByteArray() : spy.last().at(0).toByteArray();
}

int countOfType(const QSignalSpy& spy, quint8 type) {
    int count = 0;
    for (const auto& args : spy) {
        count += frameType(args.at(0).toByteArray()) == type ? 1 : 0;
    }
    return count;
}

// Plays a well-behaved device for the engine's upload: answers every announcement and
// chunk until the announced size has arrived. Returns the data lengths of the chunks.
QList<int> driveUpload(TPManager& engine, QSignalSpy& frames, int payloadSize) {
    QList<int> lengths;
    int received = 0;
    for (int guard = 0; guard < 10000; ++guard) {
        const QByteArray frame = lastFrame(frames);
        if (frameType(frame) == FT_ACK_MES) {
            engine.receiveTPData(Ack::build(frameId(frame)).toByteArray());
        } else if (frameType(frame) == FT_DATA_N) {
            const auto data = DataN::fromByteArray(frame);
            lengths.append(data->dataLength);
            received += data->dataLength;
            if (received >= payloadSize) {
                engine.receiveTPData(AckMesResp::build(frameId(frame)).toByteArray());
                return lengths;
            }
            engine.receiveTPData(Ack::build(frameId(frame)).toByteArray());
        } else {
            return lengths;
        }
    }
    return lengths;
}

QByteArray randomPayload(QRandomGenerator& random, int maxSize) {
    QByteArray bytes(int(random.bounded(maxSize + 1)), Qt::Uninitialized);
    for (char& c : bytes) {
        c = char(random.bounded(256));
    }
    return bytes;
}
} // namespace

class TestCtpManager : public QObject {
    Q_OBJECT

private slots:
    void chunking_data() {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QList<int>>("lengths");
        QTest::newRow("30 bytes") << QByteArray(30, 'a') << QList<int>{14, 14, 2};
        QTest::newRow("28 bytes") << QByteArray(28, 'a') << QList<int>{14, 14};
        QTest::newRow("fits only unstuffed")
            << QByteArray(13, 'a').append('\x7e') << QList<int>{13, 1};
        QTest::newRow("empty") << QByteArray() << QList<int>{0};
    }

    void chunking() {
        QFETCH(QByteArray, payload);
        QFETCH(QList<int>, lengths);
        TPManager engine(20);
        QSignalSpy frames(&engine, &TPManager::sendTPData);
        QSignalSpy finished(&engine, &TPManager::transferSessionFinished);
        QVERIFY(engine.sendPayload(payload));
        const auto announce = AckMes::fromByteArray(lastFrame(frames));
        QVERIFY(announce);
        QCOMPARE(announce->payloadSize(), quint16(payload.size()));
        QCOMPARE(driveUpload(engine, frames, int(payload.size())), lengths);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().at(0).toByteArray(), payload);
        QVERIFY(!engine.busy());
    }

    void refusedPayloads() {
        TPManager engine(31, nullptr, 10000);
        LogCapture log;
        QVERIFY(!engine.sendPayload(QByteArray(65536, 'x')));
        QVERIFY(log.contains(QtCriticalMsg, "exceeds the CTP limit"));
        QVERIFY(engine.sendPayload("first"));
        QVERIFY(!engine.sendPayload(QByteArray())); // empty while busy
        for (int i = 0; i < TPManager::sc_maxWaitingPayloads; ++i) {
            QVERIFY(engine.sendPayload("waiting"));
        }
        QVERIFY(!engine.sendPayload("one too many"));
        QVERIFY(log.contains(QtWarningMsg, "CTP queue full"));
    }

    void unansweredTransferResentThenDropped() {
        ManualTimers timers;
        TPManager engine(31);
        QSignalSpy frames(&engine, &TPManager::sendTPData);
        QSignalSpy failed(&engine, &TPManager::transferFailed);
        engine.sendPayload("abc");
        engine.receiveTPData(Ack::build(frameId(lastFrame(frames))).toByteArray());
        const QByteArray chunk = lastFrame(frames);
        QCOMPARE(frameType(chunk), quint8(FT_DATA_N));
        // The chunk leaves four times in all, then the payload is announced anew.
        for (int i = 0; i < TPManager::sc_maxDataResends; ++i) {
            QVERIFY(timers.fire(sc_resend));
            QCOMPARE(lastFrame(frames), chunk);
        }
        QVERIFY(timers.fire(sc_resend));
        QCOMPARE(frameType(lastFrame(frames)), quint8(FT_ACK_MES));
        // Without any answer: five re-announcements in all, then the payload is dropped.
        for (int i = 1; i < TPManager::sc_maxReannouncements; ++i) {
            QVERIFY(timers.fire(sc_resend));
        }
        QCOMPARE(failed.size(), 0);
        QVERIFY(timers.fire(sc_resend));
        QCOMPARE(failed.size(), 1);
        QCOMPARE(countOfType(frames, FT_ACK_MES), 1 + TPManager::sc_maxReannouncements);
        QCOMPARE(countOfType(frames, FT_DATA_N), 1 + TPManager::sc_maxDataResends);
        QCOMPARE(failed.first().at(0).toByteArray(), QByteArray("abc"));
        QVERIFY(!engine.busy());
        QVERIFY(!engine.isWaitingDataToSent());
        QVERIFY(!timers.fire(sc_resend)); // nothing left to resend
    }

    // A device that answers the last chunk with Ack instead of AckMesResp: the engine
    // keeps waiting, resends and re-announces as if unanswered, then drops and reports.
    void lastChunkAnsweredWithAck() {
        ManualTimers timers;
        TPManager engine(31);
        QSignalSpy frames(&engine, &TPManager::sendTPData);
        QSignalSpy failed(&engine, &TPManager::transferFailed);
        QSignalSpy finished(&engine, &TPManager::transferSessionFinished);
        connect(&engine, &TPManager::sendTPData, &engine, [&engine](const QByteArray& frame) {
            if (frameType(frame) == FT_ACK_MES || frameType(frame) == FT_DATA_N) {
                engine.receiveTPData(Ack::build(frameId(frame)).toByteArray());
            }
        });
        engine.sendPayload("abc");
        engine.sendPayload("next");
        int expiries = 0;
        while (failed.isEmpty() && expiries < 100) {
            QVERIFY(timers.fire(sc_resend));
            ++expiries;
        }
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.first().at(0).toByteArray(), QByteArray("abc"));
        QCOMPARE(finished.size(), 0);
        // Each announcement: the one chunk, then three resends of it; then the next one.
        const int announcements = 1 + TPManager::sc_maxReannouncements;
        QCOMPARE(expiries, announcements * (1 + TPManager::sc_maxDataResends));
        QCOMPARE(countOfType(frames, FT_ACK_MES), announcements);
        QCOMPARE(countOfType(frames, FT_DATA_N), 4 * announcements);
        // The payload that waited is sent next.
        QVERIFY(timers.fire(sc_resend));
        QCOMPARE(countOfType(frames, FT_ACK_MES), announcements + 1);
    }

    // A device that asks for every frame again and never confirms: the resends count,
    // so the transfer ends after the re-announcements and is reported.
    void endlessResendRequests() {
        ManualTimers timers;
        TPManager engine(31);
        QSignalSpy frames(&engine, &TPManager::sendTPData);
        QSignalSpy failed(&engine, &TPManager::transferFailed);
        connect(
            &engine, &TPManager::sendTPData, &engine,
            [&engine](const QByteArray& frame) {
                engine.receiveTPData(Nack::build(frameId(frame)).toByteArray());
            },
            Qt::QueuedConnection);
        engine.sendPayload("abc");
        QVERIFY(failed.wait(5000));
        // Each announcement, under its own id, leaves four times.
        QSet<quint8> ids;
        for (const auto& args : frames) {
            QCOMPARE(frameType(args.at(0).toByteArray()), quint8(FT_ACK_MES));
            ids.insert(frameId(args.at(0).toByteArray()));
        }
        QCOMPARE(int(ids.size()), 1 + TPManager::sc_maxReannouncements);
        QCOMPARE(int(frames.size()), (1 + TPManager::sc_maxDataResends) * int(ids.size()));
    }

    // A device whose answers reach the engine only after its next resend expiry, as from
    // a link that is slower than the resend timeout but still within the resends of a
    // frame. First its answers are held back until the payload in flight is dropped;
    // then it catches up: the answers to the dropped payload's announcements arrive
    // while the next payloads are announced, and must neither count for them nor keep
    // them from being delivered.
    void deviceAnsweringAfterEachExpiry() {
        ManualTimers timers;
        TPManager engine(31);
        SimCtpPeer device(31, 1000000);
        QList<QByteArray> late;
        connect(&engine, &TPManager::sendTPData, &device, &SimCtpPeer::receiveBytes);
        connect(&device, &SimCtpPeer::frameOut, &engine,
                [&late](const QByteArray& frame) { late.append(frame); });
        QList<QByteArray> atDevice;
        connect(&device, &SimCtpPeer::payloadReceived, &engine,
                [&atDevice](const QByteArray& p) { atDevice.append(p); });
        QSignalSpy frames(&engine, &TPManager::sendTPData);
        QSignalSpy finished(&engine, &TPManager::transferSessionFinished);
        QSignalSpy failed(&engine, &TPManager::transferFailed);
        const QByteArray settings("settings");
        const QList<QByteArray> next{QByteArray(70, 'P'), QByteArray("action")};
        connect(&engine, &TPManager::transferFailed, &engine, [&] { engine.sendPayload(next[0]); });
        connect(&engine, &TPManager::transferSessionFinished, &engine, [&] {
            if (finished.size() < next.size()) {
                engine.sendPayload(next[finished.size()]);
            }
        });

        engine.sendPayload(settings);
        for (int i = 0; i < TPManager::sc_maxReannouncements + 1; ++i) {
            QVERIFY(timers.fire(sc_resend));
        }
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.first().at(0).toByteArray(), settings);
        // Held back: an Ack for each announcement of the dropped payload, then one for
        // the next payload's first announcement. The former start nothing.
        QCOMPARE(late.size(), TPManager::sc_maxReannouncements + 2);
        const QByteArray answerToNext = late.takeLast();
        for (const QByteArray& frame : std::as_const(late)) {
            engine.receiveTPData(frame);
        }
        QCOMPARE(frameType(lastFrame(frames)), quint8(FT_ACK_MES));
        late = {answerToNext};

        // From here on each answer arrives right after the expiry that follows it.
        for (int expiries = 0; finished.size() < next.size() && expiries < 60; ++expiries) {
            const QList<QByteArray> answers = late;
            late.clear();
            QVERIFY(timers.fire(sc_resend));
            for (const QByteArray& frame : answers) {
                engine.receiveTPData(frame);
            }
        }
        QCOMPARE(failed.size(), 1);
        QCOMPARE(finished.size(), next.size());
        QCOMPARE(atDevice, next);
        QCOMPARE(device.counters().crc32Errors, 0);
        QCOMPARE(device.counters().bytesBeyondAnnounced, 0);
        QCOMPARE(device.counters().unannouncedData, 0);
    }

    void badAcknowledgements() {
        TPManager engine(31, nullptr, 10000);
        QSignalSpy frames(&engine, &TPManager::sendTPData);
        engine.sendPayload("abc");
        const quint8 announceId = frameId(lastFrame(frames));
        QByteArray badAck = Ack::build(announceId).toByteArray();
        badAck[3] = char(badAck[3] ^ 0x01);
        for (int i = 0; i < 3; ++i) {
            engine.receiveTPData(badAck);
            QCOMPARE(frameType(lastFrame(frames)), quint8(FT_NACK));
        }
        engine.receiveTPData(badAck);
        QCOMPARE(countOfType(frames, FT_NACK), 3);
        QCOMPARE(frameType(lastFrame(frames)), quint8(FT_ACK_MES)); // announced anew
        QVERIFY(frameId(lastFrame(frames)) != announceId);
    }

    // Only the id in flight counts; a stray or early confirmation never ends a transfer.
    void acknowledgementsOnlyForIdInFlight() {
        TPManager engine(31, nullptr, 10000);
        QSignalSpy frames(&engine, &TPManager::sendTPData);
        QSignalSpy finished(&engine, &TPManager::transferSessionFinished);
        engine.sendPayload(QByteArray(40, 'p')); // two chunks
        const quint8 announceId = frameId(lastFrame(frames));
        engine.receiveTPData(AckMesResp::build(announceId).toByteArray());
        QCOMPARE(finished.size(), 0);
        engine.receiveTPData(Ack::build(announceId + 9).toByteArray());
        QCOMPARE(frameType(lastFrame(frames)), quint8(FT_ACK_MES));
        engine.receiveTPData(Ack::build(announceId).toByteArray());
        const quint8 firstChunk = frameId(lastFrame(frames));
        engine.receiveTPData(Ack::build(announceId).toByteArray()); // duplicate: ignored
        QCOMPARE(frameId(lastFrame(frames)), firstChunk);
        engine.receiveTPData(Ack::build(firstChunk).toByteArray());
        const quint8 lastChunk = frameId(lastFrame(frames));
        QVERIFY(lastChunk != firstChunk);
        const qsizetype sent = frames.size();
        // An Ack for the last chunk means "keep waiting", never a resend from the start.
        engine.receiveTPData(Ack::build(lastChunk).toByteArray());
        QCOMPARE(frames.size(), sent);
        engine.receiveTPData(AckMesResp::build(firstChunk).toByteArray());
        QCOMPARE(finished.size(), 0);
        engine.receiveTPData(AckMesResp::build(lastChunk).toByteArray());
        QCOMPARE(finished.size(), 1);
        // A duplicated confirmation or Ack after the end sends nothing.
        engine.receiveTPData(AckMesResp::build(lastChunk).toByteArray());
        engine.receiveTPData(Ack::build(lastChunk).toByteArray());
        QCOMPARE(frames.size(), sent);
        QCOMPARE(finished.size(), 1);
    }

    void nackResendsFrameInFlight() {
        TPManager engine(31, nullptr, 10000);
        QSignalSpy frames(&engine, &TPManager::sendTPData);
        engine.sendPayload("abc");
        const QByteArray announce = lastFrame(frames);
        engine.receiveTPData(Nack::build(frameId(announce)).toByteArray());
        QCOMPARE(lastFrame(frames), announce);
        const qsizetype sent = frames.size();
        engine.receiveTPData(Nack::build(0x42).toByteArray()); // for no frame of ours
        QCOMPARE(frames.size(), sent);
    }

    void reception() {
        TPManager engine(31, nullptr, 10000);
        QSignalSpy frames(&engine, &TPManager::sendTPData);
        QSignalSpy payloads(&engine, &TPManager::payload);
        const QByteArray message = QByteArray("hello device world, ").repeated(2);
        engine.receiveTPData(AckMes::build(1, message).toByteArray());
        QCOMPARE(lastFrame(frames), Ack::build(1).toByteArray());
        engine.receiveTPData(DataN::build(2, message.left(25)).toByteArray());
        QCOMPARE(lastFrame(frames), Ack::build(2).toByteArray());
        engine.receiveTPData(DataN::build(2, message.left(25)).toByteArray()); // repeat
        QCOMPARE(lastFrame(frames), Ack::build(2).toByteArray());
        QVERIFY(engine.busy());
        engine.receiveTPData(DataN::build(3, message.mid(25)).toByteArray());
        QCOMPARE(lastFrame(frames), AckMesResp::build(3).toByteArray());
        QCOMPARE(payloads.size(), 1);
        QCOMPARE(payloads.first().at(0).toByteArray(), message);
        QVERIFY(!engine.busy());
        // The device missed the confirmation and sends its last chunk again.
        engine.receiveTPData(DataN::build(3, message.mid(25)).toByteArray());
        QCOMPARE(lastFrame(frames), AckMesResp::build(3).toByteArray());
        QCOMPARE(payloads.size(), 1);
    }

    void receptionFaults_data() {
        QTest::addColumn<QList<QByteArray>>("input");
        QTest::addColumn<QString>("warning");
        const QByteArray message("0123456789");
        QTest::newRow("data without announcement")
            << QList<QByteArray>{DataN::build(2, message).toByteArray()}
            << "outside an announced payload";
        QTest::newRow("data beyond the announced size")
            << QList<QByteArray>{AckMes::build(1, message.left(4)).toByteArray(),
                                 DataN::build(2, message).toByteArray(),
                                 DataN::build(3, message.left(4)).toByteArray()}
            << "does not fit the announced size";
        AckMes wrongCrc = AckMes::build(1, message);
        QTest::newRow("payload CRC-32 mismatch")
            << QList<QByteArray>{AckMes::build(1, "9876543210").toByteArray(),
                                 DataN::build(2, message).toByteArray()}
            << "Wrong payload CRC-32";
        QByteArray corrupted = DataN::build(2, message).toByteArray();
        corrupted[6] = 'X';
        QTest::newRow("chunk CRC-8 mismatch")
            << QList<QByteArray>{AckMes::build(1, message).toByteArray(), corrupted}
            << "Wrong [DATA_N] frame CRC";
        QTest::newRow("unknown frame type")
            << QList<QByteArray>{QByteArray::fromHex("7e0176000000")} << "Bad frame received!";
        QTest::newRow("cut-short announcement")
            << QList<QByteArray>{AckMes::build(1, message).toByteArray().left(7)}
            << "Bad frame received!";
        QTest::newRow("garbage without start byte")
            << QList<QByteArray>{QByteArray("garbage")} << "Bad frame received!";
    }

    void receptionFaults() {
        QFETCH(QList<QByteArray>, input);
        QFETCH(QString, warning);
        TPManager engine(31, nullptr, 10000);
        QSignalSpy payloads(&engine, &TPManager::payload);
        LogCapture log;
        for (const QByteArray& buffer : input) {
            engine.receiveTPData(buffer);
        }
        QCOMPARE(payloads.size(), 0);
        QCOMPARE(log.count(warning), 1);
        const auto entries = log.entries();
        for (const auto& entry : entries) {
            if (entry.text.contains(warning)) {
                QCOMPARE(entry.category, QStringLiteral("pcr.ctp"));
            }
        }
    }

    void receptionAbandonedAfterSilence() {
        ManualTimers timers;
        TPManager engine(31);
        LogCapture log;
        engine.receiveTPData(AckMes::build(1, "abcdef").toByteArray());
        QVERIFY(engine.busy());
        QVERIFY(timers.fire(sc_reception));
        QVERIFY(!engine.busy());
        QVERIFY(log.contains("Reception abandoned"));
    }

    void everyFrameOfABufferTaken() {
        TPManager engine(64, nullptr, 10000);
        QSignalSpy payloads(&engine, &TPManager::payload);
        QByteArray buffer = QByteArray(3, '\0') + AckMes::build(1, "abc").toByteArray() +
                            QByteArray(2, '\0') + DataN::build(2, "abc").toByteArray();
        buffer.append(QByteArray(64 - buffer.size(), '\0'));
        engine.receiveTPData(buffer);
        QCOMPARE(payloads.size(), 1);
        QCOMPARE(payloads.first().at(0).toByteArray(), QByteArray("abc"));
    }

    void deviceBusyResets() {
        TPManager engine(31, nullptr, 10000);
        QSignalSpy frames(&engine, &TPManager::sendTPData);
        QSignalSpy busy(&engine, &TPManager::deviceBusy);
        engine.sendPayload("one");
        engine.sendPayload("two");
        QSignalSpy failed(&engine, &TPManager::transferFailed);
        engine.receiveTPData(DeviceBusy::build(5).toByteArray());
        QCOMPARE(busy.size(), 1);
        // Every payload dropped is reported, the one in flight first.
        QCOMPARE(failed.size(), 2);
        QCOMPARE(failed.at(0).at(0).toByteArray(), QByteArray("one"));
        QCOMPARE(failed.at(1).at(0).toByteArray(), QByteArray("two"));
        QVERIFY(!engine.busy());
        QVERIFY(!engine.isWaitingDataToSent());
        engine.sendPayload("three");
        QCOMPARE(frameId(lastFrame(frames)), quint8(1));
    }

    // The device refuses our transfer while it sends us a payload of its own: the payload
    // waiting behind that reception is reported, and the reception goes on unharmed.
    void deviceBusyDuringReception_data() {
        QTest::addColumn<int>("busyBeforeFrame");
        QTest::newRow("between the announcement and the first chunk") << 1;
        QTest::newRow("between two chunks") << 2;
        QTest::newRow("before the last chunk") << 3;
    }

    void deviceBusyDuringReception() {
        QFETCH(int, busyBeforeFrame);
        ManualTimers timers;
        TPManager engine(31);
        SimCtpPeer device(31, 1000000);
        connect(&engine, &TPManager::sendTPData, &device, &SimCtpPeer::receiveBytes);
        int framesFromDevice = 0;
        connect(&device, &SimCtpPeer::frameOut, &engine, [&](const QByteArray& frame) {
            if (framesFromDevice++ == busyBeforeFrame) {
                QVERIFY(engine.isReceiving());
                QVERIFY(engine.sendPayload("run")); // waits behind the reception
                device.sendDeviceBusy();
            }
            engine.receiveTPData(frame);
        });
        QSignalSpy payloads(&engine, &TPManager::payload);
        QSignalSpy failed(&engine, &TPManager::transferFailed);
        QSignalSpy busy(&engine, &TPManager::deviceBusy);
        LogCapture log;
        const QByteArray state(60, 'S'); // three chunks at 31-byte frames
        device.sendPayload(state);
        QCOMPARE(busy.size(), 1);
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.first().at(0).toByteArray(), QByteArray("run"));
        QCOMPARE(payloads.size(), 1);
        QCOMPARE(payloads.first().at(0).toByteArray(), state);
        QCOMPARE(device.counters().payloadsOut, 1);
        QVERIFY(!log.contains("outside an announced payload"));
        QVERIFY(!engine.busy());
    }

    // The link closes (the transport resets the engine) with a payload in flight and two
    // waiting: each is reported as abandoned, oldest first, none as a failed transfer.
    void resetReportsPayloadsLeftBehind() {
        TPManager engine(31, nullptr, 10000);
        QSignalSpy frames(&engine, &TPManager::sendTPData);
        engine.sendPayload("one");
        engine.sendPayload("two");
        engine.sendPayload("three");
        QSignalSpy abandoned(&engine, &TPManager::transferAbandoned);
        QSignalSpy failed(&engine, &TPManager::transferFailed);
        engine.resetState();
        QCOMPARE(abandoned.size(), 3);
        QCOMPARE(abandoned.at(0).at(0).toByteArray(), QByteArray("one"));
        QCOMPARE(abandoned.at(2).at(0).toByteArray(), QByteArray("three"));
        QCOMPARE(failed.size(), 0);
        QVERIFY(!engine.isWaitingDataToSent());
        // Nothing is left to report a second time.
        engine.resetState();
        QCOMPARE(abandoned.size(), 3);
        engine.sendPayload("four");
        QCOMPARE(frameId(lastFrame(frames)), quint8(1));
    }

    // A device that keeps announcing its own payload and never sends it keeps the engine
    // receiving. A payload that cannot start for that reason is reported as not sent
    // after as many resend periods as a transfer that is never confirmed; each waiting
    // payload counts its own periods, and the engine sends again once the device lets it.
    void deviceThatKeepsAnnouncing() {
        ManualTimers timers;
        TPManager engine(31);
        SimCtpPeer device(31, 1000000);
        device.setKeepAnnouncing(true);
        connect(&engine, &TPManager::sendTPData, &device, &SimCtpPeer::receiveBytes);
        connect(&device, &SimCtpPeer::frameOut, &engine, &TPManager::receiveTPData);
        QSignalSpy failed(&engine, &TPManager::transferFailed);
        QSignalSpy frames(&engine, &TPManager::sendTPData);
        device.sendPayload("device state");
        QVERIFY(engine.busy());
        engine.sendPayload("run");
        const int bound = 1 + TPManager::sc_maxReannouncements;
        for (int period = 1; period < bound; ++period) {
            QVERIFY(timers.fire(sc_resend));
            if (period == 2) {
                engine.sendPayload("pause");
            }
            device.announceAgain();
        }
        QCOMPARE(failed.size(), 0);
        QVERIFY(timers.fire(sc_resend));
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.at(0).at(0).toByteArray(), QByteArray("run"));
        for (int period = 1; period < 2; ++period) {
            QVERIFY(timers.fire(sc_resend));
        }
        QCOMPARE(failed.size(), 1);
        QVERIFY(timers.fire(sc_resend));
        QCOMPARE(failed.size(), 2);
        QCOMPARE(failed.at(1).at(0).toByteArray(), QByteArray("pause"));
        QCOMPARE(countOfType(frames, FT_ACK_MES), 0);
        QVERIFY(!timers.fire(sc_resend)); // nothing waits any more

        // The device lets go of its payload: the engine sends again.
        device.setKeepAnnouncing(false);
        device.announceAgain();
        QVERIFY(!engine.busy());
        engine.sendPayload("stop");
        QCOMPARE(countOfType(frames, FT_ACK_MES), 1);
    }

    // Progress of a payload from the device is data that takes the reception under way
    // further, also when the device started the payload over: neither an announcement,
    // repeated or under a new id, nor a chunk received again within the reception. Each
    // event is "a<id>" (the payload announced) or "d<id>.<chunk>" (one of its chunks),
    // with the count of progress after it.
    void receptionProgressByNewData_data() {
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QList<int>>("progress");
        QTest::addColumn<int>("taken"); // payloads received whole
        QTest::newRow("announcement alone")
            << QStringList{"a1", "a1", "a2"} << QList<int>{0, 0, 0} << 0;
        QTest::newRow("chunk received again")
            << QStringList{"a1", "d2.0", "d2.0", "d3.1", "d3.1"} << QList<int>{0, 1, 1, 2, 2} << 0;
        QTest::newRow("started over")
            << QStringList{"a1", "d2.0", "d3.1", "a4", "d5.0", "d5.0", "d6.1", "d7.2"}
            << QList<int>{0, 1, 2, 2, 3, 3, 4, 5} << 1;
        QTest::newRow("started over after the reception was abandoned")
            << QStringList{"a1", "d2.0", "d3.1", "abandon", "a4", "d5.0", "d6.1", "d7.2"}
            << QList<int>{0, 1, 2, 2, 2, 3, 4, 5} << 1;
        QTest::newRow("another payload in between")
            << QStringList{"a1", "d2.0", "b3", "a4", "d5.0", "d6.1"} << QList<int>{0, 1, 1, 1, 2, 3}
            << 0;
        QTest::newRow("announced again once taken")
            << QStringList{"a1", "d2.0", "d3.1", "d4.2", "a5", "d6.0"}
            << QList<int>{0, 1, 2, 3, 3, 4} << 1;
    }

    void receptionProgressByNewData() {
        QFETCH(QStringList, events);
        QFETCH(QList<int>, progress);
        QFETCH(int, taken);
        ManualTimers timers;
        TPManager engine(20);
        QSignalSpy progressed(&engine, &TPManager::receptionProgressed);
        QSignalSpy payloads(&engine, &TPManager::payload);
        const QByteArray payload(30, 'p');
        const QList<QByteArray> chunks{payload.left(14), payload.mid(14, 14), payload.mid(28)};
        for (qsizetype i = 0; i < events.size(); ++i) {
            const QString& event = events.at(i);
            const auto id = quint8(event.mid(1).section(QLatin1Char('.'), 0, 0).toInt());
            if (event == QStringLiteral("abandon")) {
                QVERIFY(timers.fire(sc_reception));
            } else if (event.startsWith(QLatin1Char('a'))) {
                engine.receiveTPData(AckMes::build(id, payload).toByteArray());
            } else if (event.startsWith(QLatin1Char('b'))) {
                engine.receiveTPData(AckMes::build(id, "another payload").toByteArray());
            } else {
                const int chunk = event.section(QLatin1Char('.'), 1).toInt();
                engine.receiveTPData(DataN::build(id, chunks.at(chunk)).toByteArray());
            }
            QVERIFY2(progressed.size() == progress.at(i),
                     qPrintable(QStringLiteral("after %1: %2").arg(event).arg(progressed.size())));
        }
        QCOMPARE(int(payloads.size()), taken);
    }

    // Ids run 1 ... 0x7C, 0x7F ... 0xFF, 0x00 ... and never take 0x7D or 0x7E.
    void idSequence() {
        TPManager engine(31, nullptr, 10000);
        QSignalSpy frames(&engine, &TPManager::sendTPData);
        for (int i = 0; i < 140; ++i) {
            engine.sendPayload(QByteArray());
            driveUpload(engine, frames, 0);
        }
        QList<quint8> ids;
        for (const auto& args : frames) {
            const QByteArray frame = args.at(0).toByteArray();
            if (frameType(frame) == FT_ACK_MES || frameType(frame) == FT_DATA_N) {
                ids.append(frameId(frame));
            }
        }
        QCOMPARE(ids.first(), quint8(1));
        for (int i = 1; i < ids.size(); ++i) {
            const quint8 expected = ids[i - 1] == 0x7C ? 0x7F : quint8(ids[i - 1] + 1);
            QCOMPARE(ids[i], expected);
        }
        QVERIFY(ids.contains(0x7F) && ids.contains(0x00) && !ids.contains(0x7D));
    }

    // A device that streams a message during an upload does not restart the upload.
    void receptionDuringUpload() {
        TPManager engine(31, nullptr, 10000);
        QSignalSpy frames(&engine, &TPManager::sendTPData);
        QSignalSpy finished(&engine, &TPManager::transferSessionFinished);
        QSignalSpy payloads(&engine, &TPManager::payload);
        const QByteArray program(60, 'P');
        engine.sendPayload(program);
        engine.receiveTPData(Ack::build(frameId(lastFrame(frames))).toByteArray());
        const quint8 chunk = frameId(lastFrame(frames));
        engine.receiveTPData(AckMes::build(0x90, "state").toByteArray());
        engine.receiveTPData(DataN::build(0x91, "state").toByteArray());
        QCOMPARE(payloads.size(), 1);
        engine.receiveTPData(Ack::build(chunk).toByteArray());
        driveUpload(engine, frames, 60 - 25);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(countOfType(frames, FT_ACK_MES), 1);
    }

    // Waiting payloads leave one at a time, oldest first, at the resend timer.
    void waitingPayloadsInOrder() {
        ManualTimers timers;
        TPManager engine(31);
        QSignalSpy frames(&engine, &TPManager::sendTPData);
        QSignalSpy finished(&engine, &TPManager::transferSessionFinished);
        engine.sendPayload("a");
        engine.sendPayload("b");
        engine.sendPayload("c");
        for (int i = 0; i < 3; ++i) {
            if (i > 0) {
                QCOMPARE(countOfType(frames, FT_ACK_MES), i); // waits for the timer
                QVERIFY(timers.fire(sc_resend));
            }
            QCOMPARE(countOfType(frames, FT_ACK_MES), i + 1);
            driveUpload(engine, frames, 1);
        }
        QCOMPARE(finished.size(), 3);
        QCOMPARE(finished.at(0).at(0).toByteArray(), QByteArray("a"));
        QCOMPARE(finished.at(2).at(0).toByteArray(), QByteArray("c"));
    }

    // A payload handed in after a transfer has finished, while older ones still wait for
    // the resend timer, leaves after them: commands reach the device in the order given.
    void payloadHandedInWhileIdleWaitsItsTurn() {
        ManualTimers timers;
        TPManager engine(31);
        QSignalSpy frames(&engine, &TPManager::sendTPData);
        QSignalSpy finished(&engine, &TPManager::transferSessionFinished);
        engine.sendPayload(QByteArray(60, 'U')); // an upload
        engine.sendPayload("pause");
        driveUpload(engine, frames, 60);
        QCOMPARE(finished.size(), 1);
        QVERIFY(!engine.busy());
        engine.sendPayload("resume");
        QCOMPARE(countOfType(frames, FT_ACK_MES), 1); // nothing overtakes "pause"
        for (int i = 2; i <= 3; ++i) {
            QVERIFY(timers.fire(sc_resend));
            QCOMPARE(countOfType(frames, FT_ACK_MES), i);
            driveUpload(engine, frames, 6);
        }
        QCOMPARE(finished.size(), 3);
        QCOMPARE(finished.at(1).at(0).toByteArray(), QByteArray("pause"));
        QCOMPARE(finished.at(2).at(0).toByteArray(), QByteArray("resume"));
    }

    // A chunk must hold at least one stuffed byte (two bytes on the wire) after the six
    // bytes of frame overhead; a smaller size is refused, never looped on.
    void chunkSizeTooSmall_data() {
        QTest::addColumn<int>("chunkSize");
        QTest::addColumn<bool>("usable");
        QTest::newRow("0") << 0 << false;
        QTest::newRow("7") << 7 << false;
        QTest::newRow("8") << 8 << true;
    }

    void chunkSizeTooSmall() {
        QFETCH(int, chunkSize);
        QFETCH(bool, usable);
        LogCapture log;
        TPManager engine(TPManager::ChunkSize(chunkSize), nullptr, 10000);
        QSignalSpy frames(&engine, &TPManager::sendTPData);
        const QByteArray payload("\x7e\x7d\x7e", 3);
        QCOMPARE(engine.sendPayload(payload), usable);
        if (!usable) {
            QVERIFY(log.contains(QtCriticalMsg, "CTP chunk size"));
            QCOMPARE(frames.size(), 0);
            return;
        }
        QCOMPARE(driveUpload(engine, frames, 3), (QList<int>{1, 1, 1}));
    }

    // Both directions at once over a faulty link to an independently written device
    // peer: every payload arrives exactly once, in order and intact. Timers run on the
    // clock here, since the outcome must hold whatever order they expire in.
    void randomisedLoopback_data() {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<double>("loss");
        QTest::addColumn<double>("duplicate");
        QTest::addColumn<double>("corrupt");
        QTest::addColumn<int>("delay");
        QTest::addColumn<double>("reorder");
        QTest::newRow("clean") << 1U << 0.0 << 0.0 << 0.0 << 0 << 0.0;
        QTest::newRow("loss") << 2U << 0.03 << 0.0 << 0.0 << 0 << 0.0;
        QTest::newRow("duplication") << 3U << 0.0 << 0.1 << 0.0 << 0 << 0.0;
        QTest::newRow("corruption") << 4U << 0.0 << 0.0 << 0.03 << 0 << 0.0;
        QTest::newRow("delay and reorder") << 5U << 0.0 << 0.0 << 0.0 << 6 << 0.05;
        QTest::newRow("everything") << 6U << 0.02 << 0.02 << 0.02 << 4 << 0.02;
    }

    void randomisedLoopback() {
        QFETCH(quint32, seed);
        QFETCH(double, loss);
        QFETCH(double, duplicate);
        QFETCH(double, corrupt);
        QFETCH(int, delay);
        QFETCH(double, reorder);
        const int timeout = 40;
        TPManager engine(31, nullptr, timeout);
        SimCtpPeer peer(31, timeout);
        SimWire toPeer(seed);
        SimWire toEngine(seed + 1000);
        const SimFaults faults{loss, duplicate, corrupt, reorder, delay};
        toPeer.setFaults(faults);
        toEngine.setFaults(faults);
        connect(&engine, &TPManager::sendTPData, &toPeer, &SimWire::send);
        connect(&toPeer, &SimWire::delivered, &peer, &SimCtpPeer::receiveBytes);
        connect(&peer, &SimCtpPeer::frameOut, &toEngine, &SimWire::send);
        connect(&toEngine, &SimWire::delivered, &engine, &TPManager::receiveTPData);

        QRandomGenerator random(seed);
        const int count = 25;
        QList<QByteArray> upward;
        QList<QByteArray> downward;
        for (int i = 0; i < count; ++i) {
            upward.append(randomPayload(random, 300));
            downward.append(randomPayload(random, 120));
        }
        QList<QByteArray> atPeer;
        QList<QByteArray> atEngine;
        int failures = 0;
        int next = 0;
        connect(&peer, &SimCtpPeer::payloadReceived, this,
                [&](const QByteArray& p) { atPeer.append(p); });
        connect(&engine, &TPManager::payload, this,
                [&](const QByteArray& p) { atEngine.append(p); });
        connect(&engine, &TPManager::transferFailed, this, [&] { ++failures; });
        connect(&engine, &TPManager::transferSessionFinished, this, [&] {
            if (++next < count) {
                engine.sendPayload(upward[next]);
            }
        });
        engine.sendPayload(upward[0]);
        for (const QByteArray& p : downward) {
            peer.sendPayload(p);
        }
        QTRY_VERIFY_WITH_TIMEOUT(atPeer.size() >= count && atEngine.size() >= count, 60000);
        QTest::qWait(4 * timeout); // late copies must not deliver anything twice
        QCOMPARE(failures, 0);
        QCOMPARE(atPeer, upward);
        QCOMPARE(atEngine, downward);
        QCOMPARE(peer.counters().bytesBeyondAnnounced, 0);
        QCOMPARE(peer.counters().unannouncedData, 0);
        QCOMPARE(peer.counters().crc32Errors, 0);
    }
};

QTEST_GUILESS_MAIN(TestCtpManager)
#include "tst_ctpmanager.moc"
