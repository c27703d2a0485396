#pragma once

#include <atomic>

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVersionNumber>

#include "core/pcrdevice.h"
#include "core/program.h"

class ProgramExporter;

// The only code that reads and writes the application's storage files: the
// library file and the device file of the data folder, the exchange-file pair
// (".plfx" with every program, ".plf" with the generation-1 programs) and the
// run-data CSV.
//
// It lives on the storage thread, where the start-up load runs; every other
// operation is called directly from the main thread and uses only the class
// constants, the storage files' paths taken when the object was made and its
// arguments. Every write goes through a temporary file and returns an error text,
// empty on success.
class AppLocalStorage : public QObject {
    Q_OBJECT
public:
    explicit AppLocalStorage(QObject* parent = nullptr);
    ~AppLocalStorage() override;

    // The data folder (kept by DataFolder): initialize() fixes its path once at
    // start-up, before the settings store or any storage file is used.
    static void initialize();
    static QDir storageDir();

    bool isLoadComplete() const { return m_loadComplete; }

    bool isSupportedFileVersion(const QString& path, const QVersionNumber& version) const;
    int loadProtocols(const QString& path) const;
    int loadDevices(const QString& path) const;
    // Keeps an unusable storage file aside under a ".bad-" name; never deletes.
    // Returns the name it was kept under, empty when nothing was moved.
    QString removeUnsupportedFile(const QString& path) const;

    QString importProtocols(const QList<QUrl>& importFileUrls);
    // The chosen file's path without its extension.
    static QString basePath(const QUrl& fileUrl);
    // The files of the exchange-file pair of the chosen file that already exist,
    // so that the user can be asked before they are overwritten; none for a pair
    // that will be refused. Each is named as the file written, once the links on
    // its way are followed.
    static QStringList existingExportFiles(const QUrl& exportFileUrl);
    // Why a file may not be written as an export, empty when it may: an empty
    // name, one of the application's own files (storage files, the files it kept
    // aside, its current log), or a path that is not a regular file (a folder, a
    // FIFO, a device). The refusal is logged unless only asked about.
    static QString exportTargetError(const QString& path, bool logRefusal = true);
    // The path that run data chosen to be saved under the file's name are written
    // to: a name that does not end in ".csv" (in any case) gets it, the extension
    // of the save dialog's filter; dots that end the name are dropped first.
    static QString runDataPath(const QUrl& fileUrl);
    // The run-data file that an export to the chosen name would replace, so that
    // the user can be asked first, named as the file written once the links on its
    // way are followed; none for a name that will be refused.
    static QStringList existingRunDataFiles(const QUrl& fileUrl);

    static QString& STORAGE_PATH;
    static const QString& PROTOCOLS_FILE_NAME;
    static const QString& DEVICES_FILE_NAME;
    static const QString PROTOCOLS_EXTENSION_V1;
    static const QString PROTOCOLS_EXTENSION_V3;
    static const QVersionNumber PROTOCOLS_FILE_VERSION;
    static const QVersionNumber DEVICES_FILE_VERSION;
    // Constants with nothing to destroy: a load left running at exit may still read them.
    static constexpr QLatin1StringView sc_versionKey{"version"};
    static constexpr QLatin1StringView sc_dataKey{"data"};

signals:
    void loadedProtocol(QJsonObject protocolData) const;
    void loadedDevice(QJsonObject deviceJson) const;
    void loadCompleted() const;
    // Records of the library file that give no valid program; they are kept
    // unchanged in the file by every later write. Emitted once per load.
    void unreadableRecordsKept(int count) const;
    // A write of the library file was asked for before the loaded programs had
    // all reached the main thread; it was held and should be asked for again now.
    void heldSaveReleased() const;
    // A storage file of the start-up load could not be used and was kept aside
    // under keptAs (empty when it could not be moved).
    void fileSetAside(QString path, QString keptAs) const;

public slots:
    void loadData();
    QString saveProtocols(ProgramList programList, QString fileName = QString());
    // Writes the device file with the records of the devices; an error text, empty on
    // success. Held, like library writes, until the start-up load has completed.
    QString saveDevices(PCRDeviceList deviceList) const;
    QString importProtocols(QUrl importFileUrl);
    QString importProtocols(QString data);
    QString exportProtocols(ProgramList programList, QUrl exportFileUrl);
    QString exportRunData(PCRDevicePtr device, QUrl exportTargetFile);

private:
    // The file a write to the path would replace, when it exists.
    static QString existingWrittenFile(const QString& path);
    enum class FileState { Missing, Unreadable, Unparsable, WrongVersion, Usable };
    // A storage file: its path in the data folder and the version it is written in.
    struct StorageFile {
        QString path;
        QVersionNumber version;
    };

    static QString storageFilePath(const QString& name);
    static QByteArray wrap(const QJsonArray& data, const QVersionNumber& version);
    static QJsonArray dataOf(const QJsonObject& root);
    static QJsonObject readObject(const QString& path, QString* errorText);
    // The JSON object of a file's content; the error text is set when the content
    // is no JSON object.
    static QJsonObject parseObject(const QByteArray& content, QString* errorText);
    FileState readStorageFile(const QString& path, const QVersionNumber& version,
                              QJsonObject* root) const;
    bool loadStorageFile(const StorageFile& file,
                         int (AppLocalStorage::*emitRecords)(const QJsonArray&) const);
    int emitProtocols(const QJsonArray& data) const;
    int emitStoredProtocols(const QJsonArray& data) const;
    int emitDevices(const QJsonArray& data) const;
    QString importPlfx(const QString& path);
    void releaseHeldWrites();
    static bool isInterrupted();

    // Taken when the object is made: a load that shut-down leaves running reads only
    // these, never the process's own path and names, which exit destroys.
    const StorageFile m_library;
    const StorageFile m_devices;
    ProgramExporter* m_exporter = nullptr;
    std::atomic<bool> m_loadComplete{false};
    // Library writes wait until the main thread has received every loaded record.
    std::atomic<bool> m_writesReleased{false};
    bool m_saveHeld = false;
    // Filled by the start-up load (storage thread) before writes are released.
    mutable QJsonArray m_unreadableRecords;
    bool m_backupKept = false;
};
