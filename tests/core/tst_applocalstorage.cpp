/*
 * Tests AppLocalStorage end to end against the real storage folder: loading the library and device
 * files, setting unusable files aside, saving with a backup, holding saves made before a load,
 * surviving writes cut short by the SafeFile write limit, and exporting run data as CSV. Each test
 * starts from an empty folder, because init removes STORAGE_PATH and clears the write limit. The
 * helpers in the anonymous namespace build file paths and JSON content. Results are checked
 * through QSignalSpy on the storage signals, through LogCapture or LogFileRecorder for log lines,
 * and by reading the files back. The tests show that saves only reach the file after loadData has
 * completed.
 */
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include "core/applocalstorage.h"
#include "core/pcrdevice.h"
#include "core/programv3.h"
#include "core/safefile.h"
#include "logcapture.h"
#include "logfilerecorder.h"
#include "models/protocolsmodel.h"

namespace {
// Every test reaches the library through this path, so the tests follow PROTOCOLS_FILE_NAME if it
// changes; devicesPath does the same for DEVICES_FILE_NAME.
QString libraryPath() {
    return AppLocalStorage::storageDir().filePath(AppLocalStorage::PROTOCOLS_FILE_NAME);
}
QString devicesPath() {
    return AppLocalStorage::storageDir().filePath(AppLocalStorage::DEVICES_FILE_NAME);
}
// A failing QVERIFY or QCOMPARE here is recorded, but it returns only from this helper, so the
// calling test goes on to its next line.
void writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
}
// Gives an empty array both for a file that cannot be opened and for an empty file, so tests use
// QFileInfo::exists when that difference matters.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
// Directories are listed too, because unreadableLibraryIsSetAside puts a directory at the library
// path and expects that directory to be moved aside.
QStringList asideFiles(const QString& name) {
    return AppLocalStorage::storageDir().entryList({name + ".bad-*"},
                                                   QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
}
// Builds one library record of type 2 with a single Heat Block step; for example, record("A")
// gives a record whose "name" is "A".
QByteArray record(const QString& name) {
    return QStringLiteral(R"({"name":"%1","firmware":"3.0","type":2,"protocol_array":)"
                          R"([{"objectType":"Heat Block","startTemp":37,"time":300}]})")
        .arg(name)
        .toUtf8();
}
// A program with one step, which the save tests treat as valid; programs built with "[]" as steps
// are the invalid ones.
ProgramPtr heatBlock(const QString& name) {
    const QByteArray steps =
        R"([{"objectType":"Heat Block","startTemp":37,"time":300,"heatedLid":true}])";
    return ProgramPtr(new ProgramV3(name, steps, false, Program::PT_HEAT_BLOCK));
}
// Sets every PCRDevice role name to an empty string, then adds the connection data; an empty
// identityKey leaves only connectionType in it.
QJsonObject deviceRecord(int connectionType, const QString& identityKey) {
    QJsonObject connection{{"connectionType", connectionType}};
    if (!identityKey.isEmpty())
        connection.insert(identityKey, "X1");
    QJsonObject json;
    for (const QString& key : PCRDevice::roleNames)
        json.insert(key, QJsonValue(""));
    json.insert("m_connectionData", connection);
    return json;
}
} // namespace

// Every slot except initTestCase runs after init, so each test sees a storage folder that does not
// exist yet.
class TstAppLocalStorage : public QObject {
    Q_OBJECT
private slots:
    // Guards the recursive delete in init, so that it can only ever remove a folder under the home
    // directory.
    void initTestCase() {
        AppLocalStorage::initialize();
        QVERIFY(AppLocalStorage::STORAGE_PATH.startsWith(QDir::homePath()));
    }

    void init() {
        QDir(AppLocalStorage::STORAGE_PATH).removeRecursively();
        // -1 switches the limit off; every test that sets a limit puts -1 back before its later
        // checks.
        SafeFile::setWriteLimitForTesting(-1);
    }

    void constructorCreatesFolder() {
        QVERIFY(!QFileInfo::exists(AppLocalStorage::STORAGE_PATH));
        AppLocalStorage storage;
        QVERIFY(QFileInfo(AppLocalStorage::STORAGE_PATH).isDir());
    }

    // Columns: the file content, how many loadedProtocol signals are expected, whether the file is
    // renamed aside, and a log fragment that must appear.
    void startupLibraryFile_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("loaded");
        QTest::addColumn<bool>("setAside");
        QTest::addColumn<QString>("log");

        // Mixes records A and B with a number, an empty object and a string; the "records in
        // order" row expects only A and B to be emitted.
        const QByteArray good =
            "{\"version\":\"0.0.5\",\"data\":[" + record("A") + ",1,{}," + record("B") + ",\"x\"]}";
        QTest::newRow("missing") << QByteArray() << 0 << false << "does not exist";
        QTest::newRow("records in order") << good << 2 << false << "";
        QTest::newRow("no data") << QByteArray(R"({"version":"0.0.5"})") << 0 << false << "";
        // The version rows that follow expect any version other than the exact string "0.0.5" to
        // be set aside, whether it is older, longer, numeric or missing.
        QTest::newRow("older version")
            << QByteArray(R"({"version":"0.0.4","data":[]})") << 0 << true
            << "File version mismatch. Expected \"0.0.5\" got \"0.0.4\"";
        QTest::newRow("longer version")
            << QByteArray(R"({"version":"0.0.5.0","data":[]})") << 0 << true << "mismatch";
        QTest::newRow("numeric version")
            << QByteArray(R"({"version":5,"data":[]})") << 0 << true << "mismatch";
        QTest::newRow("no version") << QByteArray(R"({"data":[]})") << 0 << true << "mismatch";
        QTest::newRow("empty object") << QByteArray("{}") << 0 << true << "is empty";
        QTest::newRow("empty file") << QByteArray("") << 0 << true << "is empty";
        // Cutting the good content in half leaves JSON that cannot be parsed.
        QTest::newRow("truncated")
            << good.left(good.size() / 2) << 0 << true << "could not be read:";
        QTest::newRow("array") << QByteArray("[1,2]") << 0 << true
                               << "could not be read: \"not a JSON object\"";
        // The explicit length 4 is needed because the literal starts with a NUL byte, and the
        // pointer-only constructor would stop there and give an empty array.
        QTest::newRow("binary") << QByteArray("\x00\xff\xfe{", 4) << 0 << true
                                << "could not be read:";
    }

    void startupLibraryFile() {
        QFETCH(QByteArray, content);
        QFETCH(int, loaded);
        QFETCH(bool, setAside);
        QFETCH(QString, log);

        // Constructed before writeFile because the constructor creates the storage folder that
        // writeFile needs; a missing folder would make the open fail.
        AppLocalStorage storage;
        // Only the "missing" row leaves the library absent; every other row writes its content,
        // even when that content is empty.
        if (QByteArray(QTest::currentDataTag()) != "missing")
            writeFile(libraryPath(), content);
        QSignalSpy records(&storage, &AppLocalStorage::loadedProtocol);
        QSignalSpy completed(&storage, &AppLocalStorage::loadCompleted);
        QSignalSpy setAsideSpy(&storage, &AppLocalStorage::fileSetAside);
        LogCapture logs;
        storage.loadData();

        // A file that is not there yet is what a first start finds: no critical line.
        QVERIFY(!logs.contains(QtCriticalMsg, "does not exist"));
        // fileSetAside is emitted once per renamed file and not at all when the file loads.
        QCOMPARE(setAsideSpy.count(), setAside ? 1 : 0);
        QCOMPARE(records.count(), loaded);
        if (loaded == 2) {
            QCOMPARE(records.at(0).at(0).toJsonObject().value("name").toString(), "A");
            QCOMPARE(records.at(1).at(0).toJsonObject().value("name").toString(), "B");
        }
        // loadCompleted fires exactly once for every row, including missing and unusable files,
        // and isLoadComplete is true afterwards.
        QCOMPARE(completed.count(), 1);
        QVERIFY(storage.isLoadComplete());
        QVERIFY(logs.contains(log));
        const QStringList aside = asideFiles(AppLocalStorage::PROTOCOLS_FILE_NAME);
        QCOMPARE(aside.size(), setAside ? 1 : 0);
        if (setAside) {
            // Never deleted: the unusable file is kept whole under its new name.
            QVERIFY(!QFileInfo::exists(libraryPath()));
            // The renamed file holds the exact original bytes, so the content can still be
            // recovered by hand.
            QCOMPARE(readFile(AppLocalStorage::storageDir().filePath(aside.first())), content);
            QVERIFY(logs.contains(QtCriticalMsg, "Unusable file kept as"));
            // The name ends in ".bad-", then eight digits, a dash and six digits.
            QVERIFY(aside.first().contains(QRegularExpression("\\.bad-\\d{8}-\\d{6}$")));
            // The signal carries the old path first and the new path second.
            QCOMPARE(setAsideSpy.first(),
                     (QList<QVariant>{libraryPath(),
                                      AppLocalStorage::storageDir().filePath(aside.first())}));
        }
    }

    // A directory at the library path cannot be opened as a file, and it is moved aside like any
    // other unusable library.
    void unreadableLibraryIsSetAside() {
        AppLocalStorage storage;
        QVERIFY(QDir().mkpath(libraryPath()));
        LogCapture logs;
        storage.loadData();
        QVERIFY(logs.contains(QtCriticalMsg, "Could not open"));
        QCOMPARE(asideFiles(AppLocalStorage::PROTOCOLS_FILE_NAME).size(), 1);
    }

    // Of the six entries, the test expects three to load, one to be logged as empty and two to be
    // logged as corrupted, which accounts for all six.
    void deviceRecords() {
        AppLocalStorage storage;
        QJsonObject noBleName = deviceRecord(1, "hid_serial_number");
        noBleName.remove("bleName");
        const QJsonArray data{deviceRecord(1, "hid_serial_number"),
                              noBleName,
                              QJsonObject(),
                              deviceRecord(1, ""),
                              deviceRecord(6, "ble_unique_string"),
                              deviceRecord(3, "")};
        // The devices file carries version "0.0.3", not the library's "0.0.5".
        writeFile(devicesPath(),
                  QJsonDocument(QJsonObject{{"version", "0.0.3"}, {"data", data}}).toJson());
        QSignalSpy devices(&storage, &AppLocalStorage::loadedDevice);
        LogCapture logs;
        storage.loadData();
        QCOMPARE(devices.count(), 3);
        QCOMPARE(logs.count("Json device object is Empty. Continue..."), 1);
        QCOMPARE(logs.count("Loaded JSON for PCRDevice contains corrupted data."), 2);
    }

    // Checks that devices saved by one storage object are loaded unchanged, and in the same order,
    // by the next one.
    void devicesFileRoundTrip() {
        AppLocalStorage storage;
        LogCapture logs;
        const auto usb = PCRDevicePtr::create(QJsonObject{
            {"m_connectionData", QJsonObject{{"connectionType", 5}, {"hid_serial_number", "S4"}}},
            {"machineName", "Lab A"},
            {"ProtocolTempChartData", QJsonArray{QJsonObject{{"time", 1.5}, {"temp", 95}}}}});
        const auto ble = PCRDevicePtr::create(QJsonObject{
            {"m_connectionData", QJsonObject{{"connectionType", 2}, {"ble_unique_string", "B2"}}},
            {"bleId", "B2"}});
        // The stored devices are read before anything may replace them.
        QVERIFY(!storage.saveDevices({usb, ble}).isEmpty());
        QVERIFY(!QFileInfo::exists(devicesPath()));

        storage.loadData();
        QCOMPARE(storage.saveDevices({usb, ble}), QString());
        AppLocalStorage next;
        QSignalSpy devices(&next, &AppLocalStorage::loadedDevice);
        next.loadData();
        QCOMPARE(devices.count(), 2);
        // Each emitted object must equal what the device's toJsonObject gives, so every field
        // written here has to survive the round trip.
        QCOMPARE(devices.at(0).at(0).toJsonObject(), usb->toJsonObject());
        QCOMPARE(devices.at(1).at(0).toJsonObject(), ble->toJsonObject());
    }

    // Checks that a cut-off device save leaves the earlier file byte for byte.
    void interruptedDevicesWriteKeepsOldFile() {
        AppLocalStorage storage;
        storage.loadData();
        const auto device = PCRDevicePtr::create(QJsonObject{{"machineName", "Kept"}});
        QCOMPARE(storage.saveDevices({device}), QString());
        const QByteArray old = readFile(devicesPath());
        // The limit is half of the one-device file, so the longer two-device file always fails
        // partway through. For example, a 300-byte old file gives a limit of 150 bytes.
        SafeFile::setWriteLimitForTesting(old.size() / 2);
        LogCapture logs;
        const QString error = storage.saveDevices({device, device});
        SafeFile::setWriteLimitForTesting(-1);
        QVERIFY(!error.isEmpty());
        QVERIFY(logs.contains(QtWarningMsg, "Could not save devices to:"));
        QCOMPARE(readFile(devicesPath()), old);
    }

    // A devices file cut off inside its JSON is renamed aside, just like an unusable library file.
    void unusableDevicesFileIsSetAside() {
        AppLocalStorage storage;
        writeFile(devicesPath(), "{\"version\":\"0.0.3\",\"da");
        storage.loadData();
        QVERIFY(!QFileInfo::exists(devicesPath()));
        QCOMPARE(asideFiles(AppLocalStorage::DEVICES_FILE_NAME).size(), 1);
    }

    // Checks that loading works when the storage object lives on its own thread, and that a save
    // made before the load is held.
    void loadOnStorageThread() {
        // Created without a parent so that it can be moved to the thread; deleteLater on finished
        // frees it on that thread.
        auto* storage = new AppLocalStorage;
        QVERIFY(QDir().mkpath(AppLocalStorage::STORAGE_PATH));
        writeFile(libraryPath(),
                  "{\"version\":\"0.0.5\",\"data\":[" + record("A") + "," + record("B") + "]}");
        QThread thread;
        storage->moveToThread(&thread);
        connect(&thread, &QThread::finished, storage, &QObject::deleteLater);
        thread.start(QThread::LowestPriority);

        QStringList order;
        // The context object is the test, which lives on the main thread, so these lambdas run
        // queued there; QTRY_COMPARE handles events while it waits for them.
        connect(storage, &AppLocalStorage::loadedProtocol, this,
                [&](const QJsonObject& r) { order << r.value("name").toString(); });
        connect(storage, &AppLocalStorage::loadCompleted, this, [&] { order << "done"; });
        QSignalSpy released(storage, &AppLocalStorage::heldSaveReleased);

        // Asked for before loading: held, the file keeps every stored program.
        const QByteArray before = readFile(libraryPath());
        // Applying an empty list would empty the library. Instead the call returns no error and
        // the file stays the same until the load has run.
        QCOMPARE(storage->saveProtocols({}), QString());
        QCOMPARE(readFile(libraryPath()), before);

        QMetaObject::invokeMethod(storage, "loadData", Qt::QueuedConnection);
        // Both records arrive before "done", so loadCompleted follows the last loadedProtocol.
        QTRY_COMPARE(order, QStringList({"A", "B", "done"}));
        // The held save is released once, after the load.
        QTRY_COMPARE(released.count(), 1);
        thread.quit();
        QVERIFY(thread.wait(30000));
    }

    // Checks that a load stopped by an interruption request never completes, and that later saves
    // are held and do not write over the file.
    void interruptedLoadNeverOpensWrites() {
        auto* storage = new AppLocalStorage;
        // Writes without mkpath because the AppLocalStorage constructor has just created the
        // folder.
        writeFile(libraryPath(), "{\"version\":\"0.0.5\",\"data\":[" + record("A") + "]}");
        QThread thread;
        storage->moveToThread(&thread);
        connect(&thread, &QThread::finished, storage, &QObject::deleteLater);
        QSignalSpy records(storage, &AppLocalStorage::loadedProtocol);
        QSignalSpy completed(storage, &AppLocalStorage::loadCompleted);
        thread.start(QThread::LowestPriority);
        // Shut-down asks the thread to stop before the load has run.
        thread.requestInterruption();
        // BlockingQueuedConnection makes this thread wait until loadData has returned on the
        // storage thread, so the checks below see its final outcome.
        QMetaObject::invokeMethod(storage, "loadData", Qt::BlockingQueuedConnection);
        // Delivers anything still queued to this thread before the counts are checked.
        QCoreApplication::processEvents();
        QCOMPARE(records.count(), 0);
        QCOMPARE(completed.count(), 0);
        QVERIFY(!storage->isLoadComplete());
        const QByteArray before = readFile(libraryPath());
        // The save reports no error, but the file keeps its old bytes because the load never
        // completed.
        QCOMPARE(storage->saveProtocols({heatBlock("Partial")}), QString());
        QCOMPARE(readFile(libraryPath()), before);
        thread.quit();
        QVERIFY(thread.wait(30000));
    }

    // Checks the exact bytes of a saved library and that a new storage object loads them back
    // unchanged.
    void saveRoundTrip() {
        AppLocalStorage storage;
        storage.loadData();
        // The non-ASCII name checks that UTF-8 text survives the write and the read.
        const ProgramList programs{heatBlock("One"), heatBlock("Zwei \u00e4")};
        LogCapture logs;
        QCOMPARE(storage.saveProtocols(programs), QString());
        QVERIFY(logs.contains("Name of protocols file is empty"));
        QVERIFY(logs.contains("Store protocols in"));

        QJsonArray expected;
        for (const ProgramPtr& p : programs)
            expected.append(p->toStorageJson());
        const QByteArray text = readFile(libraryPath());
        // QJsonObject keeps its keys sorted, so "data" comes before "version", and Indented output
        // uses four spaces per level, as the two checks below spell out.
        QCOMPARE(text, QJsonDocument(QJsonObject{{"data", expected}, {"version", "0.0.5"}})
                           .toJson(QJsonDocument::Indented));
        QVERIFY(text.startsWith("{\n    \"data\": [\n        {\n"));
        QVERIFY(text.endsWith("    ],\n    \"version\": \"0.0.5\"\n}\n"));

        // What one run writes, the next one loads unchanged.
        AppLocalStorage next;
        QSignalSpy records(&next, &AppLocalStorage::loadedProtocol);
        next.loadData();
        QCOMPARE(records.count(), 2);
        for (int i = 0; i < 2; ++i)
            QCOMPARE(records.at(i).at(0).toJsonObject(), expected.at(i).toObject());
    }

    // A loop over many items of the library or the device file names each item it
    // logs about, however many there are within a second: none is folded with others.
    void everyItemNamedInTheLog_data() {
        QTest::addColumn<bool>("atSave");
        QTest::newRow("programs not stored at save") << true;
        QTest::newRow("device records at load") << false;
    }
    // Each invalid program, or each empty device object, must get its own log line; 15 of them
    // fall within one second.
    void everyItemNamedInTheLog() {
        QFETCH(bool, atSave);
        constexpr int items = 15;
        LogFileRecorder log;
        QVERIFY(log.isRecording());
        AppLocalStorage storage;
        QString line;
        if (atSave) {
            storage.loadData();
            ProgramList refused;
            for (int i = 0; i < items; ++i)
                refused << ProgramPtr(new ProgramV3(QStringLiteral("Refused %1").arg(i), "[]",
                                                    false, Program::PT_HEAT_BLOCK));
            // Refused programs still give an empty error string; they are only logged.
            QCOMPARE(storage.saveProtocols(refused), QString());
            line = QStringLiteral("Invalid program not stored");
        } else {
            QJsonArray data;
            for (int i = 0; i < items; ++i)
                data.append(QJsonObject());
            writeFile(devicesPath(),
                      QJsonDocument(QJsonObject{{"version", "0.0.3"}, {"data", data}}).toJson());
            storage.loadData();
            line = QStringLiteral("Json device object is Empty");
        }
        const QString text = log.text();
        QCOMPARE(text.count(line), items);
        // The recorded log text is printed on failure to show which lines were merged.
        QVERIFY2(!text.contains(QStringLiteral("left out")), qPrintable(text));
    }

    // Checks that invalid programs are left out of the library file while valid ones are written.
    void invalidProgramIsNeverStored() {
        AppLocalStorage storage;
        storage.loadData();
        const ProgramPtr refused(new ProgramV3("Refused", "[]", false, Program::PT_HEAT_BLOCK));
        QVERIFY(!refused->isValid());
        LogCapture logs;
        // Only the invalid program is dropped; the valid one in the same call is still written.
        QCOMPARE(storage.saveProtocols({heatBlock("Kept"), refused}), QString());
        QVERIFY(logs.contains("Invalid program not stored"));
        const QJsonArray data =
            QJsonDocument::fromJson(readFile(libraryPath())).object().value("data").toArray();
        QCOMPARE(data.size(), 1);
        QCOMPARE(data.at(0).toObject().value("name").toString(), "Kept");
    }

    // Checks that loading the library and saving it again reproduces the file byte for byte, with
    // keys in sorted order and four-space indentation.
    void libraryFileText() {
        const QByteArray golden = "{\n"
                                  "    \"data\": [\n"
                                  "        {\n"
                                  "            \"finalCooling\": false,\n"
                                  "            \"firmware\": \"1.0\",\n"
                                  "            \"isFavorite\": true,\n"
                                  "            \"lastUsed\": \"2022-08-19T14:23:04\",\n"
                                  "            \"name\": \"Heat Block\",\n"
                                  "            \"protocol_array\": [\n"
                                  "                {\n"
                                  "                    \"firmware\": \"1.0\",\n"
                                  "                    \"heatedLid\": true,\n"
                                  "                    \"objectType\": \"Heat Block\",\n"
                                  "                    \"protocolName\": \"Heat Block\",\n"
                                  "                    \"startTemp\": 37,\n"
                                  "                    \"time\": 300\n"
                                  "                }\n"
                                  "            ],\n"
                                  "            \"type\": 2,\n"
                                  "            \"usedCount\": 3\n"
                                  "        }\n"
                                  "    ],\n"
                                  "    \"version\": \"0.0.5\"\n"
                                  "}\n";
        AppLocalStorage storage;
        writeFile(libraryPath(), golden);
        ProtocolsModel model;
        // Loaded records pass through ProtocolsModel exactly as in the application, so fields the
        // model drops would change the bytes written back.
        connect(&storage, &AppLocalStorage::loadedProtocol, &model,
                &ProtocolsModel::addProtocolFromJson);
        storage.loadData();
        QCOMPARE(model.count(), 1);
        // Loaded and written again by the next start: the same bytes.
        QCOMPARE(storage.saveProtocols(model.getProtocols()), QString());
        QCOMPARE(readFile(libraryPath()), golden);
        // The first save of the run copies the file it replaces to ".bak", so the backup also
        // equals the golden text.
        QCOMPARE(readFile(libraryPath() + ".bak"), golden);
    }

    // Checks that favourite and use-count changes are written to the library as soon as they
    // happen.
    void favouriteAndUseDataReachTheFileAtOnce() {
        AppLocalStorage storage;
        ProtocolsModel model;
        storage.loadData();
        // Wired as the controller wires them: changes that come from no command
        // are written at once.
        connect(&model, &ProtocolsModel::storedDataChanged, this,
                [&] { QCOMPARE(storage.saveProtocols(model.getProtocols()), QString()); });
        model.addProtocol(heatBlock("Star"), true);
        auto stored = [&] {
            return QJsonDocument::fromJson(readFile(libraryPath()))
                .object()
                .value("data")
                .toArray()
                .at(0)
                .toObject();
        };
        // Each change emits storedDataChanged, which saves at once, so the file is read back
        // straight after each change.
        QVERIFY(model.setData(model.index(0, 0), true, ProtocolsModel::IsFavoriteRole));
        QCOMPARE(stored().value("isFavorite").toBool(), true);
        model.getProgramObjectByRow(0)->incParameters();
        // One call to incParameters raises usedCount from 0 to 1.
        QCOMPARE(stored().value("usedCount").toInt(), 1);
    }

    // A record that gives no valid program stays in the library file through
    // every later write, and is reported once per load.
    void unreadableRecordIsKept() {
        // The record has no protocol_array, so it gives no valid program.
        const QByteArray unreadable = R"({"name":"Broken","firmware":"3.0","type":2})";
        const QByteArray readable = QJsonDocument(heatBlock("Good")->toStorageJson()).toJson();
        QVERIFY(QDir().mkpath(AppLocalStorage::STORAGE_PATH));
        writeFile(libraryPath(),
                  "{\"version\":\"0.0.5\",\"data\":[" + readable + "," + unreadable + "]}");
        const QJsonObject kept = QJsonDocument::fromJson(unreadable).object();
        // In run 0, only Good loads. In runs 1 and 2, Good and Other from the previous run load,
        // which gives counts of 1, 2 and 2. Each run reports one kept record, and after the two
        // saves the file holds Good, Other and Broken, which is 3 entries.
        for (int run = 0; run < 3; ++run) {
            AppLocalStorage storage;
            QSignalSpy loaded(&storage, &AppLocalStorage::loadedProtocol);
            QSignalSpy reported(&storage, &AppLocalStorage::unreadableRecordsKept);
            storage.loadData();
            QCOMPARE(loaded.count(), run == 0 ? 1 : 2);
            QCOMPARE(reported.count(), 1);
            QCOMPARE(reported.at(0).at(0).toInt(), 1);
            QCOMPARE(storage.saveProtocols({heatBlock("Good")}), QString());
            QCOMPARE(storage.saveProtocols({heatBlock("Good"), heatBlock("Other")}), QString());
            const QJsonArray data =
                QJsonDocument::fromJson(readFile(libraryPath())).object().value("data").toArray();
            QVERIFY(data.contains(kept));
            QCOMPARE(data.size(), 3);
            QVERIFY(readFile(libraryPath() + ".bak").contains("Broken"));
        }
    }

    // Checks that ".bak" is taken only at the first save of each storage object.
    void backupAtFirstWriteOfRun() {
        const QByteArray old = "{\"version\":\"0.0.5\",\"data\":[" + record("Old") + "]}";
        {
            AppLocalStorage storage;
            writeFile(libraryPath(), old);
            storage.loadData();
            QCOMPARE(storage.saveProtocols({heatBlock("New")}), QString());
            QCOMPARE(storage.saveProtocols({heatBlock("Newer")}), QString());
            // The second save in the same run does not refresh the backup, so it still holds the
            // file from before the run.
            QCOMPARE(readFile(libraryPath() + ".bak"), old);
        }
        const QByteArray second = readFile(libraryPath());
        AppLocalStorage nextRun;
        nextRun.loadData();
        QCOMPARE(nextRun.saveProtocols({heatBlock("Third")}), QString());
        // A new storage object counts as a new run, and its first save backs up what the last run
        // wrote.
        QCOMPARE(readFile(libraryPath() + ".bak"), second);
    }

    // A limit of 0 or more is used as given; the negative row becomes the old file size plus 100
    // bytes.
    void interruptedWriteKeepsOldFile_data() {
        QTest::addColumn<qint64>("limit");
        QTest::newRow("nothing written") << qint64(0);
        QTest::newRow("one byte") << qint64(1);
        QTest::newRow("middle") << qint64(200);
        QTest::newRow("all but one byte") << qint64(-2);
    }

    void interruptedWriteKeepsOldFile() {
        QFETCH(qint64, limit);
        AppLocalStorage storage;
        storage.loadData();
        QCOMPARE(storage.saveProtocols({heatBlock("Kept")}), QString());
        const QByteArray old = readFile(libraryPath());

        const ProgramList longer{heatBlock("Lost 1"), heatBlock("Lost 2")};
        // Every limit here is expected to stop the write of two programs before its end, while a
        // one-program file was already saved in full.
        SafeFile::setWriteLimitForTesting(limit >= 0 ? limit : old.size() + 100);
        LogCapture logs;
        const QString error = storage.saveProtocols(longer);
        SafeFile::setWriteLimitForTesting(-1);
        QVERIFY(!error.isEmpty());
        QVERIFY(logs.contains(QtWarningMsg, "Could not save protocols V3 to:"));
        // The old file survives at every cut-off point.
        QCOMPARE(readFile(libraryPath()), old);
        // No temporary file is left beside the library.
        QCOMPARE(AppLocalStorage::storageDir().entryList(QDir::Files), QStringList({"protocols0"}));
    }

    // A file named like the library with an extra suffix is not read during loading.
    void strayTemporaryFileIsIgnored() {
        AppLocalStorage storage;
        storage.loadData();
        QCOMPARE(storage.saveProtocols({heatBlock("Kept")}), QString());
        // Holds a cut-off library text, which would be set aside if it were read.
        writeFile(libraryPath() + ".Xa12bC", "{\"version\":\"0.0.5\",\"da");
        AppLocalStorage next;
        QSignalSpy records(&next, &AppLocalStorage::loadedProtocol);
        next.loadData();
        QCOMPARE(records.count(), 1);
    }

    // Checks that a save to a path taken by a directory reports an error and does not move the
    // directory aside.
    void failedWriteIsReported() {
        AppLocalStorage storage;
        storage.loadData();
        QVERIFY(QDir().mkpath(libraryPath()));
        LogCapture logs;
        QVERIFY(!storage.saveProtocols({heatBlock("A")}).isEmpty());
        QVERIFY(logs.contains(QtWarningMsg, "Could not save protocols V3 to:"));
        QVERIFY(QFileInfo(libraryPath()).isDir());
    }

    // Numbers are written with three decimals; 3600.0004 becomes 3600.000 and 0.0005 becomes
    // 0.001. Names not ending in ".csv" get ".csv" added, so "run" is written as "run.csv" and
    // "run.txt" as "run.txt.csv".
    void runDataCsv_data() {
        QTest::addColumn<QList<ChartData>>("points");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("written");
        const QByteArray header("\"time\",\"temp\"\n");
        QTest::newRow("no points") << QList<ChartData>() << header << "run.csv"
                                   << "run.csv";
        QTest::newRow("three decimals")
            << QList<ChartData>{{0, 25}, {1, 26.5}, {12, 94.5}, {3600.0004, 0.0005}}
            << header + "0.000,25.000\n1.000,26.500\n12.000,94.500\n3600.000,0.001\n"
            << "run.csv"
            << "run.csv";
        QTest::newRow("name without extension")
            << QList<ChartData>{{1, 30}} << header + "1.000,30.000\n"
            << "run"
            << "run.csv";
        QTest::newRow("other extension") << QList<ChartData>{{1, 30}} << header + "1.000,30.000\n"
                                         << "run.txt"
                                         << "run.txt.csv";
    }

    void runDataCsv() {
        QFETCH(QList<ChartData>, points);
        QFETCH(QByteArray, expected);
        QFETCH(QString, name);
        QFETCH(QString, written);
        AppLocalStorage storage;
        // A device built from an empty JSON object is enough; only its temperature chart points
        // are exported.
        auto device = PCRDevicePtr::create(QJsonObject());
        for (const ChartData& p : points)
            device->getTempChartData()->append(p);
        const QUrl chosen = QUrl::fromLocalFile(QDir::home().filePath(name));
        QCOMPARE(storage.exportRunData(device, chosen), QString());
        QCOMPARE(readFile(QDir::home().filePath(written)), expected);
        // The chosen name exists on disk only when no extension had to be added.
        QCOMPARE(QFileInfo::exists(QDir::home().filePath(name)), name == written);
        // The home folder is outside STORAGE_PATH, which init does not clean, so the test removes
        // its own file.
        QFile::remove(QDir::home().filePath(written));
    }

    void runDataCsvErrors() {
        AppLocalStorage storage;
        auto device = PCRDevicePtr::create(QJsonObject());
        device->getTempChartData()->append({1, 30});
        // A null device and an empty URL are each refused with a fixed message before any file is
        // opened.
        QCOMPARE(storage.exportRunData({}, QUrl::fromLocalFile("/tmp/x.csv")),
                 "Device is incorrect");
        QCOMPARE(storage.exportRunData(device, QUrl()), "Export file is incorrect.");

        const QString missing = QDir::home().filePath("no/such/dir/a.csv");
        QVERIFY(storage.exportRunData(device, QUrl::fromLocalFile(missing))
                    .startsWith("Cannot open file to write: "));
        // A missing folder is not created for the export.
        QVERIFY(!QFileInfo::exists(missing));

        // A run record never replaces the library.
        const QByteArray library = "{\"version\":\"0.0.5\",\"data\":[]}";
        writeFile(libraryPath(), library);
        // Exporting to the library path is refused, and the library keeps its bytes.
        QVERIFY(storage.exportRunData(device, QUrl::fromLocalFile(libraryPath()))
                    .startsWith("Cannot open file to write: "));
        QCOMPARE(readFile(libraryPath()), library);

        // Ten bytes are fewer than the 14-byte header line, so the write always fails, and no
        // partial CSV is left behind.
        SafeFile::setWriteLimitForTesting(10);
        const QString full = QDir::home().filePath("full.csv");
        QVERIFY(!storage.exportRunData(device, QUrl::fromLocalFile(full)).isEmpty());
        SafeFile::setWriteLimitForTesting(-1);
        QVERIFY(!QFileInfo::exists(full));
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, which the threads and event handling
// above need.
QTEST_GUILESS_MAIN(TstAppLocalStorage)
#include "tst_applocalstorage.moc"
