/*
 * Pins the three generated protocol schemas against their wire form. It checks the descriptor file
 * each generation's PCRState comes from, the exact bytes of typical messages, how parsePlain
 * treats unknown, malformed and non-UTF-8 input, and the range of each enum's valid values.
 * Messages named in test rows are built through the generated descriptor pool, so a row can pick
 * any linked message type by its full name. The expected encodings follow proto3 rules, where a
 * field at its default value is not written at all.
 */
#include <cmath>
#include <memory>

#include <QTest>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>

#include "protocol/pcrprotocolv1.h"
#include "protocol/pcrprotocolv3.8.h"
#include "protocol/pcrprotocolv4.0.h"
#include "protocol/protoio.h"

namespace {
// Serializes without framing; this is the form that parsePlain reads and that the encodings rows
// compare against.
QByteArray bytesOf(const google::protobuf::MessageLite& message) {
    const std::string bytes = message.SerializeAsString();
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Looks the full name up in the generated pool and returns a fresh mutable instance. It returns
// null when no linked schema defines the name, and the callers' QVERIFY turns that into a failure.
std::unique_ptr<google::protobuf::Message> newMessage(const QByteArray& fullName) {
    const auto* descriptor =
        google::protobuf::DescriptorPool::generated_pool()->FindMessageTypeByName(
            fullName.toStdString());
    if (!descriptor)
        return nullptr;
    return std::unique_ptr<google::protobuf::Message>(
        google::protobuf::MessageFactory::generated_factory()->GetPrototype(descriptor)->New());
}

// Builds an Action of any generation from a type and a status. Both are enums, so a zero value
// leaves its field out of the bytes.
template <typename Action, typename Type, typename Status>
QByteArray action(Type type, Status status) {
    Action message;
    message.set_type(type);
    message.set_status(status);
    return bytesOf(message);
}

// Builds a generation's SoftwareSettings with a fixed ten-byte name, which the name prefix in
// encodings_data expects.
template <typename Settings>
QByteArray softwareSettings(int major, int minor) {
    Settings message;
    message.set_softwarename("Quorvin_V3");
    message.set_softwaremajorversion(major);
    message.set_softwareminorversion(minor);
    return bytesOf(message);
}
} // namespace

class TstSchemas : public QObject {
    Q_OBJECT
private slots:
    void schemaFiles_data();
    void schemaFiles();
    void encodings_data();
    void encodings();
    void parsing_data();
    void parsing();
    void nanRoundTrip();
    void utf8Names();
    void validityLimits();
};

void TstSchemas::schemaFiles_data() {
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("package");
    QTest::addColumn<int>("messages");
    QTest::addColumn<int>("enums");
    QTest::addColumn<int>("descriptorSize");
    // The descriptor size is the byte length of the whole schema as a FileDescriptorProto, so any
    // change to a message, field or enum in the file changes it.
    QTest::newRow("gen 1") << QByteArray("ProtocolV1.PCRState") << "Pcr.proto"
                           << "ProtocolV1" << 8 << 5 << 1790;
    QTest::newRow("gen 3") << QByteArray("ProtocolV3.PCRState") << "Quorvin_v3.8_03.02.2018.proto"
                           << "ProtocolV3" << 9 << 7 << 2347;
    QTest::newRow("gen 4") << QByteArray("ProtocolV4.PCRState") << "Quorvin_v4.0_2022.09.01.proto"
                           << "ProtocolV4" << 10 << 7 << 2552;
}

void TstSchemas::schemaFiles() {
    QFETCH(QByteArray, message);
    QFETCH(QString, fileName);
    QFETCH(QString, package);
    QFETCH(int, messages);
    QFETCH(int, enums);
    QFETCH(int, descriptorSize);
    const auto prototype = newMessage(message);
    QVERIFY(prototype);
    const google::protobuf::FileDescriptor* file = prototype->GetDescriptor()->file();
    QCOMPARE(QString::fromStdString(file->name()), fileName);
    QCOMPARE(QString::fromStdString(file->package()), package);
    QCOMPARE(file->syntax(), google::protobuf::FileDescriptor::SYNTAX_PROTO3);
    QCOMPARE(file->message_type_count(), messages);
    QCOMPARE(file->enum_type_count(), enums);
    // No imports: each generation's schema file stands alone.
    QCOMPARE(file->dependency_count(), 0);
    google::protobuf::FileDescriptorProto proto;
    file->CopyTo(&proto);
    QCOMPARE(static_cast<int>(proto.ByteSizeLong()), descriptorSize);
}

void TstSchemas::encodings_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("hex");
    using namespace ProtocolV4;
    // In the hex, a tag byte is the field number times 8 plus the wire type. For example, 08 is
    // field 1 as varint and 10 is field 2 as varint, each followed by its value.
    QTest::newRow("v4 get program")
        << action<Action>(GET_CURRENT_PROGRAM, RUNNING) << QByteArray("08011001");
    QTest::newRow("v4 get ctp version")
        << action<Action>(GET_CTP_VER, RUNNING) << QByteArray("08071001");
    QTest::newRow("v4 start states")
        << action<Action>(START_SEND_CURRENT_STATE, RUNNING) << QByteArray("08051001");
    // Only 10 02 remains because SET_STATE encodes as 0 and is left out. For pause, both values
    // are 0, so nothing is written.
    QTest::newRow("v4 stop") << action<Action>(SET_STATE, STOPPED) << QByteArray("1002");
    QTest::newRow("v4 pause") << action<Action>(SET_STATE, PAUSED) << QByteArray();
    QTest::newRow("v3 get settings")
        << action<ProtocolV3::Action>(ProtocolV3::GET_MACHINE_SETTINGS, ProtocolV3::RUNNING)
        << QByteArray("08031001");
    QTest::newRow("v3 start up") << action<ProtocolV3::Action>(ProtocolV3::SET_STATE,
                                                               ProtocolV3::START_UP)
                                 << QByteArray("1003");
    QTest::newRow("v3 reset") << action<ProtocolV3::Action>(ProtocolV3::SET_STATE,
                                                            ProtocolV3::RESET)
                              << QByteArray("1004");
    QTest::newRow("v1 get settings")
        << action<ProtocolV1::Action>(ProtocolV1::GET_MACHINE_SETTINGS, ProtocolV1::RUNNING)
        << QByteArray("08031001");
    QTest::newRow("v1 get program")
        << action<ProtocolV1::Action>(ProtocolV1::GET_CURRENT_PROGRAM, ProtocolV1::RUNNING)
        << QByteArray("08011001");
    QTest::newRow("v1 pause") << action<ProtocolV1::Action>(ProtocolV1::SET_STATE,
                                                            ProtocolV1::PAUSED)
                              << QByteArray();

    // 0a is field 1, length-delimited, and the next 0a is the length 10 of Quorvin_V3. Then 10 and
    // 18 carry the major and minor versions as fields 2 and 3.
    const QByteArray name = QByteArray("0a0a") + QByteArray("Quorvin_V3").toHex();
    QTest::newRow("v3 software usb")
        << softwareSettings<ProtocolV3::SoftwareSettings>(3, 2) << name + "10031802";
    QTest::newRow("v3 software ble")
        << softwareSettings<ProtocolV3::SoftwareSettings>(3, 3) << name + "10031803";
    QTest::newRow("v4 software usb")
        << softwareSettings<SoftwareSettings>(3, 2) << name + "10031802";
    QTest::newRow("v1 software") << softwareSettings<ProtocolV1::SoftwareSettings>(1, 2)
                                 << name + "10011802";

    MachineSettings abilities;
    abilities.set_pcr(1);
    abilities.set_hb(1);
    abilities.set_lr(1);
    abilities.set_flex(1);
    abilities.set_autostart(1);
    // Five varint fields, 6 through 10, each set to 1.
    QTest::newRow("v4 abilities") << bytesOf(abilities) << QByteArray("30013801400148015001");

    PCRState state;
    state.set_cycle(4294967295u);
    // 18 is field 3 as varint; 4294967295 needs five varint bytes, ff ff ff ff 0f.
    QTest::newRow("v4 cycle max") << bytesOf(state) << QByteArray("18ffffffff0f");
    // A default message encodes to no bytes at all.
    QTest::newRow("v4 empty program") << bytesOf(PCRProtocol()) << QByteArray();
    QTest::newRow("v4 no error no status") << bytesOf(PCRState()) << QByteArray();

    ProtocolV3::PCRProtocol flex;
    flex.set_isflex(1);
    flex.set_finalcooling(ProtocolV3::DISABLE_COOLING_STATE);
    ProtocolV3::PCRStep* step = flex.add_steps();
    step->set_type(ProtocolV3::CYCLE);
    step->set_target(2.0f);
    step->set_time(30);
    step->set_protocoltype(ProtocolV3::PCR_PROTOCOL_TYPE);
    // The step is 32 0b, field 6 of 11 bytes. Inside it, 15 marks a fixed32 float with 2.0f stored
    // little-endian as 00000040, and 18 1e is a time of 30.
    QTest::newRow("v3 flex program")
        << bytesOf(flex) << QByteArray("20012802320b1500000040181e20022801");

    ProtocolV1::PCRProtocol v1;
    v1.set_lidtemp(105.0f);
    v1.add_steps()->set_type(ProtocolV1::HOLD);
    // 105.0f as fixed32 field 2 is 0000d242. The step, which holds only its type, follows as field
    // 3 of two bytes.
    QTest::newRow("v1 program steps field 3") << bytesOf(v1) << QByteArray("150000d2421a022001");
}

void TstSchemas::encodings() {
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, hex);
    QCOMPARE(bytes.toHex(), hex);
}

void TstSchemas::parsing_data() {
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("reserialised");
    // Empty input is a valid empty message.
    QTest::newRow("zero bytes") << QByteArray("ProtocolV4.MachineSettings") << QByteArray() << true
                                << QByteArray();
    QTest::newRow("unknown field dropped") << QByteArray("ProtocolV4.MachineSettings")
                                           << QByteArray("30016005") << true << QByteArray("3001");
    // 320141 puts field 6 with the length-delimited wire type where the schema expects a varint.
    // The parser treats it as unknown and drops it instead of failing.
    QTest::newRow("wrong wire type dropped")
        << QByteArray("ProtocolV4.MachineSettings") << QByteArray("320141") << true << QByteArray();
    // Generation 1's PCRState has no field 1 known to the parser, so 0801 is skipped and only 1005
    // survives.
    QTest::newRow("v1 state field 1 skipped")
        << QByteArray("ProtocolV1.PCRState") << QByteArray("08011005") << true
        << QByteArray("1005");
    QTest::newRow("v1 ramp fields 2 and 5 skipped")
        << QByteArray("ProtocolV1.ShortLinearRampProtocol") << QByteArray("150000204128073006")
        << true << QByteArray("3006");
    // Enum values outside the declared ones are kept, because proto3 enums are open.
    QTest::newRow("status 9 kept")
        << QByteArray("ProtocolV4.PCRState") << QByteArray("5009") << true << QByteArray("5009");
    QTest::newRow("v1 status 6 kept")
        << QByteArray("ProtocolV1.PCRState") << QByteArray("5006") << true << QByteArray("5006");
    // Field 1 as a one-byte string holding ff is not UTF-8. A proto3 string field rejects it, and
    // the whole parse fails.
    QTest::newRow("bad utf-8 in string") << QByteArray("ProtocolV3.MachineSettings")
                                         << QByteArray("08020a01ff") << false << QByteArray();
    QTest::newRow("bad utf-8 in base name") << QByteArray("ProtocolV4.MachineSettings")
                                            << QByteArray("5a01ff") << false << QByteArray();
    // Field 5 takes ff without complaint, so it is a bytes field with no UTF-8 check.
    QTest::newRow("any bytes in serial") << QByteArray("ProtocolV3.MachineSettings")
                                         << QByteArray("2a01ff") << true << QByteArray("2a01ff");
    QTest::newRow("any bytes in id") << QByteArray("ProtocolV4.PCRProtocol")
                                     << QByteArray("1a02fffe") << true << QByteArray("1a02fffe");
    // Field 1 declares 5 bytes, but only 2 (4142) follow.
    QTest::newRow("truncated") << QByteArray("ProtocolV3.MachineSettings")
                               << QByteArray("10070a054142") << false << QByteArray();
    // A zero tag is never valid, so the parse fails when it reaches one mid-buffer, even after
    // reading field 2.
    QTest::newRow("zero tag mid-buffer")
        << QByteArray("ProtocolV4.PCRState") << QByteArray("1005001801") << false << QByteArray();
    // Eleven ff bytes make a varint longer than the ten bytes a varint may take.
    QTest::newRow("garbage") << QByteArray("ProtocolV4.PCRProtocol")
                             << QByteArray("ffffffffffffffffffffff") << false << QByteArray();
}

void TstSchemas::parsing() {
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, input);
    QFETCH(bool, ok);
    QFETCH(QByteArray, reserialised);
    const auto parsed = newMessage(message);
    QVERIFY(parsed);
    const QByteArray bytes = QByteArray::fromHex(input);
    QCOMPARE(ProtoIO::parsePlain(*parsed, bytes), ok);
    // A failed parse keeps nothing of what was read before the fault.
    QCOMPARE(bytesOf(*parsed).toHex(), reserialised);
}

void TstSchemas::nanRoundTrip() {
    ProtocolV4::PCRState state;
    // NaN must come back as NaN; isnan is used because NaN never compares equal to itself.
    state.set_blocktemp(std::nanf(""));
    state.set_lidtemp(-0.0f);
    ProtocolV4::PCRState parsed;
    QVERIFY(ProtoIO::parsePlain(parsed, bytesOf(state)));
    QVERIFY(std::isnan(parsed.blocktemp()));
    QCOMPARE(parsed.lidtemp(), 0.0f);
}

void TstSchemas::utf8Names() {
    // The name mixes two-, three- and four-byte UTF-8 sequences, and both the delimited and the
    // plain path must return it byte for byte.
    const std::string name = QStringLiteral("Mix \u00E9\u6F22 \U0001F600").toStdString();
    ProtocolV3::PCRProtocol program;
    program.set_protocolname(name);
    ProtocolV3::PCRProtocol parsed;
    QVERIFY(ProtoIO::parseDelimited(parsed, ProtoIO::serializeDelimited(program)));
    QCOMPARE(parsed.protocolname(), name);

    ProtocolV1::MachineSettings settings;
    settings.set_machinename(name);
    ProtocolV1::MachineSettings parsedSettings;
    QVERIFY(ProtoIO::parsePlain(parsedSettings, bytesOf(settings)));
    QCOMPARE(parsedSettings.machinename(), name);
}

void TstSchemas::validityLimits() {
    // Each generation's largest valid MessageType is checked together with the next value above it
    // and with -1: 6 for generation 1, 9 for generation 3 and 10 for generation 4.
    QVERIFY(ProtocolV1::MessageType_IsValid(6));
    QVERIFY(!ProtocolV1::MessageType_IsValid(7));
    QVERIFY(!ProtocolV1::MessageType_IsValid(-1));
    QVERIFY(ProtocolV3::MessageType_IsValid(9));
    QVERIFY(!ProtocolV3::MessageType_IsValid(10));
    QVERIFY(!ProtocolV3::MessageType_IsValid(-1));
    QVERIFY(ProtocolV4::MessageType_IsValid(10));
    QVERIFY(!ProtocolV4::MessageType_IsValid(11));
    QVERIFY(!ProtocolV4::MessageType_IsValid(-1));
    QVERIFY(ProtocolV4::ActionType_IsValid(7));
    QVERIFY(!ProtocolV4::ActionType_IsValid(8));
    // Error value 8 exists in generation 4 but not in generation 3.
    QVERIFY(ProtocolV4::Error_IsValid(8));
    QVERIFY(!ProtocolV4::Error_IsValid(9));
    QVERIFY(!ProtocolV3::Error_IsValid(8));
}

QTEST_GUILESS_MAIN(TstSchemas)
#include "tst_schemas.moc"
