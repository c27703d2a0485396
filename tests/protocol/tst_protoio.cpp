/*
 * Checks ProtoIO's framing of protobuf messages. The tests expect serializeDelimited to write a
 * varint length, then the message, then zero bytes, so that the frame is four bytes longer than
 * the message. parseDelimited and parsePlain read that frame back. Table-driven slots pair hex
 * input with the expected result and the reserialised message. Further slots check that a parse
 * replaces a held message, that a failed parse leaves it empty, and how parsePlain treats a null
 * buffer.
 */
#include <QTest>

#include "protocol/pcrprotocolv3.8.h"
#include "protocol/pcrprotocolv4.0.h"
#include "protocol/protoio.h"

class TstProtoIO : public QObject {
    Q_OBJECT
private slots:
    void serializeLayout_data();
    void serializeLayout();
    void parseDelimited_data();
    void parseDelimited();
    void parseClearsHeldMessage();
    void failedParseKeepsNothing();
    void plainParseOfNullBuffer();
};

void TstProtoIO::serializeLayout_data() {
    QTest::addColumn<int>("nameLength");
    QTest::addColumn<int>("messageSize");
    QTest::addColumn<QByteArray>("prefix");
    // A machine name of L bytes makes a message of 1 + varint(L) + L bytes.
    QTest::newRow("empty") << 0 << 0 << QByteArray("00");
    QTest::newRow("40 bytes") << 38 << 40 << QByteArray("28");
    QTest::newRow("127 bytes") << 125 << 127 << QByteArray("7f");
    // 128 no longer fits in one varint byte: it encodes as 0x80 0x01, so only two zero bytes
    // follow the message.
    QTest::newRow("128 bytes") << 126 << 128 << QByteArray("8001");
}

void TstProtoIO::serializeLayout() {
    QFETCH(int, nameLength);
    QFETCH(int, messageSize);
    QFETCH(QByteArray, prefix);
    ProtocolV4::MachineSettings settings;
    if (nameLength > 0)
        settings.set_machinename(std::string(static_cast<size_t>(nameLength), 'n'));
    QCOMPARE(static_cast<int>(settings.ByteSizeLong()), messageSize);
    const QByteArray payload = ProtoIO::serializeDelimited(settings);
    QCOMPARE(payload.size(), messageSize + 4);
    QCOMPARE(payload.left(prefix.size() / 2).toHex(), prefix);
    // Zero padding fills whatever the prefix leaves of the four extra bytes, for example three
    // bytes after a one-byte prefix.
    const qsizetype tail = 4 - prefix.size() / 2;
    QCOMPARE(payload.right(tail), QByteArray(tail, '\0'));

    ProtocolV4::MachineSettings parsed;
    QVERIFY(ProtoIO::parseDelimited(parsed, payload));
    QCOMPARE(parsed.machinename(), settings.machinename());
}

void TstProtoIO::parseDelimited_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("reserialised");
    // Each row gives the frame in hex. The reserialised column is empty wherever the parse must
    // fail, which shows that a failed parse leaves no field set. For example, in "trailing
    // garbage" the length 2 takes 3001 and the parser ignores 99887766.
    QTest::newRow("zero tail") << QByteArray("0410053001000000") << true << QByteArray("10053001");
    QTest::newRow("trailing garbage") << QByteArray("02300199887766") << true << QByteArray("3001");
    QTest::newRow("empty message") << QByteArray("00") << true << QByteArray();
    QTest::newRow("unknown field dropped")
        << QByteArray("0430016005") << true << QByteArray("3001");
    QTest::newRow("empty body") << QByteArray() << false << QByteArray();
    QTest::newRow("length past the end") << QByteArray("0a3001") << false << QByteArray();
    // ffffffff0f is a five-byte varint of 4294967295, far past the bytes that are present.
    QTest::newRow("huge length") << QByteArray("ffffffff0f3001") << false << QByteArray();
    QTest::newRow("truncated varint") << QByteArray("80") << false << QByteArray();
    QTest::newRow("bad utf-8") << QByteArray("05300108010aff") << false << QByteArray();
    QTest::newRow("malformed field") << QByteArray("0330010a") << false << QByteArray();
}

void TstProtoIO::parseDelimited() {
    QFETCH(QByteArray, input);
    QFETCH(bool, ok);
    QFETCH(QByteArray, reserialised);
    ProtocolV4::MachineSettings settings;
    QCOMPARE(ProtoIO::parseDelimited(settings, QByteArray::fromHex(input)), ok);
    const std::string bytes = settings.SerializeAsString();
    QCOMPARE(QByteArray::fromStdString(bytes).toHex(), reserialised);
}

void TstProtoIO::parseClearsHeldMessage() {
    ProtocolV3::PCRState state;
    state.set_cycle(7);
    state.set_step(3);
    // 021005 is a length of 2, then field 2 as varint 5. cycle falling to 0 shows that the parse
    // replaces the held message rather than merging into it.
    QVERIFY(ProtoIO::parseDelimited(state, QByteArray::fromHex("021005")));
    QCOMPARE(state.step(), 5u);
    QCOMPARE(state.cycle(), 0u);
}

void TstProtoIO::failedParseKeepsNothing() {
    ProtocolV3::PCRProtocol program;
    program.set_protocolname("Held");
    program.add_steps()->set_time(30);
    // Steps, then a name that is not UTF-8: the parse fails after reading a step.
    const QByteArray bytes = QByteArray::fromHex("0b3202180a0a05414243ffff");
    // The held name, the held step and the step read from the bytes must all be gone.
    QVERIFY(!ProtoIO::parseDelimited(program, bytes));
    QCOMPARE(program.steps_size(), 0);
    QVERIFY(program.protocolname().empty());
}

void TstProtoIO::plainParseOfNullBuffer() {
    ProtocolV3::PCRState state;
    // A null buffer of length zero parses as an empty message, but a null buffer with a positive
    // length and any buffer with a negative length are refused.
    QVERIFY(ProtoIO::parsePlain(state, nullptr, 0));
    QVERIFY(!ProtoIO::parsePlain(state, nullptr, 5));
    QVERIFY(!ProtoIO::parsePlain(state, "x", -1));
}

QTEST_GUILESS_MAIN(TstProtoIO)
#include "tst_protoio.moc"
