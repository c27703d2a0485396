#pragma once

#include <QList>
#include <QLocale>
#include <QPair>
#include <QString>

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

    static QList<QPair<QString, int>> getLanguageModel();
    // Stores the id for the next start; false when the settings file could not be written.
    static bool saveLanguage(int id);

    static LanguageMap langMapFromLangId(int id);
    static int langIdFromLangMap(LanguageMap map);
    static QString langMapToString(LanguageMap map);

    static const QString sc_catalogueFolder;
};
