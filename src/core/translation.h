#pragma once

#include <QList>
#include <QLocale>
#include <QPair>
#include <QString>
#include <QVariant>

class QTranslator;

// Language ids, the language list of the views and the translators of the
// chosen language, built once at start-up from the compiled-in catalogues.
class Translation {
public:
    enum LanguageMap : qint16 { AUTO = -1, EN = 0, FR = 1, PL = 2, RU = 3, ES = 4 };

    // The translators to install, in order. failed is set true when a catalogue
    // could not be loaded; the caller then installs none of them.
    static QList<QTranslator*> getTranslators(bool& failed);
    // The same against a given system locale (the start-up passes QLocale::system()).
    static QList<QTranslator*> getTranslators(bool& failed, const QLocale& systemLocale);
    // The translators of the language stored in the settings file, read as the
    // file stands without building the settings store (see
    // AppSettings::valueWithoutStore()): for a start that may yet be refused and
    // must leave a running instance's files alone. The system's language where
    // none is stored or the file cannot be read.
    static QList<QTranslator*> getTranslatorsWithoutStore(bool& failed);

    static QList<QPair<QString, int>> getLanguageModel();
    // Stores the id for the next start; false when the settings file could not be written.
    static bool saveLanguage(int id);

    static LanguageMap langMapFromLangId(int id);
    static int langIdFromLangMap(LanguageMap map);
    static QString langMapToString(LanguageMap map);

    static const QString sc_catalogueFolder;

private:
    // The translators for a stored language id (anything but a number counts as none).
    static QList<QTranslator*> translatorsFor(const QVariant& stored, bool& failed,
                                              const QLocale& systemLocale);
};
