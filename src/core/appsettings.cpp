#include "appsettings.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QMetaEnum>

#include "core/datafolder.h"
#include "core/safefile.h"
#include "core/translation.h"

QString AppSettings::s_keptAsidePath;
QString AppSettings::s_leftInPlacePath;
bool AppSettings::s_valuesKept = false;

AppSettings::AppSettings(const QString& fileName)
    : QSettings(setAsideUnusable(fileName), QSettings::IniFormat)
    , m_filePath(fileName) {
    if (!s_leftInPlacePath.isEmpty()) {
        qCritical() << "Settings file left unread, defaults are used and no setting is saved:"
                    << m_filePath;
        return;
    }
    qInfo() << "Settings loaded from:" << m_filePath;
    if (status() != QSettings::NoError)
        qWarning() << "Settings file could not be read whole, the values read are used:"
                   << m_filePath;
}

AppSettings* AppSettings::instance() {
    if (DataFolder::PATH.isEmpty())
        qCritical() << "Settings used before the data folder was set";
    static AppSettings settings(DataFolder::dir().filePath(DataFolder::SETTINGS_FILE_NAME));
    return &settings;
}

QString AppSettings::keptAsidePath() {
    instance();
    return s_keptAsidePath;
}

bool AppSettings::valuesKept() {
    instance();
    return s_valuesKept;
}

QString AppSettings::leftInPlacePath() {
    instance();
    return s_leftInPlacePath;
}

QVariant AppSettings::value(const QString& key, const QVariant& defaultValue) {
    return instance()->_value(key, defaultValue);
}

QVariant AppSettings::value(Setting setting, const QVariant& defaultValue) {
    return value(settingString(setting), defaultValue);
}

bool AppSettings::setValue(const QString& key, const QVariant& value) {
    qInfo() << "Setting value:" << key << "to:" << value.toString();
    AppSettings* settings = instance();
    if (settings->_setValue(key, value))
        return true;
    emit settings->writeFailed(settings->m_filePath);
    return false;
}

bool AppSettings::setValue(Setting setting, const QVariant& value) {
    return setValue(settingString(setting), value);
}

QString AppSettings::settingString(Setting setting) {
    return QString::fromLatin1(QMetaEnum::fromType<Setting>().valueToKey(setting));
}

QVariant AppSettings::_value(const QString& key, const QVariant& defaultValue) const {
    return QSettings::value(key, defaultValue);
}

namespace {
constexpr int sc_noMode = -1;

// The permission bits of a file; sc_noMode when it cannot be asked.
int fileMode(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return sc_noMode;
    return int(status.st_mode & 07777);
}

bool setFileMode(const QString& path, int mode) {
    return mode != sc_noMode && ::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0;
}

// A second name for a file: a hard link, which writes no data, or a copy where
// the file system has no hard links.
bool linkFile(const QString& from, const QString& to) {
    QFile::remove(to);
    return ::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0 ||
           SafeFile::copy(from, to);
}

// A name beside the file that no earlier settings object has read.
QString freshName(const QString& path) {
    static QAtomicInt counter;
    return QStringLiteral("%1.check-%2-%3")
        .arg(path)
        .arg(QCoreApplication::applicationPid())
        .arg(counter.fetchAndAddRelaxed(1));
}

// Reads the settings file through a new name, since settings objects share what they
// read of one path, and hands them to read; false when no second name could be made.
bool readThroughNewName(const QString& path, const std::function<void(const QSettings&)>& read) {
    const QString check = freshName(path);
    const bool linked = linkFile(path, check);
    if (linked) {
        const QSettings stored(check, QSettings::IniFormat);
        read(stored);
    }
    QFile::remove(check);
    return linked;
}
} // namespace

bool AppSettings::_setValue(const QString& key, const QVariant& value) {
    // The settings are written through QSaveFile, whose commit() misses a write
    // that fails when the file is flushed (a full disk). The old file is kept
    // under a second name until the new one has been read back whole.
    const QString& path = m_filePath;
    if (!s_leftInPlacePath.isEmpty()) {
        qWarning() << "Could not write setting" << key << "to:" << path
                   << "(the file there cannot be used and is left as it is)";
        return false;
    }
    const QString kept = path + QStringLiteral(".old");
    const bool hadFile = QFileInfo::exists(path);
    // Qt's settings object writes a new file and gives its owner the right to
    // write it: the mode the person gave the file is given back.
    const int mode = hadFile ? fileMode(path) : sc_noMode;
    if (hadFile && !linkFile(path, kept)) {
        qWarning() << "Could not write setting" << key << "to:" << path
                   << "(the present file cannot be kept)";
        return false;
    }
    const bool hadKey = contains(key);
    const QVariant previous = QSettings::value(key);
    QSettings::setValue(key, value);
    sync();
    // The file itself is asked, not status(), which keeps the first error for
    // good, so that a write succeeds again once the disk can take it.
    const bool written = isStoredWhole(key);
    if (!written) {
        // The value in use stays the one the file holds. Synced at once, so that
        // nothing is left pending for an unchecked write at exit; whatever that
        // write leaves is replaced by the kept file.
        if (hadKey)
            QSettings::setValue(key, previous);
        else
            remove(key);
        sync();
        const bool restored = hadFile ? std::rename(QFile::encodeName(kept).constData(),
                                                    QFile::encodeName(path).constData()) == 0
                                      : QFile::remove(path);
        // A rename between two names of one file (the write never replaced it)
        // succeeds and leaves both.
        if (hadFile && restored)
            QFile::remove(kept);
        qWarning() << "Could not write setting" << key << "to:" << path
                   << (restored ? "(the previous file is kept)" : "");
        return false;
    }
    QFile::remove(kept);
    if (mode != sc_noMode && fileMode(path) != mode && !setFileMode(path, mode))
        qWarning() << "Could not give the settings file its mode back:" << path;
    return true;
}

namespace {
// Enough of the file's start to tell whether it holds anything at all.
constexpr qint64 sc_contentProbeBytes = 64 * 1024;

bool isApplicationKey(const QString& key) {
    const QMetaEnum settings = QMetaEnum::fromType<AppSettings::Setting>();
    return settings.keyToValue(key.toLatin1().constData()) >= 0;
}

// The application's keys among the settings, sorted.
QStringList applicationKeys(const QSettings& settings) {
    QStringList keys = settings.allKeys();
    keys.erase(std::remove_if(keys.begin(), keys.end(),
                              [](const QString& key) { return !isApplicationKey(key); }),
               keys.end());
    keys.sort();
    return keys;
}

// Why a file that Qt can open cannot be used as the settings file; empty when it can.
QString unusableReason(const QSettings& stored, bool holdsSomething) {
    const QStringList keys = stored.allKeys();
    // Qt reads every line it can parse and reports the others as a format
    // error; an empty file holds no values and no error.
    if (keys.isEmpty() && stored.status() != QSettings::NoError)
        return QStringLiteral("no setting in it can be read");
    // Random bytes, a picture or text in another encoding give Qt keys of
    // their own, none of them the application's (a key of an empty section is
    // held under a name of its own too).
    if (holdsSomething && std::none_of(keys.cbegin(), keys.cend(), isApplicationKey))
        return QStringLiteral("none of the application's settings is in it");
    return {};
}

// The values of the settings file that Qt writes back as it read them, the
// application's own always among them. A key with doubled slashes or of a
// section that Qt writes under another name ("[%GenEral]" comes back as
// "[%General]") is written back under another key: every later write would then
// differ from what is held. Qt's way of writing is tried on a copy of the file,
// which is read again. Every value is given when no copy can be made.
QVariantMap valuesWrittenBackAsRead(const QString& path, const QSettings& stored) {
    QVariantMap values;
    for (const QString& key : stored.allKeys())
        if (stored.contains(key) || isApplicationKey(key))
            values.insert(key, stored.value(key));
    const QString copy = freshName(path);
    if (SafeFile::copy(path, copy)) {
        {
            // A change and its undoing, each written, make Qt write the file anew.
            const QString probe = QStringLiteral("writeBackProbe");
            QSettings rewritten(copy, QSettings::IniFormat);
            rewritten.setValue(probe, 0);
            rewritten.sync();
            rewritten.remove(probe);
            rewritten.sync();
        }
        readThroughNewName(copy, [&](const QSettings& again) {
            for (auto it = values.begin(); it != values.end();) {
                if (!isApplicationKey(it.key()) && again.value(it.key()) != it.value())
                    it = values.erase(it);
                else
                    ++it;
            }
        });
    }
    QFile::remove(copy);
    return values;
}

// Writes the values to a new file that replaces the one at the path, which is
// kept aside. Returns where it was kept; empty, with the file left as it was,
// when the new one could not be written whole or the old one not set aside.
QString writeAnew(const QString& path, const QVariantMap& values) {
    const QString fresh = freshName(path);
    {
        QSettings written(fresh, QSettings::IniFormat);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            written.setValue(it.key(), it.value());
        written.sync();
    }
    bool whole = false;
    readThroughNewName(fresh, [&](const QSettings& stored) {
        whole = stored.status() == QSettings::NoError &&
                std::all_of(values.keyBegin(), values.keyEnd(), [&](const QString& key) {
                    return stored.value(key) == values.value(key);
                });
    });
    const QString kept = whole ? SafeFile::moveAside(path) : QString();
    if (!kept.isEmpty() &&
        std::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()) == 0)
        return kept;
    if (!kept.isEmpty())
        std::rename(QFile::encodeName(kept).constData(), QFile::encodeName(path).constData());
    QFile::remove(fresh);
    return {};
}
} // namespace

QString AppSettings::setAsideUnusable(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return path;
    QString reason;
    QVariantMap values;
    bool writtenBackAsRead = true;
    {
        QFile file;
        if (SafeFile::openForReading(file, path, &reason)) {
            const bool holdsSomething = !file.read(sc_contentProbeBytes).trimmed().isEmpty();
            readThroughNewName(path, [&](const QSettings& stored) {
                reason = unusableReason(stored, holdsSomething);
                if (reason.isEmpty()) {
                    values = valuesWrittenBackAsRead(path, stored);
                    writtenBackAsRead = values.size() == stored.allKeys().size();
                }
            });
        }
    }
    if (reason.isEmpty() && writtenBackAsRead)
        return path;
    if (reason.isEmpty()) {
        // Only the lines that Qt would write back under other keys are left out.
        qCritical() << "Settings file holds lines that cannot be written back as read:" << path;
        s_keptAsidePath = writeAnew(path, values);
        if (s_keptAsidePath.isEmpty())
            qCritical() << "Settings file could not be written anew, it is used as it is:" << path;
        else
            s_valuesKept = true;
        return path;
    }
    qCritical() << "Settings file cannot be used:" << path << reason;
    s_keptAsidePath = SafeFile::moveAside(path);
    if (!s_keptAsidePath.isEmpty())
        return path;
    // Qt's settings object would open the file (and wait on a FIFO for good)
    // and write over it: it is given no file at all.
    s_leftInPlacePath = path;
    return {};
}

bool AppSettings::event(QEvent* event) {
    // Qt's settings object writes its changes again later from the event loop,
    // unchecked; every write here is made and checked by _setValue.
    if (event->type() == QEvent::UpdateRequest)
        return true;
    return QSettings::event(event);
}

bool AppSettings::isStoredWhole(const QString& written) const {
    bool whole = false;
    // Every line must be there, each key found under its own name with its value.
    // A key of another line may come back under another name (a section that Qt
    // writes differently), so only the application's keys and the one just written
    // must be found by name.
    readThroughNewName(m_filePath, [&](const QSettings& stored) {
        const QStringList keys = allKeys();
        const QStringList storedKeys = stored.allKeys();
        const auto same = [&](const QString& key) {
            return stored.value(key).toString() == QSettings::value(key).toString();
        };
        whole = storedKeys.size() == keys.size() &&
                applicationKeys(stored) == applicationKeys(*this) && same(written) &&
                std::all_of(keys.cbegin(), keys.cend(), [&](const QString& key) {
                    return !storedKeys.contains(key) || same(key);
                });
    });
    return whole;
}

namespace {
Translation::LanguageMap storedLanguage() {
    const int english = Translation::langIdFromLangMap(Translation::EN);
    return Translation::langMapFromLangId(AppSettings::value(AppSettings::langId, english).toInt());
}
} // namespace

bool AppSettings::isLanguageEnglish() {
    return storedLanguage() == Translation::EN;
}
bool AppSettings::isLanguageFrench() {
    return storedLanguage() == Translation::FR;
}
bool AppSettings::isLanguageRussian() {
    return storedLanguage() == Translation::RU;
}
bool AppSettings::isLanguageSpanish() {
    return storedLanguage() == Translation::ES;
}
