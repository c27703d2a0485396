#include "datafolder.h"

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

bool DataFolder::isOwnFile(const QString& path) {
    if (path.isEmpty() || PATH.isEmpty())
        return false;
    const QString target = resolved(path);
    for (const QString& name : {PROTOCOLS_FILE_NAME, PROTOCOLS_FILE_NAME + BACKUP_SUFFIX,
                                DEVICES_FILE_NAME, SETTINGS_FILE_NAME}) {
        const QString own = filePath(name);
        if (QFileInfo(path).absoluteFilePath() == own || target == resolved(own))
            return true;
    }
    return false;
}
