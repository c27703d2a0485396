#include <memory>

#include <QApplication>
#include <QJSValue>
#include <QQmlApplicationEngine>
#include <QQmlProperty>
#include <QTest>
#include <QTranslator>

#include "core/applocalstorage.h"
#include "core/appsettings.h"
#include "core/pcrcore.h"
#include "core/qmlenginesetup.h"
#include "core/translation.h"
#include "utils/singleappmanager.h"

namespace {

// The title of the window of a start that the single-instance check refuses,
// in the language that start reads from the settings without the store.
QString refusedStartTitle() {
    bool failed = false;
    const QList<QTranslator*> translators = Translation::getTranslatorsWithoutStore(failed);
    for (QTranslator* translator : translators)
        QCoreApplication::installTranslator(translator);
    const QString title = SingleAppManager::tr("Cannot start");
    qDeleteAll(translators);
    return failed ? QString() : title;
}

// One start of the application's views as main() makes it: the translators of
// the stored language, the controller and the main window.
class Start {
public:
    Start() {
        bool failed = false;
        m_translators = Translation::getTranslators(failed);
        if (!failed)
            for (QTranslator* translator : m_translators)
                QCoreApplication::installTranslator(translator);
        m_core = std::make_unique<PcrCore>();
        m_engine = std::make_unique<QQmlApplicationEngine>();
        QmlEngineSetup::configure(*m_engine, *m_core);
        m_core->start();
        m_engine->load(QUrl(QStringLiteral("qrc:/main")));
    }

    ~Start() {
        m_engine.reset();
        m_core.reset();
        for (QTranslator* translator : m_translators) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
    }

    QObject* window() const {
        return m_engine->rootObjects().isEmpty() ? nullptr : m_engine->rootObjects().first();
    }

    QObject* item(const char* name) const {
        return qvariant_cast<QObject*>(window()->property(name));
    }

    QString menuText(const QString& item) const {
        QVariant text;
        QMetaObject::invokeMethod(this->item("mainMenu"), "entryText", Q_RETURN_ARG(QVariant, text),
                                  Q_ARG(QVariant, item));
        return text.toString();
    }

    // The text of an entry of the Library page's menu, as it reads when it opens.
    QString pageMenuText(int row) const {
        auto* page = qvariant_cast<QObject*>(item("pageLoader")->property("item"));
        QObject* menu = page ? page->findChild<QObject*>(QStringLiteral("pageMenu")) : nullptr;
        if (!menu || !QMetaObject::invokeMethod(menu, "rebuild"))
            return {};
        QJSValue entry;
        QMetaObject::invokeMethod(qvariant_cast<QObject*>(menu->property("entries")), "get",
                                  Q_RETURN_ARG(QJSValue, entry), Q_ARG(int, row));
        return entry.property(QStringLiteral("text")).toString();
    }

    // Opens the language window from the page menu.
    QObject* openLanguageWindow() const {
        QObject* languages = item("languageWindow");
        QMetaObject::invokeMethod(item("pageLoader")->property("item").value<QObject*>(),
                                  "menuItemSelected", Q_ARG(QString, QStringLiteral("language")));
        return languages->property("visible").toBool() ? languages : nullptr;
    }

    // The row that the language window marks when it opens.
    int shownLanguageRow() const {
        QObject* languages = openLanguageWindow();
        if (!languages)
            return -3;
        const int row = QQmlProperty::read(qvariant_cast<QObject*>(languages->property("list")),
                                           QStringLiteral("currentIndex"))
                            .toInt();
        QMetaObject::invokeMethod(languages, "hide");
        return row;
    }

    // Chooses a row of the language window and confirms it with "OK".
    void chooseLanguage(int row) const {
        QObject* languages = openLanguageWindow();
        QVERIFY(languages);
        QVERIFY(QQmlProperty::write(qvariant_cast<QObject*>(languages->property("list")),
                                    QStringLiteral("currentIndex"), row));
        QVERIFY(QMetaObject::invokeMethod(languages, "accept"));
    }

private:
    QList<QTranslator*> m_translators;
    std::unique_ptr<PcrCore> m_core;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
};

} // namespace

// A language chosen in the language window is stored, leaves the running
// window as it is, and shows the next start's main window in that language.
class TstLanguageChoice : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        AppLocalStorage::initialize();
        QVERIFY(QDir().mkpath(AppLocalStorage::STORAGE_PATH));
    }

    void nextStartShowsTheChosenLanguage_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("langId");
        QTest::addColumn<QString>("library");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("dnaToggle");
        QTest::addColumn<QString>("refused"); // the title of a refused start's window
        QTest::newRow("French") << 2 << 1 << "Bibliothèque"
                                << "Langue"
                                << "Afficher le graphique des copies d'ADN"
                                << "Démarrage impossible";
        QTest::newRow("Russian") << 3 << 3 << "Библиотека"
                                 << "Язык"
                                 << "Скрыть график количества ДНК"
                                 << "Запуск невозможен";
        QTest::newRow("Spanish") << 4 << 4 << "Biblioteca"
                                 << "Idioma"
                                 << "Ocultar gráfico de copias de ADN"
                                 << "No se puede iniciar";
        // Polish has no row in the list; it is chosen by the stored id alone.
        QTest::newRow("Polish") << -1 << 2 << "Biblioteka"
                                << "Język"
                                << "Ukryj wykres liczby kopii DNA"
                                << "Nie można uruchomić";
    }

    void nextStartShowsTheChosenLanguage() {
        QFETCH(int, row);
        QFETCH(int, langId);
        QFETCH(QString, library);
        QFETCH(QString, language);
        QFETCH(QString, dnaToggle);
        QFETCH(QString, refused);
        QVERIFY(AppSettings::setValue(AppSettings::langId, 0));
        {
            const Start english;
            QVERIFY(english.window());
            QCOMPARE(english.menuText("library"), "Library");
            QCOMPARE(english.shownLanguageRow(), 1);
            if (row >= 0) {
                english.chooseLanguage(row);
            } else {
                QVERIFY(Translation::saveLanguage(langId));
            }
            QCOMPARE(AppSettings::value(AppSettings::langId).toInt(), langId);
            // The running window keeps the language it started with.
            QCOMPARE(english.menuText("library"), "Library");
            QCOMPARE(english.item("languageWindow")->property("title").toString(), "Language");
            // A start refused beside the running one reads the choice from the file.
            QCOMPARE(refusedStartTitle(), refused);
        }
        const Start next;
        QVERIFY(next.window());
        QCOMPARE(next.menuText("library"), library);
        QCOMPARE(next.item("languageWindow")->property("title").toString(), language);
        QCOMPARE(next.pageMenuText(4), dnaToggle);
        // The window marks the stored language (Polish has no row, so none).
        QCOMPARE(next.shownLanguageRow(), row);
    }
};

QTEST_MAIN(TstLanguageChoice)
#include "tst_languagechoice.moc"
