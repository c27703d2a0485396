#include "datafolder.h"

#include <utility>

#include <QFileInfo>
#include <QStandardPaths>

QString DataFolder::PATH;
const QString DataFolder::SETTINGS_FILE_NAME = QStringLiteral("settings.ini");
const QString DataFolder::PROTOCOLS_FILE_NAME = QStringLiteral("protocols0");
const QString DataFolder::DEVICES_FILE_NAME = QStringLiteral("devices0");
const QString DataFolder::BACKUP_SUFFIX = QStringLiteral(".bak");

void DataFolder::initialize() {
    const QDir documents(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    PATH = documents.filePath(QStringLiteral("QuorvinData"));
}

QDir DataFolder::dir() {
    return QDir(PATH);
}

QString DataFolder::filePath(const QString& name) {
    return QFileInfo(dir(), name).absoluteFilePath();
}

namespace {
// The file a path leads to once the links of the file and of its folder are
// followed; a file that does not exist yet is named in its folder's real path.
QString resolved(const QString& path) {
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? info.absoluteFilePath() : QDir(folder).filePath(info.fileName());
}
} // namespace

bool DataFolder::isSameFile(const QString& path, const QString& other) {
    return QFileInfo(path).absoluteFilePath() == QFileInfo(other).absoluteFilePath() ||
           resolved(path) == resolved(other);
}

DataFolder::OwnFile DataFolder::ownFile(const QString& path) {
    if (path.isEmpty() || PATH.isEmpty())
        return OwnFile::None;
    const std::pair<QString, OwnFile> owns[] = {
        {PROTOCOLS_FILE_NAME, OwnFile::Library},
        {PROTOCOLS_FILE_NAME + BACKUP_SUFFIX, OwnFile::Library},
        {DEVICES_FILE_NAME, OwnFile::Devices},
        {SETTINGS_FILE_NAME, OwnFile::Settings}};
    for (const auto& [name, kind] : owns)
        if (isSameFile(path, filePath(name)))
            return kind;
    // A kept-aside file is one of the folder's own names followed by ".bad-".
    const QFileInfo target(resolved(path));
    if (!isSameFile(target.absolutePath(), PATH))
        return OwnFile::None;
    for (const auto& [name, kind] : owns)
        if (target.fileName().startsWith(name + QStringLiteral(".bad-")))
            return OwnFile::KeptAside;
    return OwnFile::None;
}
