#pragma once

#include <QDir>
#include <QString>

// The data folder: "QuorvinData" in the user's documents folder, where the
// application keeps its own files (the settings, the library and the device
// file). Its path is fixed once at start-up, before any of them is used; both
// the settings store and the storage object build their paths from here.
class DataFolder {
public:
    // Fixes the path; creates nothing on disk.
    static void initialize();
    static QDir dir();
    static QString filePath(const QString& name);

    // The files the application keeps in the folder, which no export may replace.
    enum class OwnFile { None, Library, Devices, Settings, KeptAside };
    // Which of them the path names (directly or through a link); the kept-aside
    // files are the unusable ones renamed "<name>.bad-..." beside them.
    static OwnFile ownFile(const QString& path);
    // Whether two paths lead to the same file once links are followed; a file
    // that does not exist yet is named in its folder's real path.
    static bool isSameFile(const QString& path, const QString& other);

    static const QString SETTINGS_FILE_NAME;
    static const QString PROTOCOLS_FILE_NAME;
    static const QString DEVICES_FILE_NAME;
    static const QString BACKUP_SUFFIX;

    // Empty until initialize() runs.
    static QString PATH;
};
