/*
 * Tests the Translation helpers: the mapping between stored language ids and the LanguageMap enum,
 * the language list offered for selection, and which catalogues getTranslators builds for each
 * stored setting and system locale. Each translators row stores a language id through AppSettings,
 * or removes it, and then asks for translators under a given QLocale. The row's log fragment is
 * checked through a LogCapture, and the row's catalogue suffix is checked against the returned
 * translators' file names. Later tests install a Polish catalogue and save a language, then check
 * the names the model returns.
 */
#include <QTest>
#include <QTranslator>

#include "core/applocalstorage.h"
#include "core/appsettings.h"
#include "core/translation.h"
#include "logcapture.h"

class TstTranslation : public QObject {
    Q_OBJECT
private slots:
    // Runs once before all tests; the storage folder is created here, and QVERIFY stops the whole
    // run early if it cannot be made.
    void initTestCase() {
        AppLocalStorage::initialize();
        QVERIFY(QDir().mkpath(AppLocalStorage::STORAGE_PATH));
    }

    // The row "7 is auto" shows that an id outside the known ones maps to AUTO, so its reverse
    // mapping gives -1 rather than 7.
    void idMapping_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("map");
        QTest::addColumn<QString>("text");
        QTest::newRow("auto") << -1 << int(Translation::AUTO) << "LanguageMap::AUTO";
        QTest::newRow("en") << 0 << int(Translation::EN) << "LanguageMap::EN";
        QTest::newRow("fr") << 1 << int(Translation::FR) << "LanguageMap::FR";
        QTest::newRow("pl") << 2 << int(Translation::PL) << "LanguageMap::PL";
        QTest::newRow("ru") << 3 << int(Translation::RU) << "LanguageMap::RU";
        QTest::newRow("es") << 4 << int(Translation::ES) << "LanguageMap::ES";
        QTest::newRow("7 is auto") << 7 << int(Translation::AUTO) << "LanguageMap::AUTO";
    }
    void idMapping() {
        QFETCH(int, id);
        QFETCH(int, map);
        QFETCH(QString, text);
        QCOMPARE(int(Translation::langMapFromLangId(id)), map);
        QCOMPARE(Translation::langMapToString(Translation::langMapFromLangId(id)), text);
        // Round trip: 7 goes to AUTO and then to -1, while every known id comes back unchanged.
        QCOMPARE(Translation::langIdFromLangMap(Translation::LanguageMap(map)), id == 7 ? -1 : id);
    }

    // The model lists auto, en, fr, ru and es in that order; Polish (id 2) is absent even though
    // it has an enum value, so index 2 is French.
    void languageList() {
        const auto list = Translation::getLanguageModel();
        QCOMPARE(list.size(), 5);
        const QList<int> ids{-1, 0, 1, 3, 4};
        for (int i = 0; i < ids.size(); ++i)
            QCOMPARE(list.at(i).second, ids.at(i));
        // No translator is installed yet, so the French entry keeps its English name.
        QCOMPARE(list.at(2).first, QStringLiteral("French"));
    }

    // Stored language × system locale: which application catalogue loads and
    // what the log says.
    void translators_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("system");
        QTest::addColumn<QString>("catalogue"); // language code of quorvin_xx, or empty
        QTest::addColumn<QString>("logged");
        QTest::newRow("chosen French") << QVariant(1) << "C"
                                       << "fr"
                                       << "Info: loaded translation file for:";
        // A stored Polish id still loads the pl catalogue, although Polish is not offered in the
        // model.
        QTest::newRow("chosen Polish, not in the list") << QVariant(2) << "en_US"
                                                        << "pl"
                                                        << "";
        QTest::newRow("chosen Spanish") << QVariant(4) << "de_DE"
                                        << "es"
                                        << "";
        QTest::newRow("chosen Russian") << QVariant(3) << "C"
                                        << "ru"
                                        << "";
        // An explicit English choice loads nothing, even on a French system, and says so in the
        // log.
        QTest::newRow("chosen English") << QVariant(0) << "fr_FR"
                                        << ""
                                        << "English user selected, not loading translation...";
        QTest::newRow("auto French system") << QVariant(-1) << "fr_FR"
                                            << "fr"
                                            << "";
        QTest::newRow("auto English system") << QVariant(-1) << "en_US"
                                             << ""
                                             << "English auto detected, not loading translation...";
        QTest::newRow("auto German system") << QVariant(-1) << "de_DE"
                                            << ""
                                            << "Unsupported language detected:";
        QTest::newRow("auto C locale") << QVariant(-1) << "C"
                                       << ""
                                       << "Unsupported language detected:";
        // An out-of-range stored id acts as auto, so the es_ES locale picks Spanish.
        QTest::newRow("out of range is auto") << QVariant(7) << "es_ES"
                                              << "es"
                                              << "";
        // A non-numeric stored value is logged as an error, and auto is used in its place, here
        // giving French from fr_FR.
        QTest::newRow("a word falls back to auto")
            << QVariant(QStringLiteral("word")) << "fr_FR"
            << "fr"
            << "Error reading languageID from settings file, fall back to auto";
        QTest::newRow("missing key is auto") << QVariant() << "pl_PL"
                                             << "pl"
                                             << "";
    }
    void translators() {
        QFETCH(QVariant, stored);
        QFETCH(QString, system);
        QFETCH(QString, catalogue);
        QFETCH(QString, logged);
        // An invalid QVariant marks the row that removes the key, to model a settings file without
        // a language entry.
        if (stored.isValid())
            QVERIFY(AppSettings::setValue(sc_langIdKey, stored));
        else
            AppSettings::instance()->remove(sc_langIdKey);

        // The capture exists before getTranslators runs, so the lines it logs are caught.
        LogCapture capture;
        bool failed = false;
        const QList<QTranslator*> translators =
            Translation::getTranslators(failed, QLocale(system));
        QVERIFY(!failed);
        if (!logged.isEmpty())
            QVERIFY2(capture.contains(logged), qPrintable(logged));

        QStringList files;
        for (const QTranslator* translator : translators)
            files << QFileInfo(translator->filePath()).fileName();
        // No catalogue means no translators at all, not even the qtbase one.
        if (catalogue.isEmpty()) {
            QVERIFY(translators.isEmpty());
        } else {
            QVERIFY2(files.contains(QStringLiteral("quorvin_%1.qm").arg(catalogue)),
                     qPrintable(files.join(QLatin1Char(' '))));
            QVERIFY2(files.contains(QStringLiteral("qtbase_%1.qm").arg(catalogue)),
                     qPrintable(files.join(QLatin1Char(' '))));
            // Every file carries the same language suffix, so no catalogue of another language is
            // mixed in.
            for (const QString& file : files)
                QVERIFY(file.endsWith(QStringLiteral("_%1.qm").arg(catalogue)));
        }
        // The returned translators belong to the caller and are deleted here.
        qDeleteAll(translators);
    }

    // With Polish stored and installed, the French entry's name comes from the installed catalogue
    // instead of the English source text.
    void installedCatalogueTranslates() {
        QVERIFY(AppSettings::setValue(sc_langIdKey, 2));
        bool failed = false;
        const QList<QTranslator*> translators =
            Translation::getTranslators(failed, QLocale(QStringLiteral("en_US")));
        QVERIFY(!failed);
        for (QTranslator* translator : translators)
            QVERIFY(QCoreApplication::installTranslator(translator));
        QCOMPARE(Translation::getLanguageModel().at(2).first, QStringLiteral("Français"));
        // Translators are removed from the application before deletion, so later tests meet no
        // installed catalogue.
        for (QTranslator* translator : translators)
            QCoreApplication::removeTranslator(translator);
        qDeleteAll(translators);
    }

    // Saving writes the id to the settings, but no translator is installed by it, so the Russian
    // entry still has its English name.
    void savedLanguageWaitsForNextStart() {
        QVERIFY(Translation::saveLanguage(3));
        QCOMPARE(AppSettings::value(sc_langIdKey).toInt(), 3);
        QCOMPARE(Translation::getLanguageModel().at(3).first, QStringLiteral("Russian"));
    }
};

QTEST_GUILESS_MAIN(TstTranslation)
#include "tst_translation.moc"
