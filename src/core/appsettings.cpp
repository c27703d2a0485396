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
#include <QSet>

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

QVariant AppSettings::valueWithoutStore(const QString& key, const QVariant& defaultValue) {
    if (DataFolder::PATH.isEmpty())
        return defaultValue;
    const QString path = DataFolder::dir().filePath(DataFolder::SETTINGS_FILE_NAME);
    // Checked without waiting first: Qt's settings object would wait on a FIFO
    // for good. A read-only settings object takes no lock file and writes nothing.
    QFile file;
    if (!SafeFile::openForReading(file, path))
        return defaultValue;
    const QSettings stored(path, QSettings::IniFormat);
    return stored.value(key, defaultValue);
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
    if (!s_leftInPlacePath.isEmpty()) {
        qWarning() << "Could not write setting" << key << "to:" << m_filePath
                   << "(the file there cannot be used and is left as it is)";
        return false;
    }
    const QFileInfo info(m_filePath);
    const bool hadFile = info.exists();
    // Where the settings file is a link, Qt's settings object writes the file it
    // leads to: that file is the one kept and given back, under a name of the
    // application's own beside it, which no file of the person's there has.
    const QString linked = hadFile && info.isSymLink() ? info.canonicalFilePath() : QString();
    const QString path = linked.isEmpty() ? m_filePath : linked;
    const QString kept = linked.isEmpty() ? path + QStringLiteral(".old") : freshName(path);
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
// The most lines of one settings file that are each tried left out (see
// linesLost()); a file with more lines that Qt writes otherwise than they are
// written counts as one with a line lost, which costs only a needless notice.
constexpr int sc_maxLinesTried = 64;
const QByteArray sc_utf8ByteOrderMark = QByteArrayLiteral("\xEF\xBB\xBF");

bool isApplicationKey(const QString& key) {
    // keyToValue() reads a C string, which ends a key at a NUL byte in it: the
    // key must be the enumerator's name whole.
    const QMetaEnum settings = QMetaEnum::fromType<AppSettings::Setting>();
    const int setting = settings.keyToValue(key.toLatin1().constData());
    return setting >= 0 && key == QLatin1String(settings.valueToKey(setting));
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

// A key without a name: a line "=1", in the general section or another.
bool isEmptyKey(const QString& key) {
    return key.isEmpty() || key.endsWith(QLatin1Char('/'));
}

// Whether Qt looks a key it read up under that name: not one with a slash
// too many (doubled, leading or trailing) or a backslash, which it holds and
// writes back but never finds.
bool isLookedUp(const QString& key) {
    return !key.isEmpty() && !key.startsWith(QLatin1Char('/')) && !key.endsWith(QLatin1Char('/')) &&
           !key.contains(QLatin1String("//")) && !key.contains(QLatin1Char('\\'));
}

// Every key Qt read, each with its value where Qt looks it up.
QVariantMap readValues(const QSettings& settings) {
    QVariantMap values;
    for (const QString& key : settings.allKeys())
        values.insert(key, isLookedUp(key) ? settings.value(key) : QVariant());
    return values;
}

// Has Qt's settings object write the file at the path whole from what it read,
// with only the keys to keep among those it looks up. False when it could not
// write it.
bool writeWholeAnew(
    const QString& path,
    const std::function<bool(const QString&)>& keep = [](const QString&) { return true; }) {
    QSettings settings(path, QSettings::IniFormat);
    const QStringList keys = settings.allKeys();
    for (const QString& key : keys)
        if (isLookedUp(key) && !keep(key))
            settings.remove(key);
    QString probe = QStringLiteral("writeBackProbe");
    while (keys.contains(probe))
        probe += QLatin1Char('_');
    // A change and its undoing, each written, make Qt write the file anew.
    settings.setValue(probe, 0);
    settings.sync();
    settings.remove(probe);
    settings.sync();
    return settings.status() != QSettings::AccessError;
}

// What Qt makes of a settings text: the text it writes of what it read, and
// what it reads from that again. Not made when no copy could be written.
struct WrittenBack {
    QByteArray text;
    QVariantMap values;
    bool made = false;
};

WrittenBack writtenBackByQt(const QString& path, const QByteArray& content) {
    WrittenBack result;
    const QString copy = freshName(path);
    if (SafeFile::write(copy, content) && writeWholeAnew(copy)) {
        QFile file(copy);
        if (file.open(QIODevice::ReadOnly)) {
            result.text = file.readAll();
            result.made = readThroughNewName(
                copy, [&](const QSettings& again) { result.values = readValues(again); });
        }
    }
    QFile::remove(copy);
    return result;
}

// A line of a settings text, without its line end and the spaces around it,
// with the header of the section it stands in.
struct IniLine {
    QByteArray section;
    QByteArray text;
    bool operator==(const IniLine& other) const {
        return section == other.section && text == other.text;
    }
    friend size_t qHash(const IniLine& line, size_t seed = 0) {
        return qHashMulti(seed, line.section, line.text);
    }
};

bool isSectionHeader(const QByteArray& line) {
    return line.startsWith('[');
}

// The lines of a settings text, each without its line end. Qt ends a line at
// a carriage return as at a line feed.
QList<QByteArray> rawLines(const QByteArray& content) {
    QByteArray text = content.startsWith(sc_utf8ByteOrderMark)
                          ? content.mid(sc_utf8ByteOrderMark.size())
                          : content;
    text.replace("\r\n", "\n");
    text.replace('\r', '\n');
    return text.split('\n');
}

QList<IniLine> iniLines(const QList<QByteArray>& raw) {
    QList<IniLine> lines;
    QByteArray section = QByteArrayLiteral("[General]");
    for (const QByteArray& line : raw) {
        const QByteArray text = line.trimmed();
        if (isSectionHeader(text))
            section = text;
        lines.append({section, text});
    }
    return lines;
}

// Where a line may be cut without changing what Qt reads, if it gives Qt
// nothing from there on: its start (the whole line) and each semicolon, which
// starts a comment outside quotes.
QList<qsizetype> cutsToTry(const QByteArray& line) {
    QList<qsizetype> cuts{0};
    for (qsizetype at = line.indexOf(';'); at > 0; at = line.indexOf(';', at + 1))
        cuts.append(at);
    return cuts;
}

// Whether the settings text holds a line, or the end of one, that Qt does not
// write back: a line it cannot parse or passes over (a comment, a line
// without "="), a comment after a value, a key given again further on, a
// section without keys. A line that Qt writes back as it stands is kept; any
// other line is tried cut, and a part without which Qt writes the same text
// gave Qt nothing.
bool linesLost(const QString& path, const QByteArray& content, const QByteArray& writtenBack) {
    // Looked up once for every line: a set, so that a file of many lines is
    // checked in a time that grows with its length, not with its square.
    const QList<IniLine> writtenLines = iniLines(writtenBack.split('\n'));
    const QSet<IniLine> written(writtenLines.cbegin(), writtenLines.cend());
    const QList<QByteArray> raw = rawLines(content);
    const QList<IniLine> lines = iniLines(raw);
    // Each line is tried in the text with plain line ends; where Qt reads that
    // text otherwise, no line can be told apart.
    if (content.contains('\r')) {
        const WrittenBack plain = writtenBackByQt(path, raw.join('\n'));
        if (!plain.made || plain.text != writtenBack)
            return true;
    }
    int tried = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const IniLine& line = lines.at(i);
        if (line.text.isEmpty() || written.contains(line))
            continue;
        if (isSectionHeader(line.text)) {
            // A header counts for the lines of its section, each of them tried;
            // one without any is lost.
            const auto next =
                std::find_if(lines.cbegin() + i + 1, lines.cend(),
                             [](const IniLine& later) { return !later.text.isEmpty(); });
            if (next == lines.cend() || isSectionHeader(next->text))
                return true;
            continue;
        }
        for (const qsizetype cut : cutsToTry(raw.at(i))) {
            if (++tried > sc_maxLinesTried)
                return true;
            QList<QByteArray> shortened = raw;
            shortened[i].truncate(cut);
            const WrittenBack rest = writtenBackByQt(path, shortened.join('\n'));
            if (rest.made && rest.text == writtenBack)
                return true;
        }
    }
    return false;
}

// Whether Qt keeps a key it read when it writes the file anew: the
// application's keys always; any other with a name, found again under the same
// name with the same value.
bool keptOnWrite(const QString& key, const QVariantMap& read, const QVariantMap& readAgain) {
    return isApplicationKey(key) ||
           (!isEmptyKey(key) && readAgain.contains(key) && readAgain.value(key) == read.value(key));
}

// Whether the settings file at the path holds exactly the values given.
bool holdsExactly(const QString& path, const QVariantMap& values) {
    bool exact = false;
    readThroughNewName(path, [&](const QSettings& stored) {
        exact = stored.status() == QSettings::NoError && readValues(stored) == values;
    });
    return exact;
}

// Writes a new settings file beside the path that holds exactly the values
// to keep. Qt's own writing of what it read keeps every line it writes back as
// read; the lines of keys with no name and the keys not to keep are taken out
// of it. Where a key not to keep cannot be taken out (Qt never looks it up),
// the values Qt looks up are written on their own. Returns the new file's
// path; empty when no file could be written with the values.
QString writeBeside(const QString& path, const QByteArray& writtenBack, const QVariantMap& keep) {
    QList<QByteArray> lines = writtenBack.split('\n');
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](const QByteArray& line) { return line.startsWith('='); }),
                lines.end());
    const QString rewritten = freshName(path);
    if (SafeFile::write(rewritten, lines.join('\n')))
        writeWholeAnew(rewritten, [&](const QString& key) { return keep.contains(key); });
    if (holdsExactly(rewritten, keep))
        return rewritten;
    QFile::remove(rewritten);

    QVariantMap lookedUp;
    for (auto it = keep.cbegin(); it != keep.cend(); ++it)
        if (isLookedUp(it.key()))
            lookedUp.insert(it.key(), it.value());
    const QString written = freshName(path);
    {
        QSettings settings(written, QSettings::IniFormat);
        for (auto it = lookedUp.cbegin(); it != lookedUp.cend(); ++it)
            settings.setValue(it.key(), it.value());
        settings.sync();
    }
    if (holdsExactly(written, lookedUp))
        return written;
    QFile::remove(written);
    return {};
}

// Replaces the file at the path, which is kept aside, with one written anew
// (see writeBeside()) that has the mode of the old one. The old file gets its
// second name first and is then replaced in one step, so that the path holds
// one of the two at every moment. Returns where the old file was kept; empty,
// with the file left as it was, when no new one could be written or the old one
// not kept.
QString writeAnew(const QString& path, const QByteArray& writtenBack, const QVariantMap& keep) {
    const QString fresh = writeBeside(path, writtenBack, keep);
    const bool ready = !fresh.isEmpty() && setFileMode(fresh, fileMode(path));
    const QString kept = SafeFile::asideName(path);
    if (ready && linkFile(path, kept) &&
        std::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()) ==
            0) {
        qCritical() << "Unusable file kept as" << kept;
        return kept;
    }
    QFile::remove(kept);
    if (!fresh.isEmpty())
        QFile::remove(fresh);
    return {};
}
} // namespace

QString AppSettings::setAsideUnusable(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return path;
    QString reason;
    QByteArray content;
    QVariantMap read;
    {
        QFile file;
        if (SafeFile::openForReading(file, path, &reason)) {
            content = file.readAll();
            const bool holdsSomething = !content.trimmed().isEmpty();
            readThroughNewName(path, [&](const QSettings& stored) {
                reason = unusableReason(stored, holdsSomething);
                read = readValues(stored);
            });
        }
    }
    if (!reason.isEmpty()) {
        qCritical() << "Settings file cannot be used:" << path << reason;
        s_keptAsidePath = SafeFile::moveAside(path);
        if (!s_keptAsidePath.isEmpty())
            return path;
        // Qt's settings object would open the file (and wait on a FIFO for good)
        // and write over it: it is given no file at all.
        s_leftInPlacePath = path;
        return {};
    }
    // Qt's way of writing is tried on a copy; where no copy can be made, the
    // file is used as it is.
    const WrittenBack writtenBack = writtenBackByQt(path, content);
    if (!writtenBack.made)
        return path;
    QVariantMap keep;
    for (auto it = read.cbegin(); it != read.cend(); ++it)
        if (keptOnWrite(it.key(), read, writtenBack.values))
            keep.insert(it.key(), it.value());
    if (keep == read && writtenBack.values == read && !linesLost(path, content, writtenBack.text))
        return path;
    // Every line Qt cannot write back as read is left out, the rest kept.
    qCritical() << "Settings file holds lines that cannot be written back as read:" << path;
    s_keptAsidePath = writeAnew(path, writtenBack.text, keep);
    if (s_keptAsidePath.isEmpty())
        qCritical() << "Settings file could not be written anew, it is used as it is:" << path;
    else
        s_valuesKept = true;
    return path;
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
        const QStringList storedList = stored.allKeys();
        const QSet<QString> storedKeys(storedList.cbegin(), storedList.cend());
        const auto same = [&](const QString& key) {
            return stored.value(key).toString() == QSettings::value(key).toString();
        };
        whole = storedList.size() == keys.size() &&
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
