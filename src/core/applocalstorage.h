#pragma once

#include <QDir>
#include <QObject>
#include <QString>
#include <QVersionNumber>

// The storage object of the program library. Its class constants fix the data
// folder ("QuorvinData" in the documents folder) and the names and versions of
// the files kept there.
class AppLocalStorage : public QObject {
    Q_OBJECT
public:
    explicit AppLocalStorage(QObject* parent = nullptr);

    // Fixes the data folder path; called once at start-up, before the settings
    // store or any storage file is used. Creates nothing on disk.
    static void initialize();
    static QDir storageDir();

    static QString STORAGE_PATH;
    static const QString PROTOCOLS_FILE_NAME;
    static const QString DEVICES_FILE_NAME;
    static const QString PROTOCOLS_EXTENSION_V1;
    static const QString PROTOCOLS_EXTENSION_V3;
    static const QVersionNumber PROTOCOLS_FILE_VERSION;
    static const QVersionNumber DEVICES_FILE_VERSION;
    static const QString sc_versionKey;
    static const QString sc_dataKey;
};
