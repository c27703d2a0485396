/*
 * Keeps the program library and the device list in two versioned JSON files, and moves programs
 * and run records to and from exchange files. At start-up loadData reads both files, hands on each
 * usable record by signal and sets aside a file that cannot be used. Library writes wait until
 * that load has finished and its completion has reached the main thread; a library save asked for
 * earlier is held and announced later by heldSaveReleased. Library records that give no valid
 * program are written back with every library save. Every export target is first checked by
 * exportTargetError.
 */
#include "applocalstorage.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

#include "core/datafolder.h"
#include "core/programexporter.h"
#include "core/programrecord.h"
#include "core/safefile.h"
#include "logging/logger.h"
#include "logging/logsubject.h"
#include "utils/pcrconst.h"

// The path and file names are references to DataFolder's values, so they follow any change made
// there, such as by DataFolder::initialize.
QString& AppLocalStorage::STORAGE_PATH = DataFolder::PATH;
const QString& AppLocalStorage::PROTOCOLS_FILE_NAME = DataFolder::PROTOCOLS_FILE_NAME;
const QString& AppLocalStorage::DEVICES_FILE_NAME = DataFolder::DEVICES_FILE_NAME;
const QString AppLocalStorage::PROTOCOLS_EXTENSION_V1 = QStringLiteral(".plf");
const QString AppLocalStorage::PROTOCOLS_EXTENSION_V3 = QStringLiteral(".plfx");
// readStorageFile compares these as whole strings, so a file of any other version, older or newer,
// counts as WrongVersion.
const QVersionNumber AppLocalStorage::PROTOCOLS_FILE_VERSION(0, 0, 5);
const QVersionNumber AppLocalStorage::DEVICES_FILE_VERSION(0, 0, 3);

namespace {
// Digits after the decimal point in both columns of a run record CSV.
constexpr int sc_csvPrecision = 3;

// Finds a file of the folder whose name equals the given one in any letter case.
QString findCaseInsensitive(const QString& path) {
    // The exact name is used when it exists. Otherwise the folder is listed, and the first name in
    // listing order that matches wins. An empty result means no match.
    if (QFileInfo::exists(path))
        return path;
    const QFileInfo info(path);
    const QStringList names = info.dir().entryList(QDir::Files);
    for (const QString& name : names)
        if (name.compare(info.fileName(), Qt::CaseInsensitive) == 0)
            return info.dir().filePath(name);
    return {};
}

// Joins non-empty messages with one newline each; an empty text adds nothing, so callers can pass
// every result unchecked.
void appendError(QString* errors, const QString& text) {
    if (text.isEmpty())
        return;
    if (!errors->isEmpty())
        errors->append(QLatin1Char('\n'));
    errors->append(text);
}
} // namespace

// Both storage files are fixed here from DataFolder's paths. A failure to create the folder is
// only logged; later reads and writes report their own errors.
AppLocalStorage::AppLocalStorage(QObject* parent)
    : QObject(parent)
    , m_library{storageFilePath(PROTOCOLS_FILE_NAME), PROTOCOLS_FILE_VERSION}
    , m_devices{storageFilePath(DEVICES_FILE_NAME), DEVICES_FILE_VERSION}
    , m_exporter(new ProgramExporter(this)) {
    // Registered so that signals carrying these types can be queued across threads.
    qRegisterMetaType<PCRDeviceList>("PCRDeviceList");
    qRegisterMetaType<PCRDevicePtr>("PCRDevicePtr");
    const QDir dir(STORAGE_PATH);
    if (!QFileInfo(STORAGE_PATH).isDir() && !dir.mkpath(QStringLiteral(".")))
        qCritical() << "Could not create storage path" << STORAGE_PATH;
    // Imported ".plf" programs reach the library on the caller's thread, before
    // the import returns, like those of the ".plfx" file.
    connect(m_exporter, &ProgramExporter::programImported, this, &AppLocalStorage::loadedProtocol,
            Qt::DirectConnection);
}

AppLocalStorage::~AppLocalStorage() = default;

void AppLocalStorage::initialize() {
    DataFolder::initialize();
}

QDir AppLocalStorage::storageDir() {
    return DataFolder::dir();
}

QString AppLocalStorage::storageFilePath(const QString& name) {
    return DataFolder::filePath(name);
}

// Asks the calling thread, so during start-up it reports the storage thread's stop request.
bool AppLocalStorage::isInterrupted() {
    return QThread::currentThread()->isInterruptionRequested();
}

// Writes records as an object holding the version and the data array, the layout that
// readStorageFile and dataOf expect.
QByteArray AppLocalStorage::wrap(const QJsonArray& data, const QVersionNumber& version) {
    QJsonObject root;
    root.insert(sc_versionKey, version.toString());
    root.insert(sc_dataKey, data);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// A missing or non-array data value gives an empty array, so callers emit nothing instead of
// failing.
QJsonArray AppLocalStorage::dataOf(const QJsonObject& root) {
    return root.value(sc_dataKey).toArray();
}

// When opening fails, SafeFile's message is left in errorText and an empty object is returned.
QJsonObject AppLocalStorage::readObject(const QString& path, QString* errorText) {
    QFile file;
    if (!SafeFile::openForReading(file, path, errorText))
        return {};
    return parseObject(file.readAll(), errorText);
}

// errorText must not be null and is written only on failure, so callers pass it empty. A document
// that is valid but not an object gives an empty object.
QJsonObject AppLocalStorage::parseObject(const QByteArray& content, QString* errorText) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(content, &error);
    if (error.error != QJsonParseError::NoError)
        *errorText = QStringLiteral("%1 (offset %2)").arg(error.errorString()).arg(error.offset);
    else if (!document.isObject())
        *errorText = QStringLiteral("not a JSON object");
    return document.object();
}

// ---------------------------------------------------------------------------
// Start-up load (storage thread)

AppLocalStorage::FileState AppLocalStorage::readStorageFile(const QString& path,
                                                            const QVersionNumber& version,
                                                            QJsonObject* root) const {
    // Links are tested too, so a dangling link is not taken for a first start; it fails to open
    // and is then set aside.
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) {
        // Expected at the first start: nothing has been stored yet.
        qInfo() << path << "does not exist";
        return FileState::Missing;
    }
    QFile file;
    QString error;
    if (!SafeFile::openForReading(file, path, &error)) {
        qCritical() << "Could not open" << path << error;
        return FileState::Unreadable;
    }
    const QByteArray content = file.readAll();
    QString parseError;
    *root = parseObject(content, &parseError);
    // A zero-byte file and a valid but empty object such as {} both count as empty, so
    // loadStorageFile sets them aside.
    if (content.isEmpty() || (parseError.isEmpty() && root->isEmpty())) {
        qCritical() << path << "is empty";
        return FileState::Unparsable;
    }
    // Cut short, or never one of ours.
    if (!parseError.isEmpty()) {
        qCritical() << path << "could not be read:" << parseError;
        return FileState::Unparsable;
    }
    // A missing version key reads as an empty string and therefore never matches.
    const QString found = root->value(sc_versionKey).toString();
    if (found != version.toString()) {
        qCritical() << "File version mismatch. Expected" << version.toString() << "got" << found;
        return FileState::WrongVersion;
    }
    return FileState::Usable;
}

// Reads and parses the whole file only to test it; the parsed object is discarded.
bool AppLocalStorage::isSupportedFileVersion(const QString& path,
                                             const QVersionNumber& version) const {
    QJsonObject root;
    return readStorageFile(path, version, &root) == FileState::Usable;
}

// When nothing is present at the path, not even a dangling link, the path is left alone and the
// result is empty.
QString AppLocalStorage::removeUnsupportedFile(const QString& path) const {
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return {};
    qInfo() << QStringLiteral("Found unsupported file version, path: %1. Cleaning..").arg(path);
    return SafeFile::moveAside(path);
}

// The emitter is passed as a member pointer so that both files share one read path. Returns false
// when the thread has been asked to stop by the time the file is done.
bool AppLocalStorage::loadStorageFile(const StorageFile& file,
                                      int (AppLocalStorage::*emitRecords)(const QJsonArray&)
                                          const) {
    QJsonObject root;
    const FileState state = readStorageFile(file.path, file.version, &root);
    if (state == FileState::Usable)
        (this->*emitRecords)(dataOf(root));
    else if (state != FileState::Missing)
        emit fileSetAside(file.path, removeUnsupportedFile(file.path));
    return !isInterrupted();
}

void AppLocalStorage::loadData() {
    // The file is parsed once; the version test and the records use the same text.
    if (!loadStorageFile(m_library, &AppLocalStorage::emitStoredProtocols) ||
        !loadStorageFile(m_devices, &AppLocalStorage::emitDevices)) {
        // Shut-down asked the thread to stop: the library is incomplete, so it
        // must never be written by this run.
        qInfo() << "Loading interrupted";
        return;
    }
    // Set before loadCompleted is emitted, so handlers already see the load as complete.
    m_loadComplete = true;
    emit loadCompleted();

    // Library writes open once the completion, queued behind every loaded record,
    // has reached the main thread.
    QObject* mainThreadContext = QCoreApplication::instance();
    // Without an application object there is no main thread to wait for, so writes are released at
    // once.
    if (!mainThreadContext) {
        releaseHeldWrites();
        return;
    }
    // The guard drops the release when the storage object is destroyed before the posted call
    // runs.
    QPointer<AppLocalStorage> self(this);
    // From another thread this call is queued on the application object's thread, behind the
    // records and the completion already queued there, so the library is whole before writes open.
    QMetaObject::invokeMethod(
        mainThreadContext,
        [self] {
            if (self)
                self->releaseHeldWrites();
        },
        Qt::AutoConnection);
}

// However many library saves were held while loading, only one heldSaveReleased is emitted.
void AppLocalStorage::releaseHeldWrites() {
    m_writesReleased = true;
    if (m_saveHeld) {
        m_saveHeld = false;
        emit heldSaveReleased();
    }
}

// Hands on every non-empty object of an import without checking it. Non-object entries read as
// empty and are skipped; the loop stops when interruption is asked, and the count of emitted
// records is returned.
int AppLocalStorage::emitProtocols(const QJsonArray& data) const {
    int count = 0;
    for (const QJsonValue& value : data) {
        if (isInterrupted())
            break;
        const QJsonObject record = value.toObject();
        if (record.isEmpty())
            continue;
        emit loadedProtocol(record);
        ++count;
    }
    return count;
}

// The library file's records: one that gives no valid program is never handed
// on, but kept for every later write of the file.
int AppLocalStorage::emitStoredProtocols(const QJsonArray& data) const {
    int count = 0;
    for (const QJsonValue& value : data) {
        if (isInterrupted())
            break;
        const QJsonObject record = value.toObject();
        if (record.isEmpty())
            continue;
        // The record is turned into a program here only to test it; what is emitted or kept is the
        // record itself.
        if (!ProgramRecord::toProgram(record)) {
            m_unreadableRecords.append(record);
            continue;
        }
        emit loadedProtocol(record);
        ++count;
    }
    if (!m_unreadableRecords.isEmpty()) {
        qWarning() << m_unreadableRecords.size()
                   << "program record(s) of the library give no valid program; they are kept "
                      "unchanged in the library file";
        emit unreadableRecordsKept(int(m_unreadableRecords.size()));
    }
    return count;
}

// Unlike the program loops, this one ignores interruption. number counts every entry, empty ones
// included, so log lines give each entry's 1-based position.
int AppLocalStorage::emitDevices(const QJsonArray& data) const {
    int count = 0;
    int number = 0;
    for (const QJsonValue& value : data) {
        ++number;
        const LogSubject about(QStringLiteral("device record %1").arg(number));
        const QJsonObject record = value.toObject();
        if (record.isEmpty()) {
            qWarning() << "Json device object is Empty. Continue... Record" << number;
            continue;
        }
        if (!PCRDevice::validateDeviceJson(record)) {
            qWarning() << "Loaded JSON for PCRDevice contains corrupted data. Record" << number;
            continue;
        }
        emit loadedDevice(record);
        ++count;
    }
    return count;
}

// Reads the given file with no version or parse checks: invalid JSON or a missing data array gives
// zero records, as does a file that cannot be opened.
int AppLocalStorage::loadProtocols(const QString& path) const {
    QFile file;
    if (!SafeFile::openForReading(file, path))
        return 0;
    return emitProtocols(dataOf(QJsonDocument::fromJson(file.readAll()).object()));
}

int AppLocalStorage::loadDevices(const QString& path) const {
    QFile file;
    if (!SafeFile::openForReading(file, path))
        return 0;
    return emitDevices(dataOf(QJsonDocument::fromJson(file.readAll()).object()));
}

// ---------------------------------------------------------------------------
// Writing (main thread)

QString AppLocalStorage::saveProtocols(ProgramList programList, QString fileName) {
    // An empty name means the library file itself; any other name is an export target.
    const bool libraryFile = fileName.isEmpty();
    QString path = fileName;
    if (libraryFile) {
        qWarning() << "Name of protocols file is empty";
        path = m_library.path;
        // A held library save returns no error text; the caller learns through heldSaveReleased
        // when it can retry.
        if (!m_writesReleased) {
            // Writing now would replace the stored library with the part of it
            // that has been loaded so far.
            qInfo() << "Library write held until loading completes";
            m_saveHeld = true;
            return {};
        }
    } else if (const QString refused = exportTargetError(path); !refused.isEmpty()) {
        qWarning() << "Could not save protocols V3 to:" << path << refused;
        return refused;
    }
    qInfo() << "Store protocols in" << path;

    QJsonArray data;
    // Null programs are skipped without a message; invalid ones are skipped with a log line.
    for (const ProgramPtr& program : programList) {
        if (program && program->isValid())
            data.append(program->toStorageJson());
        else if (program) {
            const LogSubject about(QStringLiteral("program %1").arg(program->programId()));
            qWarning() << "Invalid program not stored:" << program->programId();
        }
    }
    // Kept records go after the valid programs and only into the library file, never into an
    // export.
    if (libraryFile)
        for (const QJsonValue& record : std::as_const(m_unreadableRecords))
            data.append(record);

    // The first successful library write of a run copies the previous file to the backup name;
    // later writes keep that first copy. A failed copy is logged but does not stop the write.
    if (libraryFile && !m_backupKept && QFileInfo(path).isFile()) {
        QString error;
        if (!SafeFile::copy(path, path + DataFolder::BACKUP_SUFFIX, &error))
            qWarning() << "Could not keep a backup of" << path << error;
    }
    QString error;
    if (!SafeFile::write(path, wrap(data, PROTOCOLS_FILE_VERSION), &error)) {
        qWarning() << "Could not save protocols V3 to:" << path << error;
        return tr("The programs could not be saved to %1: %2").arg(path, error);
    }
    // Set only after a successful write, so after a failed write the next one takes the backup
    // again.
    if (libraryFile)
        m_backupKept = true;
    return {};
}

QString AppLocalStorage::saveDevices(PCRDeviceList deviceList) const {
    const QString& path = m_devices.path;
    // Unlike a library save, a device save before loading completes is refused with an error
    // instead of being held.
    if (!m_writesReleased) {
        // Writing now would replace the records that have not been read yet.
        qWarning() << "Device file not written before loading completes:" << path;
        return tr("The devices could not be saved to %1: %2")
            .arg(path, tr("the stored devices are still being read"));
    }
    QJsonArray data;
    for (const PCRDevicePtr& device : deviceList)
        if (device)
            data.append(device->toJsonObject());
    QString error;
    if (!SafeFile::write(path, wrap(data, DEVICES_FILE_VERSION), &error)) {
        qWarning() << "Could not save devices to:" << path << error;
        return tr("The devices could not be saved to %1: %2").arg(path, error);
    }
    return {};
}

// Returns an empty string on success, otherwise a message for the user.
QString AppLocalStorage::exportRunData(PCRDevicePtr device, QUrl exportTargetFile) {
    if (!device)
        return tr("Device is incorrect");
    // The name chosen is refused as a target too: the library file, which has
    // no extension, is never the start of a run record's name.
    const QString path = runDataPath(exportTargetFile);
    for (const QString& target : {exportTargetFile.toLocalFile(), path})
        if (const QString refused = exportTargetError(target); !refused.isEmpty())
            return refused;

    const TempChartDataContainer* points = device->getTempChartData();
    QByteArray csv("\"time\",\"temp\"\n");
    // About 20 bytes per row is an estimate for two numbers with three decimals plus separators.
    csv.reserve(csv.size() + points->count() * 20);
    for (int i = 0; i < points->count(); ++i) {
        // For example, time 12.5 and temperature 95 give the row "12.500,95.000".
        csv += QByteArray::number(points->timeAt(i), 'f', sc_csvPrecision);
        csv += ',';
        csv += QByteArray::number(points->tempAt(i), 'f', sc_csvPrecision);
        csv += '\n';
    }
    QString error;
    if (!SafeFile::write(path, csv, &error))
        return tr("Cannot open file to write: %1").arg(error);
    return {};
}

// ---------------------------------------------------------------------------
// Exchange files (main thread)

QString AppLocalStorage::basePath(const QUrl& fileUrl) {
    // Removes the last suffix with its dot: "/a/run.plfx" gives "/a/run", and a name without a
    // suffix is kept whole.
    const QString path = fileUrl.toLocalFile();
    const QString suffix = QFileInfo(path).suffix();
    return suffix.isEmpty() ? path : path.left(path.size() - suffix.size() - 1);
}

QString AppLocalStorage::runDataPath(const QUrl& fileUrl) {
    QString path = fileUrl.toLocalFile();
    // A name that already ends in ".csv", in any letter case, is kept, and an empty name stays
    // empty for exportTargetError to refuse. Any other suffix stays: "run.txt" gives
    // "run.txt.csv".
    if (path.isEmpty() ||
        QFileInfo(path).suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0)
        return path;
    // A name that ends in dots ("run.") gives "run.csv", not "run..csv"; a name of
    // dots only keeps them.
    const qsizetype nameStart = path.lastIndexOf(QLatin1Char('/')) + 1;
    qsizetype end = path.size();
    while (end > nameStart && path.at(end - 1) == QLatin1Char('.'))
        --end;
    if (end > nameStart)
        path.truncate(end);
    return path + QStringLiteral(".csv");
}

// Returns an empty string when the path may be written, otherwise the reason for the user. With
// logRefusal false, callers that only prepare a question can test without logging.
QString AppLocalStorage::exportTargetError(const QString& path, bool logRefusal) {
    if (path.isEmpty())
        return tr("Export file is incorrect.");
    QString own;
    switch (DataFolder::ownFile(path)) {
    case DataFolder::OwnFile::None:
        break;
    case DataFolder::OwnFile::Library:
        own = tr("the file belongs to the library");
        break;
    case DataFolder::OwnFile::Devices:
        own = tr("the file holds the list of known devices");
        break;
    case DataFolder::OwnFile::Settings:
        own = tr("the file holds the application's settings");
        break;
    case DataFolder::OwnFile::KeptAside:
        own = tr("the application kept the file aside");
        break;
    }
    // The log file is compared only when no own-file kind matched, and not at all when no log file
    // is in use.
    const QString log = Logger::currentLogFile();
    if (own.isEmpty() && !log.isEmpty() && DataFolder::isSameFile(path, log))
        own = tr("the file is the application's log");
    if (!own.isEmpty()) {
        if (logRefusal)
            qWarning() << "Export refused, the target is a file of the application:" << path;
        return tr("Cannot open file to write: %1").arg(own);
    }
    // A link another user planted in a shared folder is not followed to the
    // user's own files, and the user is asked nothing about replacing it.
    if (const QString link = SafeFile::refusedLink(path); !link.isEmpty()) {
        if (logRefusal)
            qWarning() << "Export refused:" << link;
        return tr("Cannot open file to write: %1").arg(link);
    }
    // A folder, FIFO or device in the file's place is never replaced.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        if (logRefusal)
            qWarning() << "Export refused, the target is not a regular file:" << path;
        return tr("Cannot open file to write: %1").arg(path);
    }
    return {};
}

QStringList AppLocalStorage::existingExportFiles(const QUrl& exportFileUrl) {
    QStringList existing;
    const QString base = basePath(exportFileUrl);
    // A pair that will be refused is not asked about.
    for (const QString& path : {exportFileUrl.toLocalFile(), base + PROTOCOLS_EXTENSION_V1,
                                base + PROTOCOLS_EXTENSION_V3})
        if (!exportTargetError(path, false).isEmpty())
            return {};
    // Only existing files of the pair are listed; the chosen name itself is listed only when it is
    // one of them.
    for (const QString& extension : {PROTOCOLS_EXTENSION_V1, PROTOCOLS_EXTENSION_V3})
        if (const QString written = existingWrittenFile(base + extension); !written.isEmpty())
            existing.append(written);
    return existing;
}

QStringList AppLocalStorage::existingRunDataFiles(const QUrl& fileUrl) {
    const QString path = runDataPath(fileUrl);
    // A name that will be refused is not asked about.
    for (const QString& target : {fileUrl.toLocalFile(), path})
        if (!exportTargetError(target, false).isEmpty())
            return {};
    const QString written = existingWrittenFile(path);
    return written.isEmpty() ? QStringList{} : QStringList{written};
}

QString AppLocalStorage::existingWrittenFile(const QString& path) {
    // The question names the file the export would replace, which is not the
    // name chosen when a link on the way leads elsewhere.
    const QString written = SafeFile::writtenPath(path);
    // An empty path from SafeFile, or a target that does not exist yet, means nothing would be
    // replaced, so no question is asked.
    return !written.isEmpty() && QFileInfo::exists(written) ? written : QString();
}

QString AppLocalStorage::exportProtocols(ProgramList programList, QUrl exportFileUrl) {
    // When both are missing, the message about the empty list wins.
    if (programList.isEmpty() || exportFileUrl.toLocalFile().isEmpty()) {
        qInfo() << "Nothing to export";
        return programList.isEmpty() ? tr("There are no programs to export.")
                                     : tr("Export file is incorrect.");
    }
    qInfo() << "Export protocols to" << exportFileUrl;
    const QString base = basePath(exportFileUrl);

    ProgramList all;
    ProgramList generation1;
    // Generation-1 programs go into both files and generation-3 and -4 programs only into the
    // ".plfx" file; a program with any other minimum firmware goes into neither.
    for (const ProgramPtr& program : programList) {
        if (!program)
            continue;
        const QString firmware = program->minimumFirmwareVer();
        if (firmware == PCR::FIRMWARE_V1)
            generation1.append(program);
        if (firmware == PCR::FIRMWARE_V1 || firmware == PCR::FIRMWARE_V3 ||
            firmware == PCR::FIRMWARE_V4)
            all.append(program);
    }

    QString errors;
    const QString plfPath = base + PROTOCOLS_EXTENSION_V1;
    const QString plfxPath = base + PROTOCOLS_EXTENSION_V3;
    // Nothing is written when the chosen file or either file of the pair is refused.
    for (const QString& path : {exportFileUrl.toLocalFile(), plfPath, plfxPath}) {
        const QString refused = exportTargetError(path);
        if (!refused.isEmpty())
            return refused;
    }
    // Both writes run even when the first one fails, and their messages are joined. The ".plf"
    // export is called even when the generation-1 list is empty.
    appendError(&errors, m_exporter->exportProgramLibraryToFile(plfPath, generation1));
    // Because the name is not empty, saveProtocols writes this file without holding, backup or
    // kept records.
    appendError(&errors, saveProtocols(all, plfxPath));
    // Sizes are logged even after a failed write; a file that does not exist logs size 0.
    qInfo() << "V1 file size:" << QFileInfo(plfPath).size() << plfPath;
    qInfo() << "V3 file size:" << QFileInfo(plfxPath).size() << plfxPath;
    return errors;
}

QString AppLocalStorage::importProtocols(QUrl importFileUrl) {
    const QString base = basePath(importFileUrl);
    const QString chosen = importFileUrl.toLocalFile();
    // No name is no file: the pair is never looked for in the working folder.
    if (chosen.isEmpty()) {
        qInfo() << "Nothing to import.";
        return tr("No program library was found at %1.").arg(chosen);
    }
    QList<QUrl> urls;
    // The ".plfx" file goes first: its records carry favourite and use data, and
    // the same programs from the ".plf" file are then recognised as duplicates.
    for (const QString& extension : {PROTOCOLS_EXTENSION_V3, PROTOCOLS_EXTENSION_V1}) {
        // The chosen file is used as it is only when it is exactly the base plus this extension
        // and it exists; for example, choosing "run.PLFX" keeps that name for the ".plfx" entry.
        // Otherwise the folder is searched for the base plus the extension in any letter case.
        const bool chosenFits = chosen.size() == base.size() + extension.size() &&
                                chosen.endsWith(extension, Qt::CaseInsensitive) &&
                                QFileInfo::exists(chosen);
        const QString path = chosenFits ? chosen : findCaseInsensitive(base + extension);
        if (!path.isEmpty())
            urls.append(QUrl::fromLocalFile(path));
    }
    // Either file alone is enough; an error is returned only when neither is found.
    if (urls.isEmpty()) {
        qInfo() << "Nothing to import.";
        return tr("No program library was found at %1.").arg(chosen);
    }
    return importProtocols(urls);
}

// Files are imported in list order. A name with any other suffix is skipped without a message, and
// the error texts of failed files are joined.
QString AppLocalStorage::importProtocols(const QList<QUrl>& importFileUrls) {
    if (importFileUrls.isEmpty()) {
        qInfo() << "Nothing to import.";
        return {};
    }
    QString errors;
    for (const QUrl& url : importFileUrls) {
        qInfo() << "Importing from:" << url;
        const QString path = url.toLocalFile();
        // A ".plfx" name never ends in ".plf", so both branches cannot match the same file.
        if (path.endsWith(PROTOCOLS_EXTENSION_V1, Qt::CaseInsensitive))
            appendError(&errors, m_exporter->importProgramLibraryFromFile(path));
        else if (path.endsWith(PROTOCOLS_EXTENSION_V3, Qt::CaseInsensitive))
            appendError(&errors, importPlfx(path));
    }
    return errors;
}

QString AppLocalStorage::importPlfx(const QString& path) {
    // A file that has vanished since it was chosen gives no error and no programs.
    if (!QFileInfo::exists(path))
        return {};
    QString error;
    const QJsonObject root = readObject(path, &error);
    // A document whose data key is missing or not an array is refused as a whole.
    if (error.isEmpty() && !root.value(sc_dataKey).isArray())
        error = QStringLiteral("no program list");
    if (!error.isEmpty()) {
        qWarning() << "Import error:" << path << error;
        return tr("%1 could not be read: %2").arg(QFileInfo(path).fileName(), error);
    }
    // Records are handed on without the library's validity test, and the count is not used.
    emitProtocols(dataOf(root));
    return {};
}

// Expects JSON text in the wrapped layout. Malformed text or a missing data array gives no
// programs, and an empty string is still returned.
QString AppLocalStorage::importProtocols(QString data) {
    emitProtocols(dataOf(QJsonDocument::fromJson(data.toUtf8()).object()));
    return {};
}
