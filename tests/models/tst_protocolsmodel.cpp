/*
 * Tests the protocol library model: role data, unique naming, loading storage records, lookups by
 * id and row, deletion, favourites, usage updates, copying and editing, mostly by counting
 * countChanged, dataChanged, sortRoleChanged and storedDataChanged. Each test gets a new model
 * with a QAbstractItemModelTester in init, deleted in cleanup. Programs come from one heat-block
 * step list, either built directly as generation-3 programs or loaded as storage records with a
 * given firmware string. The last tests round-trip flex programs through device bytes and read a
 * program from serialized bytes.
 */
#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include "../core/programtestdata.h"
#include "core/programv1.h"
#include "core/programv3.h"
#include "models/protocolsmodel.h"

namespace {
const QByteArray sc_heatBlock =
    R"([{"objectType":"Heat Block","startTemp":37,"time":300,"heatedLid":true}])";

// Replaces the only "37" in the step list, so programs built with different temperatures have
// different steps.
ProgramPtr heatBlock(const QString& name, int temperature = 37) {
    QByteArray steps = sc_heatBlock;
    steps.replace("37", QByteArray::number(temperature));
    return ProgramPtr(new ProgramV3(name, steps, false, Program::PT_HEAT_BLOCK));
}

// A storage record with favourite, used-count and last-used values that the records test checks
// after loading.
QJsonObject record(const QString& firmware, int type, const QString& name = "Rec") {
    return QJsonObject{
        {"name", name},
        {"type", type},
        {"firmware", firmware},
        {"isFavorite", true},
        {"lastUsed", "2022-08-19T14:23:04"},
        {"usedCount", 5},
        {"finalCooling", false},
        {"protocol_array", QJsonDocument::fromJson(sc_heatBlock).array()},
    };
}
} // namespace

class TstProtocolsModel : public QObject {
    Q_OBJECT
    ProtocolsModel* m_model = nullptr;
    // Parented to the model, so deleting the model in cleanup removes it too.
    QAbstractItemModelTester* m_tester = nullptr;

    // Start temperatures 30, 31 and so on keep the steps of the added programs distinct, so only
    // their names can clash.
    void addNamed(const QStringList& names) {
        int temperature = 30;
        for (const QString& name : names)
            m_model->addNewProtocol(heatBlock(name, temperature++));
    }

private slots:
    void init() {
        // The test object is the parent, yet cleanup deletes the model itself so each test starts
        // with an empty one.
        m_model = new ProtocolsModel(this);
        m_tester = new QAbstractItemModelTester(
            m_model, QAbstractItemModelTester::FailureReportingMode::QtTest, m_model);
    }
    void cleanup() { delete m_model; }

    void roles() {
        const QHash<int, QByteArray> names = m_model->roleNames();
        const QList<QByteArray> expected{"programId",  "programType",        "protocolName",
                                         "isFavorite", "quorvinFirmware",    "lastUsed",
                                         "usedCount",  "supportedByV1Device"};
        // Eight roles numbered from 257 (Qt::UserRole + 1) in the listed order.
        QCOMPARE(names.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(names.value(257 + i), expected.at(i));

        const ProgramPtr program = heatBlock("Block");
        const int id = m_model->addProtocol(program, true);
        const QModelIndex index = m_model->index(0, 0);
        QCOMPARE(m_model->data(index, 257).toInt(), id);
        QCOMPARE(m_model->data(index, 258).toInt(), int(Program::PT_HEAT_BLOCK));
        QCOMPARE(m_model->data(index, 259).toString(), "Block");
        QCOMPARE(m_model->data(index, 260).toBool(), false);
        // A generation-3 program reports firmware 3.0; a fresh program is not a favourite and has
        // a used count of 0.
        QCOMPARE(m_model->data(index, 261).toString(), "3.0");
        QCOMPARE(m_model->data(index, 263).toInt(), 0);
        QVERIFY(!m_model->data(index, Qt::DisplayRole).isValid());
        // Row 1 does not exist, and column 1 is never valid.
        QVERIFY(!m_model->data(m_model->index(1, 0), 257).isValid());
        QVERIFY(!m_model->index(0, 1).isValid());
    }

    void uniqueName_data() {
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("excludeRow");
        QTest::addColumn<QString>("expected");
        // Text is trimmed first, and a taken name gets the lowest free suffix from (2) up.
        QTest::newRow("free") << QStringList() << "  PCR " << -1 << "PCR";
        QTest::newRow("taken") << QStringList{"PCR"} << "PCR" << -1 << "PCR (2)";
        QTest::newRow("numbered taken")
            << QStringList{"PCR", "PCR (2)"} << "PCR" << -1 << "PCR (3)";
        // With X (2) and X listed, X and X (2) are both taken, so the result is X (3).
        QTest::newRow("walk restarts") << QStringList{"X (2)", "X"} << "X" << -1 << "X (3)";
        // excludeRow picks the program whose own name is not counted; row -1 finds no program, so
        // -1 is passed and nothing is excluded.
        QTest::newRow("own name excluded") << QStringList{"PCR"} << "PCR" << 0 << "PCR";
        QTest::newRow("blank") << QStringList() << "   " << -1 << "New Protocol";
        QTest::newRow("blank taken")
            << QStringList{"New Protocol"} << "" << -1 << "New Protocol (2)";
        // Names compare case-sensitively, so pcr does not block PCR.
        QTest::newRow("case differs") << QStringList{"pcr"} << "PCR" << -1 << "PCR";
        // The 24-letter name is cut to its first 20 letters before the suffix is appended.
        QTest::newRow("long name cut")
            << QStringList{"ABCDEFGHIJKLMNOPQRSTUVWX"} << "ABCDEFGHIJKLMNOPQRSTUVWX" << -1
            << "ABCDEFGHIJKLMNOPQRST (2)";
    }

    void uniqueName() {
        QFETCH(QStringList, listed);
        QFETCH(QString, text);
        QFETCH(int, excludeRow);
        QFETCH(QString, expected);
        addNamed(listed);
        const ProgramPtr excluded = m_model->getProgramObjectByRow(excludeRow);
        QCOMPARE(m_model->getUniqueProtocolName(text, excluded ? excluded->programId() : -1),
                 expected);
    }

    void records_data() {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<bool>("added");
        // Only firmware 1.0, 3.0 and 4.0 with a known type and an array of steps is loaded.
        QTest::newRow("empty") << QJsonObject() << false;
        QTest::newRow("generation 1") << record("1.0", Program::PT_HEAT_BLOCK) << true;
        QTest::newRow("generation 3") << record("3.0", Program::PT_HEAT_BLOCK) << true;
        QTest::newRow("generation 4") << record("4.0", Program::PT_HEAT_BLOCK) << true;
        QTest::newRow("unknown firmware") << record("2.0", Program::PT_HEAT_BLOCK) << false;
        QTest::newRow("no firmware") << [] {
            QJsonObject r = record("", Program::PT_HEAT_BLOCK);
            r.remove("firmware");
            return r;
        }() << false;
        QTest::newRow("type 0") << record("3.0", Program::PT_INVALID) << false;
        QTest::newRow("type 9") << record("3.0", 9) << false;
        QTest::newRow("steps not an array") << [] {
            QJsonObject r = record("3.0", Program::PT_HEAT_BLOCK);
            r.insert("protocol_array", "x");
            return r;
        }() << false;
    }

    void records() {
        QFETCH(QJsonObject, json);
        QFETCH(bool, added);
        QSignalSpy counts(m_model, &ProtocolsModel::countChanged);
        QSignalSpy refused(m_model, &ProtocolsModel::recordRefused);
        // Every refused record except the empty one logs a warning and emits recordRefused once;
        // the empty one is refused silently.
        if (!added && !json.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Program record left out"));
        // The storage object hands records over by a signal across threads, so
        // they arrive through the meta-object.
        int id = -2;
        QVERIFY(QMetaObject::invokeMethod(m_model, "addProtocolFromJson", Q_RETURN_ARG(int, id),
                                          Q_ARG(QJsonObject, json)));
        QCOMPARE(id >= 0, added);
        QCOMPARE(m_model->count(), added ? 1 : 0);
        QCOMPARE(counts.count(), added ? 1 : 0);
        QCOMPARE(refused.count(), added || json.isEmpty() ? 0 : 1);
        if (!added)
            return;
        const ProgramPtr program = m_model->getProgramObjectById(id);
        QCOMPARE(program->minimumFirmwareVer(), json.value("firmware").toString());
        QVERIFY(program->isFavorite());
        QCOMPARE(program->usedCount(), 5);
        QCOMPARE(program->lastUsed(), QDateTime(QDate(2022, 8, 19), QTime(14, 23, 4)));

        // The same record again adds no row and answers the listed program's id.
        QCOMPARE(m_model->addProtocolFromJson(json), id);
        QCOMPARE(m_model->count(), 1);
        // The same steps under another name are another program.
        QJsonObject renamed = json;
        renamed.insert("name", "Other");
        QVERIFY(m_model->addProtocolFromJson(renamed) != id);
        QCOMPARE(m_model->count(), 2);
    }

    void unknownIds() {
        addNamed({"A"});
        // Unknown ids give defaults: final cooling on, type 0, the placeholder name, no program,
        // and -1 for the row and for a copy.
        QCOMPARE(m_model->getFinalCoolingById(-1), true);
        QCOMPARE(m_model->protocolType(-1), 0);
        QCOMPARE(m_model->getProgramNameById(-1), "New Protocol");
        QCOMPARE(m_model->getProgramNameById(12345), "New Protocol");
        QVERIFY(!m_model->getProgramById(-1).isValid());
        QVERIFY(!m_model->getProgramObjectById(-1));
        QVERIFY(!m_model->getProgramObjectByRow(-1));
        QVERIFY(!m_model->getProgramObjectByRow(m_model->count()));
        QCOMPARE(m_model->getRowByProgramId(-1), -1);
        QCOMPARE(m_model->copyProtocol(-1), -1);
        // Only outer spaces are trimmed, and lookup by name is case-sensitive.
        QCOMPARE(m_model->getFixedProtocolName("  a b  "), "a b");
        QVERIFY(!m_model->getProgramObjectByName("a"));
        QVERIFY(m_model->getProgramObjectByName("A"));
    }

    void deleting() {
        addNamed({"A", "B"});
        QSignalSpy counts(m_model, &ProtocolsModel::countChanged);
        const ProgramPtr kept = m_model->getProgramObjectByRow(0);
        // Deleting an unknown id still emits countChanged, carrying the unchanged count 2.
        m_model->deleteProtocol(98765);
        QCOMPARE(counts.count(), 1);
        QCOMPARE(counts.at(0).at(0).toInt(), 2);
        m_model->deleteProtocol(kept->programId());
        QCOMPARE(m_model->count(), 1);
        QCOMPARE(counts.at(1).at(0).toInt(), 1);
        // The shared pointer held by the test keeps the deleted program alive with its name.
        QCOMPARE(kept->programName(), "A");
    }

    void favourite() {
        addNamed({"A"});
        const QModelIndex index = m_model->index(0, 0);
        QSignalSpy sort(m_model, &ProtocolsModel::sortRoleChanged);
        QSignalSpy changed(m_model, &ProtocolsModel::dataChanged);
        QSignalSpy stored(m_model, &ProtocolsModel::storedDataChanged);
        // Writing the value a row already has is accepted but emits nothing.
        QVERIFY(m_model->setData(index, false, 260));
        QCOMPARE(sort.count() + changed.count() + stored.count(), 0);

        // A real change emits one of each signal, naming isFavorite as the sort role and listing
        // only role 260.
        QVERIFY(m_model->setData(index, true, 260));
        QCOMPARE(sort.count(), 1);
        QCOMPARE(sort.at(0).at(0).toString(), "isFavorite");
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(2).value<QList<int>>(), QList<int>{260});
        QCOMPARE(stored.count(), 1);
        QVERIFY(m_model->data(index, 260).toBool());

        // Role 259 is the name: the write returns true but the name stays. A row past the end is
        // refused.
        QVERIFY(m_model->setData(index, 3, 259));
        QCOMPARE(m_model->data(index, 259).toString(), "A");
        QVERIFY(!m_model->setData(m_model->index(0, 0).siblingAtRow(5), true, 260));
    }

    void usageData() {
        addNamed({"A"});
        QSignalSpy sort(m_model, &ProtocolsModel::sortRoleChanged);
        QSignalSpy stored(m_model, &ProtocolsModel::storedDataChanged);
        QSignalSpy changed(m_model, &ProtocolsModel::dataChanged);
        // The model follows changes made on the program itself: one dataChanged for row 0 with
        // both usage roles, one sort signal per role and one storage signal.
        m_model->getProgramObjectByRow(0)->incParameters();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).value<QModelIndex>().row(), 0);
        QCOMPARE(changed.at(0).at(2).value<QList<int>>(),
                 (QList<int>{ProtocolsModel::LastUsedRole, ProtocolsModel::UsedCountRole}));
        QCOMPARE(sort.count(), 2);
        QCOMPARE(sort.at(0).at(0).toString(), "lastUsed");
        QCOMPARE(sort.at(1).at(0).toString(), "usedCount");
        QCOMPARE(stored.count(), 1);
    }

    void copying() {
        addNamed({"PCR", "PCR (2)"});
        const int source = m_model->getProgramObjectByRow(0)->programId();
        // PCR and PCR (2) are taken, so the copy is named PCR (3) and appended as row 2.
        const int copy = m_model->copyProtocol(source);
        QVERIFY(copy != source);
        QCOMPARE(m_model->getProgramNameById(copy), "PCR (3)");
        QCOMPARE(m_model->count(), 3);
        QCOMPARE(m_model->getRowByProgramId(copy), 2);
    }

    void editing() {
        addNamed({"A", "B"});
        const int id = m_model->getProgramObjectByRow(1)->programId();
        QSignalSpy sort(m_model, &ProtocolsModel::sortRoleChanged);
        QSignalSpy changed(m_model, &ProtocolsModel::dataChanged);
        // Editing with the same name emits dataChanged with an empty role list, which in Qt means
        // all roles, and no sort signal.
        m_model->editProtocol(id, "B", sc_heatBlock, false);
        QCOMPARE(m_model->getProgramNameById(id), "B");
        QCOMPARE(sort.count(), 0);
        QCOMPARE(changed.count(), 1);
        QVERIFY(changed.at(0).at(2).value<QList<int>>().isEmpty());

        // A is taken by row 0, so the name becomes A (2), and the rename emits a sort signal for
        // protocolName.
        m_model->editProtocol(id, "A", sc_heatBlock, false);
        QCOMPARE(m_model->getProgramNameById(id), "A (2)");
        QCOMPARE(sort.count(), 1);
        QCOMPARE(sort.at(0).at(0).toString(), "protocolName");

        // Counted after both the rename and this edit of unknown id -1, the spy holds two
        // dataChanged signals in all.
        m_model->editProtocol(-1, "C", sc_heatBlock, false);
        QCOMPARE(changed.count(), 2);
    }

    void flexRecordWithUnsetValues_data() {
        QTest::addColumn<int>("generation");
        QTest::newRow("generation 3") << 3;
        QTest::newRow("generation 4") << 4;
    }

    // A flex PCR part leaves its initial and final values at -1, as a program
    // read back from a device does; such a record is read like any other.
    void flexRecordWithUnsetValues() {
        QFETCH(int, generation);
        // The second part is the flex PCR part; buildCtp makes a program of the given generation,
        // and readBack rebuilds one from its device bytes.
        const QJsonArray parts{TestData::heatBlockPart(), TestData::flexPcrPart()};
        const ProgramPtr built =
            TestData::buildCtp(generation, "Flex", parts, true, Program::PT_FLEX);
        QVERIFY(built->isValid());
        const ProgramPtr readBack = TestData::readBack(generation, TestData::deviceBytes(built));
        QVERIFY(readBack->isValid());
        // The read-back flex part keeps initTime at -1.
        QCOMPARE(readBack->toJson().array().at(1).toObject().value("initTime").toInt(), -1);

        // Both the built and the read-back program load from their storage JSON, and their steps
        // match apart from part names.
        for (const ProgramPtr& program : {built, readBack}) {
            const QJsonObject record = program->toStorageJson();
            const int id = m_model->addProtocolFromJson(record);
            QVERIFY(id >= 0);
            QCOMPARE(
                TestData::withoutPartNames(m_model->getProgramObjectById(id)->toJson().array()),
                TestData::withoutPartNames(program->toJson().array()));
        }
    }

    void refusedEditKeepsProgram_data() {
        QTest::addColumn<QString>("firmware");
        QTest::addColumn<QByteArray>("steps");
        const QByteArray badTime =
            R"([{"objectType":"Heat Block","startTemp":37,"time":-5,"heatedLid":true}])";
        // For each firmware, one edit with a negative time and one with no steps.
        for (const QString firmware : {"1.0", "3.0", "4.0"}) {
            QTest::newRow(qPrintable(firmware + " value refused")) << firmware << badTime;
            QTest::newRow(qPrintable(firmware + " no steps")) << firmware << QByteArray("[]");
        }
    }

    void refusedEditKeepsProgram() {
        QFETCH(QString, firmware);
        QFETCH(QByteArray, steps);
        const int id = m_model->addProtocolFromJson(record(firmware, Program::PT_HEAT_BLOCK));
        const ProgramPtr program = m_model->getProgramObjectById(id);
        QVERIFY(program);
        const QJsonObject before = program->toStorageJson();
        QSignalSpy changed(m_model, &ProtocolsModel::dataChanged);

        // A refused edit leaves the storage JSON as it was and emits no dataChanged; a valid edit
        // afterwards still succeeds.
        QVERIFY(!m_model->editProtocol(id, "Other", steps, true));
        QVERIFY(program->isValid());
        QCOMPARE(program->toStorageJson(), before);
        QCOMPARE(changed.count(), 0);
        QVERIFY(m_model->editProtocol(id, "Other", sc_heatBlock, false));
        QCOMPARE(program->programName(), "Other");
    }

    void addingKeepsUniqueNames() {
        QSignalSpy sort(m_model, &ProtocolsModel::sortRoleChanged);
        // Each add emits a sort signal, and the second carries an empty role name; a duplicate
        // name gets (2), and a blank name becomes New Protocol.
        m_model->addProtocol(heatBlock("Same", 40), true);
        const int second = m_model->addProtocol(heatBlock("Same", 50), true);
        QCOMPARE(m_model->getProgramNameById(second), "Same (2)");
        QCOMPARE(sort.count(), 2);
        QVERIFY(sort.at(1).at(0).toString().isEmpty());
        const int unnamed = m_model->addProtocol(heatBlock(" ", 60), true);
        QCOMPARE(m_model->getProgramNameById(unnamed), "New Protocol");
    }

    void programFromDeviceBytes() {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Program is not valid"));
        // These three bytes, read as generation 4, yield no program and a warning.
        QVERIFY(!ProtocolsModel::getProgramPtr(QByteArray("\xff\xff\x01", 3), 4));
        ProgramV1 source(QStringLiteral("Dev"), QByteArray(sc_heatBlock), Program::PT_HEAT_BLOCK);
        // A generation-1 program serialized with the protobuf message API reads back with
        // generation 1 as a heat block; the static call adds nothing to the model.
        const std::string bytes = source.pcrProtocol()->SerializeAsString();
        const ProgramPtr read = ProtocolsModel::getProgramPtr(QByteArray::fromStdString(bytes), 1);
        QVERIFY(read);
        QCOMPARE(read->programType(), Program::PT_HEAT_BLOCK);
        QCOMPARE(m_model->count(), 0);
    }
};

QTEST_GUILESS_MAIN(TstProtocolsModel)
#include "tst_protocolsmodel.moc"
