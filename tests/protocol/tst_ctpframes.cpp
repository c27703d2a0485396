/*
 * Tests the CTP frame builders and parsers and the byte-stuffing helpers by pinning exact bytes.
 * Several tests build a frame, parse it back and check its CRC. Stuffing turns 7E into 7D 5E and
 * 7D into 7D 5D; the tests check frame sizes with and without these escapes, and truncated or
 * corrupted input.
 */
#include <QRandomGenerator>
#include <QTest>

#include "protocol/ctpframes.h"
#include "protocol/ctputils.h"

namespace {
QByteArray hex(const char* text) {
    return QByteArray::fromHex(text);
}

// CRC-32 of a whole buffer with seed 0. The length is narrowed to 16 bits, which suits the short
// buffers used here.
quint32 crc32Of(const QByteArray& bytes) {
    return CtpUtils::calcCrc32(0, reinterpret_cast<const unsigned char*>(bytes.constData()),
                               static_cast<quint16>(bytes.size()));
}
} // namespace

class TestCtpFrames : public QObject {
    Q_OBJECT

private slots:
    void checkValues() {
        const QByteArray digits("123456789");
        QCOMPARE(CtpUtils::calcCrc8(reinterpret_cast<const unsigned char*>(digits.constData()), 9),
                 quint8(0xF4));
        QCOMPARE(crc32Of(digits), quint32(0xCBF43926));
        // Chained calls give the CRC of the whole.
        const quint32 first = crc32Of(digits.left(4));
        QCOMPARE(CtpUtils::calcCrc32(
                     first, reinterpret_cast<const unsigned char*>(digits.constData()) + 4, 5),
                 quint32(0xCBF43926));
    }

    void controlFrames_data() {
        QTest::addColumn<QByteArray>("built");
        QTest::addColumn<QByteArray>("expected");
        // Ack 1 is expected as the 7E start, sequence 01, type 71 and two trailing bytes.
        QTest::newRow("ack 1") << Ack::build(1).toByteArray() << hex("7e01710e00");
        QTest::newRow("nack 1") << Nack::build(1).toByteArray() << hex("7e01720700");
        QTest::newRow("resp 3") << AckMesResp::build(3).toByteArray() << hex("7e03743f00");
        // These rows expect the trailing check byte in escaped form, 7D 5E or 7D 5D.
        QTest::newRow("resp 6 escaped 7e")
            << AckMesResp::build(6).toByteArray() << hex("7e06747d5e");
        QTest::newRow("ack a6 escaped 7d") << Ack::build(0xA6).toByteArray() << hex("7ea6717d5d");
        QTest::newRow("ackmes abc") << AckMes::build(1, "abc").toByteArray()
                                    << hex("7e01700300c2412435"
                                           "0700");
        QTest::newRow("data abc") << DataN::build(2, "abc").toByteArray()
                                  << hex("7e027303616263"
                                         "1e00");
    }

    void controlFrames() {
        QFETCH(QByteArray, built);
        QFETCH(QByteArray, expected);
        // Spaced hex makes a failing comparison print readable bytes.
        QCOMPARE(built.toHex(' '), expected.toHex(' '));
    }

    void parsedFramesPassTheirCheck() {
        // Bytes after a complete frame are ignored: `size()` reports the 11 frame bytes, not the
        // 14 given.
        const auto ackMes = AckMes::fromByteArray(hex("7e01700300c24124350700"
                                                      "000000"));
        QVERIFY(ackMes);
        QVERIFY(ackMes->isCrcValid());
        QCOMPARE(ackMes->payloadSize(), quint16(3));
        // The CRC-32 field bytes C2 41 24 35 are read least significant first.
        QCOMPARE(ackMes->payloadCrc32(), quint32(0x352441C2));
        QCOMPARE(ackMes->size(), quint16(11));
        const auto data = DataN::fromByteArray(hex("7e0273036162631e00"
                                                   "0000"));
        QVERIFY(data);
        QVERIFY(data->isCrcValid());
        QCOMPARE(data->data(), QByteArray("abc"));
        const auto resp = AckMesResp::fromByteArray(hex("7e06747d5e"));
        QVERIFY(resp);
        QVERIFY(resp->isCrcValid());
    }

    void stuffedAnnouncementSizes() {
        // A size of 126 bytes is 7E 00, sent stuffed as 7D 5E 00.
        const QByteArray payload(126, 'a');
        const AckMes frame = AckMes::build(1, payload);
        QCOMPARE(frame.stuffedSize, hex("7d5e00"));
        // The unescaped frame is 11 bytes, plus 1 for the escaped size byte, plus one for each
        // escaped CRC-32 byte.
        const int expected = 11 + 1 + CtpUtils::numOfEscapeBytes(frame.stuffedCrc32);
        QCOMPARE(int(frame.size()), expected);
        QCOMPARE(frame.toByteArray().size(), expected);
        const auto parsed = AckMes::fromByteArray(frame.toByteArray());
        QVERIFY(parsed && parsed->isCrcValid());
        QCOMPARE(parsed->payloadSize(), quint16(126));
        // Every size and CRC-32 byte escaped: 17 bytes.
        AckMes worst;
        worst.stuffedSize = hex("7d5e7d5e");
        worst.stuffedCrc32 = hex("7d5e7d5e7d5d7d5d");
        // With both size bytes and all four CRC bytes escaped, the frame is 11 + 2 + 4 = 17 bytes.
        QCOMPARE(worst.size(), quint16(17));
    }

    void dataWithEscapedByte() {
        const DataN frame = DataN::build(5, hex("417e42"));
        // The length counts plain bytes (3), while the frame grows by one escape for 7E, to 3 + 7
        // = 10.
        QCOMPARE(frame.dataLength, quint8(3));
        QCOMPARE(frame.toByteArray().size(), 3 + 7);
        const auto parsed = DataN::fromByteArray(frame.toByteArray());
        QVERIFY(parsed && parsed->isCrcValid());
        QCOMPARE(parsed->data(), hex("417e42"));
    }

    void stuffing_data() {
        QTest::addColumn<QByteArray>("stuffed");
        QTest::addColumn<QByteArray>("plain");
        QTest::newRow("escape 7e") << hex("7d5e41") << hex("7e41");
        QTest::newRow("escape 7d") << hex("7d5d") << hex("7d");
        // A 7D with nothing after it is dropped, not kept.
        QTest::newRow("lone escape at end dropped") << hex("417d") << hex("41");
        QTest::newRow("plain") << hex("000102") << hex("000102");
    }

    void stuffing() {
        QFETCH(QByteArray, stuffed);
        QFETCH(QByteArray, plain);
        QCOMPARE(CtpUtils::unstuffingData(stuffed), plain);
    }

    void stuffingRoundTrip() {
        // Lengths cycle from 0 to 39, so the empty buffer is covered. The stuffed output grows by
        // exactly the escape count and never contains a raw 7E.
        for (int round = 0; round < 200; ++round) {
            QByteArray bytes;
            const int length = round % 40;
            for (int i = 0; i < length; ++i) {
                bytes.append(char(QRandomGenerator::global()->bounded(256)));
            }
            const QByteArray stuffed = CtpUtils::stuffingData(bytes);
            QCOMPARE(stuffed.size(), bytes.size() + CtpUtils::numOfEscapeBytes(bytes));
            QCOMPARE(CtpUtils::unstuffingData(stuffed), bytes);
            QVERIFY(!stuffed.contains(char(0x7E)));
        }
    }

    void unstuffCertainCount() {
        QByteArray bytes = hex("7d5e417d5d42");
        int consumed = -1;
        // Asking for 2 plain bytes consumes 3 stuffed ones (7D 5E gives 7E, then 41), which are
        // removed from the front of the buffer.
        QCOMPARE(CtpUtils::unstuffingCertainCountOfBytes(bytes, 2, &consumed), hex("7e41"));
        QCOMPARE(consumed, 3);
        QCOMPARE(bytes, hex("7d5d42"));
        QCOMPARE(CtpUtils::unstuffingCertainCountOfBytes(bytes, 0, &consumed), QByteArray());
        QCOMPARE(consumed, 0);
        // Asking for more than is there returns what remains (7D 5D gives 7D, then 42) and empties
        // the buffer; a null count pointer is accepted.
        QCOMPARE(CtpUtils::unstuffingCertainCountOfBytes(bytes, 9, nullptr), hex("7d42"));
        QVERIFY(bytes.isEmpty());
    }

    void crc8Field() {
        // The 16-bit result holds the first byte in its low half, so 7E gives 7D then 5E. A byte
        // that needs no escape comes back as 0x0042.
        QCOMPARE(CtpUtils::stuffingData(quint8(0x7E)), quint16(0x5E7D));
        QCOMPARE(CtpUtils::stuffingData(quint8(0x7D)), quint16(0x5D7D));
        QCOMPARE(CtpUtils::stuffingData(quint8(0x42)), quint16(0x0042));
        QCOMPARE(CtpUtils::unstuffingData(quint16(0x5E7D)), quint8(0x7E));
        // When the low byte is not 7D, it is returned as is and the high byte is ignored.
        QCOMPARE(CtpUtils::unstuffingData(quint16(0x9942)), quint8(0x42));
    }

    void writers() {
        QByteArray bytes;
        bytes << static_cast<unsigned char>(1) << static_cast<unsigned short>(0x0302)
              << static_cast<unsigned int>(0x07060504);
        // The integer writers append least significant byte first: 0x0302 gives 02 03.
        QCOMPARE(bytes, hex("01020304050607"));
    }

    void headerRecognition_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("isHeader");
        QTest::newRow("ack") << hex("7e0171") << true;
        QTest::newRow("busy") << hex("7e0175") << true;
        QTest::newRow("no start") << hex("000171") << false;
        // Type bytes 6F and 76, just outside the accepted 71 and 75, are refused, as are a missing
        // start byte and a header shorter than three bytes.
        QTest::newRow("type 6f") << hex("7e016f") << false;
        QTest::newRow("type 76") << hex("7e0176") << false;
        QTest::newRow("two bytes") << hex("7e01") << false;
    }

    void headerRecognition() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, isHeader);
        QCOMPARE(CtpFrames::isFrameHeader(bytes), isHeader);
    }

    // Every cut-short prefix of a valid frame is refused without reading past its end.
    void truncatedFramesRefused() {
        // A payload of all 7E makes the size 126, whose first byte is escaped, so cuts fall inside
        // an escape pair.
        const QByteArray ackMes = AckMes::build(1, QByteArray(126, '\x7e')).toByteArray();
        for (int n = 0; n < ackMes.size(); ++n) {
            QVERIFY2(!AckMes::fromByteArray(ackMes.left(n)), qPrintable(QString::number(n)));
        }
        const QByteArray data = DataN::build(2, hex("7e7d7e41")).toByteArray();
        for (int n = 0; n < data.size(); ++n) {
            QVERIFY2(!DataN::fromByteArray(data.left(n)), qPrintable(QString::number(n)));
        }
        const QByteArray ack = Ack::build(1).toByteArray();
        for (int n = 0; n < ack.size(); ++n) {
            QVERIFY(!Ack::fromByteArray(ack.left(n)));
        }
        // A data length past the end of the buffer.
        QVERIFY(!DataN::fromByteArray(hex("7e0273ff6162631e00")));
    }

    void corruptedFrameFailsItsCheck() {
        QByteArray bytes = DataN::build(2, "abc").toByteArray();
        // Index 5 is the second data byte, so the frame still parses but its check fails.
        bytes[5] = 'X';
        const auto parsed = DataN::fromByteArray(bytes);
        QVERIFY(parsed);
        QVERIFY(!parsed->isCrcValid());
    }
};

QTEST_GUILESS_MAIN(TestCtpFrames)
#include "tst_ctpframes.moc"
