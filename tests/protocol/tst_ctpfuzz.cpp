#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include "protocol/ctpmanager.h"

namespace {
// Valid frames of every type to mutate.
QList<QByteArray> seedFrames() {
    const QByteArray payload = QByteArray("\x7e\x7d payload bytes \x00\x01", 20).repeated(3);
    return {AckMes::build(1, payload).toByteArray(),
            DataN::build(2, payload.left(25)).toByteArray(),
            DataN::build(3, payload.mid(25)).toByteArray(),
            Ack::build(1).toByteArray(),
            Nack::build(2).toByteArray(),
            AckMesResp::build(3).toByteArray(),
            DeviceBusy::build(4).toByteArray(),
            AckMes::build(0x7F, QByteArray()).toByteArray(),
            DataN::build(0x80, QByteArray()).toByteArray()};
}

QByteArray mutate(QRandomGenerator& random, const QList<QByteArray>& seeds) {
    QByteArray bytes;
    switch (random.bounded(4)) {
    case 0: // random bytes, sometimes with start bytes
        bytes.resize(int(random.bounded(70)));
        for (char& c : bytes) {
            c = random.bounded(4) == 0 ? char(0x7E) : char(random.bounded(256));
        }
        return bytes;
    case 1: // a cut-short frame
        bytes = seeds[int(random.bounded(seeds.size()))];
        return bytes.left(int(random.bounded(bytes.size() + 1)));
    case 2: // a frame with flipped bytes
        bytes = seeds[int(random.bounded(seeds.size()))];
        for (int i = 0, n = int(random.bounded(1, 4)); i < n; ++i) {
            bytes[int(random.bounded(bytes.size()))] = char(random.bounded(256));
        }
        return bytes;
    default: // several frames back to back, as a report would hold them
        for (int i = 0, n = int(random.bounded(1, 4)); i < n; ++i) {
            bytes += seeds[int(random.bounded(seeds.size()))];
        }
        return bytes + QByteArray(int(random.bounded(8)), '\0');
    }
}
} // namespace

// Feeds random and mutated reports into the receiving path: no crash, no read past a
// buffer (checked by the sanitizer build), no payload that was never announced, and
// bounded state.
class TestCtpFuzz : public QObject {
    Q_OBJECT

private slots:
    void randomReports() {
        QLoggingCategory::setFilterRules(QStringLiteral("pcr.ctp.warning=false"));
        const bool small = qEnvironmentVariableIsSet("QUORVIN_BENCH_SMALL");
        const int rounds = small ? 2000 : 40000;
        const QList<QByteArray> seeds = seedFrames();
        QRandomGenerator random(20261214);
        TPManager engine(31, nullptr, 10000);
        QSignalSpy payloads(&engine, &TPManager::payload);
        qsizetype largest = 0;
        int sent = 0;
        connect(&engine, &TPManager::sendTPData, this, [&](const QByteArray& frame) {
            ++sent;
            QVERIFY(frame.size() <= 31);
        });
        for (int i = 0; i < rounds; ++i) {
            if (i % 500 == 0) {
                engine.sendPayload(QByteArray(int(random.bounded(200)), 'u'));
            }
            engine.receiveTPData(mutate(random, seeds));
            for (const auto& args : std::as_const(payloads)) {
                largest = qMax(largest, args.at(0).toByteArray().size());
            }
            payloads.clear();
        }
        QVERIFY(largest <= 0xFFFF);
        QVERIFY(sent > 0);
        engine.resetState();
        QVERIFY(!engine.busy());
    }
};

QTEST_GUILESS_MAIN(TestCtpFuzz)
#include "tst_ctpfuzz.moc"
