#pragma once

#include <QSettings>
#include <QVariant>

// The settings store: "settings.ini" (INI format) in the data folder, reached
// only through static functions. Each key's text is the name of its enumerator.
class AppSettings : public QSettings {
    Q_OBJECT
public:
    enum Setting { ShowDnaChart = 0, ShowAnimationGifs = 1, langId = 2, bellActiveForAll = 3 };
    Q_ENUM(Setting)

    static AppSettings* instance();

    static QVariant value(const QString& key, const QVariant& defaultValue = {});
    static QVariant value(Setting setting, const QVariant& defaultValue = {});
    // One value read from the settings file as it stands, without building the
    // store: nothing is written, checked, set aside or kept aside, and the file
    // keeps its mode. The default where the data folder is not set yet, the file
    // is missing, not a regular file or cannot be read, or holds no such key.
    static QVariant valueWithoutStore(const QString& key, const QVariant& defaultValue = {});
    // Stores the value and writes the file at once; false (with a warning in the
    // log) when the file could not be written.
    static bool setValue(const QString& key, const QVariant& value);
    static bool setValue(Setting setting, const QVariant& value);
    static QString settingString(Setting setting);
    // Where a settings file that could not be used at start was kept aside
    // ("<name>.bad-yyyyMMdd-HHmmss"); empty when none was.
    static QString keptAsidePath();
    // Whether the file kept aside was written anew with the values of the
    // application's settings it held: only lines that Qt cannot write back as
    // read were left out. Otherwise the defaults are used.
    static bool valuesKept();
    // A settings file that could not be used at start and could not be set aside
    // either (a FIFO in a folder the user cannot write): it is never opened, the
    // settings of the run stay in memory with their defaults and every write is
    // refused. Empty when there is none.
    static QString leftInPlacePath();

    static bool isLanguageEnglish();
    static bool isLanguageFrench();
    static bool isLanguageRussian();
    static bool isLanguageSpanish();

signals:
    // A write did not reach the file; the value in use stays the stored one.
    void writeFailed(const QString& fileName);

protected:
    bool event(QEvent* event) override;

private:
    explicit AppSettings(const QString& fileName);
    // Sets aside a file at the path that cannot be read as settings (not a
    // regular file, unreadable, not one value in it readable, something in it but
    // none of the application's settings) before Qt's settings object reads it:
    // a FIFO would hold it, and a file of which nothing can be used is replaced by
    // its first write. A file with lines that Qt cannot write back as it read
    // them (a comment, a line without "=", a key without a name, a key Qt writes
    // back under another name), which its first write would lose, is kept aside
    // and written anew without them: every value of the application's settings
    // and every line Qt writes back as read are kept, and so is the file's mode.
    // Returns the path for Qt's settings object: empty, which keeps the settings
    // in memory only, when an unusable file could not be set aside.
    static QString setAsideUnusable(const QString& path);
    QVariant _value(const QString& key, const QVariant& defaultValue) const;
    bool _setValue(const QString& key, const QVariant& value);
    // Whether the file on disk holds every line of the settings: each of the
    // application's keys and the one just written with its value, every other
    // key found under its own name with its value.
    bool isStoredWhole(const QString& written) const;

    // The settings file, also when Qt's settings object was given none.
    const QString m_filePath;

    static QString s_keptAsidePath;
    static QString s_leftInPlacePath;
    static bool s_valuesKept;
};

// Key of the language id, shared by the translation loader and the language list.
inline const QString sc_langIdKey = QStringLiteral("langId");
