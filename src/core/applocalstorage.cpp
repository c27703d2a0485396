#include "applocalstorage.h"

#include <QStandardPaths>

QString AppLocalStorage::STORAGE_PATH;
const QString AppLocalStorage::PROTOCOLS_FILE_NAME = QStringLiteral("protocols0");
const QString AppLocalStorage::DEVICES_FILE_NAME = QStringLiteral("devices0");
const QString AppLocalStorage::PROTOCOLS_EXTENSION_V1 = QStringLiteral(".plf");
const QString AppLocalStorage::PROTOCOLS_EXTENSION_V3 = QStringLiteral(".plfx");
const QVersionNumber AppLocalStorage::PROTOCOLS_FILE_VERSION(0, 0, 5);
const QVersionNumber AppLocalStorage::DEVICES_FILE_VERSION(0, 0, 3);
const QString AppLocalStorage::sc_versionKey = QStringLiteral("version");
const QString AppLocalStorage::sc_dataKey = QStringLiteral("data");

AppLocalStorage::AppLocalStorage(QObject* parent)
    : QObject(parent) {
    const QDir dir(STORAGE_PATH);
    if (!QFileInfo(STORAGE_PATH).isDir() && !dir.mkpath(QStringLiteral(".")))
        qCritical() << "Could not create storage path" << STORAGE_PATH;
}

void AppLocalStorage::initialize() {
    const QDir documents(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    STORAGE_PATH = documents.filePath(QStringLiteral("QuorvinData"));
}

QDir AppLocalStorage::storageDir() {
    return QDir(STORAGE_PATH);
}
