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

    // Whether the path names one of the files the application keeps in the
    // folder (directly or through a link), which no export may replace.
    static bool isOwnFile(const QString& path);

    static const QString SETTINGS_FILE_NAME;
    static const QString PROTOCOLS_FILE_NAME;
    static const QString DEVICES_FILE_NAME;
    static const QString BACKUP_SUFFIX;

    // Empty until initialize() runs.
    static QString PATH;
};
