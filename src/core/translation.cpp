/*
 * Picks and loads the Qt translators for the interface language at start-up. The language id is
 * read from the settings, through the store or straight from the file, and the explicit
 * getTranslators overload also takes the system locale. translatorsFor maps the id to a
 * LanguageMap, then settles on a two-letter code: the system's for AUTO, none for English, or that
 * of a fixed locale. It then loads one translator for each compiled-in catalogue carrying that
 * code. The remaining helpers convert between stored ids, enum values and log names.
 */
#include "translation.h"

#include <QCoreApplication>
#include <QDir>
#include <QTranslator>

#include "core/appsettings.h"

// A Qt resource path, so the catalogues are read from the compiled-in resources rather than from
// disk.
const QString Translation::sc_catalogueFolder = QStringLiteral(":/i18n");

namespace {
// Only AUTO detection checks this list; a language chosen explicitly is not checked against it.
const QStringList sc_supportedCodes = {QStringLiteral("en"), QStringLiteral("fr"),
                                       QStringLiteral("pl"), QStringLiteral("ru"),
                                       QStringLiteral("es")};

// A fixed locale for each explicitly chosen language. AUTO and EN fall to the system locale, but
// translatorsFor never passes them here.
QLocale forcedLocale(Translation::LanguageMap map) {
    switch (map) {
    case Translation::FR:
        return QLocale(QLocale::French, QLocale::AnyScript, QLocale::France);
    case Translation::PL:
        return QLocale(QLocale::Polish, QLocale::AnyScript, QLocale::Poland);
    case Translation::RU:
        return QLocale(QLocale::Russian, QLocale::AnyScript, QLocale::Russia);
    case Translation::ES:
        return QLocale(QLocale::Spanish, QLocale::AnyScript, QLocale::Spain);
    default:
        return QLocale::system();
    }
}

// The two-letter code of a UI language entry such as fr-FR.
QString uiLanguageCode(const QStringList& uiLanguages) {
    for (const QString& entry : uiLanguages) {
        // Only an entry with exactly one dash counts: "fr-FR" gives "fr", while "en" and
        // "zh-Hant-TW" are skipped.
        if (entry.count(QLatin1Char('-')) == 1)
            return entry.section(QLatin1Char('-'), 0, 0);
    }
    qInfo() << "Error, uiLang in form xx-XX not detected, available ui languages:" << uiLanguages;
    // When no entry matches, the first entry is used whole. An empty list gives an empty code,
    // which matches no supported language.
    return uiLanguages.value(0);
}
} // namespace

QList<QTranslator*> Translation::getTranslators(bool& failed) {
    return getTranslators(failed, QLocale::system());
}

QList<QTranslator*> Translation::getTranslators(bool& failed, const QLocale& systemLocale) {
    return translatorsFor(AppSettings::value(sc_langIdKey, -1), failed, systemLocale);
}

QList<QTranslator*> Translation::getTranslatorsWithoutStore(bool& failed) {
    return translatorsFor(AppSettings::valueWithoutStore(sc_langIdKey, -1), failed,
                          QLocale::system());
}

QList<QTranslator*> Translation::translatorsFor(const QVariant& stored, bool& failed,
                                                const QLocale& systemLocale) {
    bool isNumber = false;
    // A stored text such as "abc" fails the conversion and falls back to -1 (auto). The -1 default
    // also covers a missing key.
    int id = stored.toInt(&isNumber);
    if (!isNumber) {
        qInfo() << "Error reading languageID from settings file, fall back to auto";
        id = -1;
    }
    QLocale locale = systemLocale;
    // An id outside 0 to 4, for example 9, is treated as AUTO.
    const LanguageMap map = langMapFromLangId(id);
    const QStringList uiLanguages = locale.uiLanguages();
    QString uiLang = uiLanguageCode(uiLanguages);

    qInfo().noquote() << "Current locale:"
                      << "\n\tcountry:" << QLocale::territoryToString(locale.territory())
                      << "\n\tlanguage:" << QLocale::languageToString(locale.language())
                      << "\n\tuiLanguages:" << uiLanguages.join(QStringLiteral(", "))
                      << "\n\tscript:" << locale.script()
                      << QLocale::scriptToString(locale.script()) << "\n\tuiLang:" << uiLang
                      << "\n\tsettings langId:" << id << "\n\tlang auto detection:" << (id == -1)
                      << "\n\tlanguageMap set to:" << langMapToString(map);

    switch (map) {
    case AUTO:
        // An unsupported system language, say "de", returns no translators and leaves failed
        // untouched, so the interface stays in its source language.
        if (!sc_supportedCodes.contains(uiLang)) {
            qWarning() << "Unsupported language detected:" << uiLang
                       << "Ui languages:" << uiLanguages
                       << "language:" << QLocale::languageToString(locale.language());
            return {};
        }
        if (uiLang == QLatin1String("en")) {
            qInfo() << "English auto detected, not loading translation...";
            return {};
        }
        break;
    case EN:
        qInfo() << "English user selected, not loading translation...";
        return {};
    default:
        locale = forcedLocale(map);
        // The code comes from the forced locale: French in France gives "fr-FR", then "fr".
        uiLang = uiLanguageCode(locale.uiLanguages());
        break;
    }

    // Catalogues carry the bare two-letter code ("quorvin_fr.qm"), so they are
    // matched on the code, whatever region the locale's first entry names.
    const QDir folder(sc_catalogueFolder);
    const QStringList files =
        folder.entryList({QStringLiteral("*_") + uiLang + QStringLiteral(".qm")},
                         QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
    qInfo() << locale.uiLanguages().value(0) << "language translation files:" << files;

    QList<QTranslator*> result;
    for (const QString& file : files) {
        // Each translator is parented to the application object, which deletes it when the
        // application ends.
        auto* translator = new QTranslator(QCoreApplication::instance());
        // The catalogue "quorvin_fr.qm" gives the prefix "quorvin". load() then searches the names
        // built from the locale's UI languages with that prefix.
        const QString prefix = file.section(QLatin1Char('_'), 0, 0);
        if (translator->load(locale, prefix, QStringLiteral("_"), sc_catalogueFolder,
                             QStringLiteral(".qm"))) {
            qInfo() << "Info: loaded translation file for:" << locale.uiLanguages() << "|"
                    << prefix;
            result.append(translator);
        } else {
            qInfo() << "Error, unable to load translation file for language:"
                    << QLocale::languageToString(locale.language());
            for (const QString& entry : folder.entryList())
                qDebug() << "Available languages:" << entry;
            // failed is only ever set here, never cleared, so the caller must pass it in as false.
            failed = true;
        }
    }
    if (!failed)
        qInfo() << "Info: loaded translation file for:" << locale.uiLanguages();
    return result;
}

// Pairs of a display name and the id that saveLanguage() stores.
QList<QPair<QString, int>> Translation::getLanguageModel() {
    return {{QObject::tr("Auto"), AUTO},
            {QObject::tr("English"), EN},
            {QObject::tr("French"), FR},
            {QObject::tr("Russian"), RU},
            {QObject::tr("Spanish"), ES}};
}

bool Translation::saveLanguage(int id) {
    return AppSettings::setValue(sc_langIdKey, id);
}

// Maps any id outside the enumerators, -1 or 9 alike, to AUTO.
Translation::LanguageMap Translation::langMapFromLangId(int id) {
    switch (id) {
    case EN:
    case FR:
    case PL:
    case RU:
    case ES:
        return LanguageMap(id);
    default:
        return AUTO;
    }
}

// The inverse of langMapFromLangId(): AUTO gives -1, the same default the settings read falls back
// to.
int Translation::langIdFromLangMap(LanguageMap map) {
    switch (map) {
    case EN:
    case FR:
    case PL:
    case RU:
    case ES:
        return map;
    default:
        return -1;
    }
}

QString Translation::langMapToString(LanguageMap map) {
    switch (map) {
    case AUTO:
        return QStringLiteral("LanguageMap::AUTO");
    case EN:
        return QStringLiteral("LanguageMap::EN");
    case FR:
        return QStringLiteral("LanguageMap::FR");
    case PL:
        return QStringLiteral("LanguageMap::PL");
    case RU:
        return QStringLiteral("LanguageMap::RU");
    case ES:
        return QStringLiteral("LanguageMap::ES");
    }
    // Reached only for a value that is none of the enumerators; the log then shows an empty name.
    return {};
}
