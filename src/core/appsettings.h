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
    // Stores the value and writes the file at once; false (with a warning in the
    // log) when the file could not be written.
    static bool setValue(const QString& key, const QVariant& value);
    static bool setValue(Setting setting, const QVariant& value);
    static QString settingString(Setting setting);

    static bool isLanguageEnglish();
    static bool isLanguageFrench();
    static bool isLanguageRussian();
    static bool isLanguageSpanish();

private:
    explicit AppSettings(const QString& fileName);
    QVariant _value(const QString& key, const QVariant& defaultValue) const;
    bool _setValue(const QString& key, const QVariant& value);
    // Whether the file on disk holds every key and value of the settings.
    bool isStoredWhole() const;
};

// Key of the language id, shared by the translation loader and the language list.
inline const QString sc_langIdKey = QStringLiteral("langId");
