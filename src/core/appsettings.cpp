#include "appsettings.h"

#include <QMetaEnum>

#include "core/applocalstorage.h"
#include "core/translation.h"

AppSettings::AppSettings(const QString& fileName)
    : QSettings(fileName, QSettings::IniFormat) {
    qInfo() << "Settings loaded from:" << QSettings::fileName();
    if (status() != QSettings::NoError)
        qWarning() << "Settings file could not be read, defaults are used:"
                   << QSettings::fileName();
}

AppSettings* AppSettings::instance() {
    if (AppLocalStorage::STORAGE_PATH.isEmpty())
        qCritical() << "Settings used before the data folder was set";
    static AppSettings settings(
        AppLocalStorage::storageDir().filePath(QStringLiteral("settings.ini")));
    return &settings;
}

QVariant AppSettings::value(const QString& key, const QVariant& defaultValue) {
    return instance()->_value(key, defaultValue);
}

QVariant AppSettings::value(Setting setting, const QVariant& defaultValue) {
    return value(settingString(setting), defaultValue);
}

bool AppSettings::setValue(const QString& key, const QVariant& value) {
    qInfo() << "Setting value:" << key << "to:" << value.toString();
    return instance()->_setValue(key, value);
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

bool AppSettings::_setValue(const QString& key, const QVariant& value) {
    QSettings::setValue(key, value);
    sync();
    if (status() != QSettings::NoError) {
        qWarning() << "Could not write setting" << key << "to:" << QSettings::fileName();
        return false;
    }
    return true;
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
