/*
 * Tests the language list model against the language id stored in AppSettings: the row texts, how
 * a stored id maps to a row, and what saving a chosen row writes and signals. init resets the
 * stored id to -1 before each test, so every data row starts from a known value.
 */
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include "core/applocalstorage.h"
#include "core/appsettings.h"
#include "models/languagemodel.h"

class TstLanguageModel : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Settings live in local storage, so its directory is made once before any test.
        AppLocalStorage::initialize();
        QVERIFY(QDir().mkpath(AppLocalStorage::STORAGE_PATH));
    }

    void init() { AppSettings::setValue(AppSettings::langId, -1); }

    void rows() {
        LanguageModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Five rows, Auto first, then the languages by name.
        QCOMPARE(model.count(), 5);
        QStringList names;
        for (int row = 0; row < model.count(); ++row)
            names.append(model.data(model.index(row, 0)).toString());
        QCOMPARE(names, (QStringList{"Auto", "English", "French", "Russian", "Spanish"}));
        QCOMPARE(model.roleNames().value(Qt::DisplayRole), "display");
        // A row past the end gives no data.
        QVERIFY(!model.data(model.index(7, 0)).isValid());
    }

    void currentRow_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("row");
        // Id -1 maps to the Auto row 0, id 1 to row 2 and id 4 to row 4; id 2 has no row, and -2
        // is both the expected result and the signal for currentRow to expect the info message.
        QTest::newRow("automatic") << QVariant(-1) << 0;
        QTest::newRow("French") << QVariant(1) << 2;
        QTest::newRow("Spanish") << QVariant(4) << 4;
        QTest::newRow("Polish has no row") << QVariant(2) << -2;
    }

    void currentRow() {
        QFETCH(QVariant, stored);
        QFETCH(int, row);
        if (stored.isValid())
            AppSettings::setValue(AppSettings::langId, stored);
        if (row == -2)
            QTest::ignoreMessage(QtInfoMsg, "----- Error, unable to find language on list...");
        const LanguageModel model;
        QCOMPARE(model.getCurrentLanguageIndex(), row);
    }

    void saving_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("chosenRow");
        QTest::addColumn<QVariant>("expected");
        QTest::addColumn<bool>("views");
        // Only French over English expects both view settings off after saving; every other row
        // keeps them on. Auto over id 7 and a row past the end leave the stored id as it was.
        QTest::newRow("French over English") << QVariant(0) << 2 << QVariant(1) << false;
        QTest::newRow("English over French") << QVariant(1) << 1 << QVariant(0) << true;
        QTest::newRow("Auto over Auto") << QVariant(-1) << 0 << QVariant(-1) << true;
        QTest::newRow("Auto over an unknown id") << QVariant(7) << 0 << QVariant(7) << true;
        QTest::newRow("no row") << QVariant(0) << 9 << QVariant(0) << true;
    }

    void saving() {
        QFETCH(QVariant, stored);
        QFETCH(int, chosenRow);
        QFETCH(QVariant, expected);
        QFETCH(bool, views);
        if (stored.isValid())
            AppSettings::setValue(AppSettings::langId, stored);
        AppSettings::setValue(AppSettings::ShowDnaChart, true);
        AppSettings::setValue(AppSettings::ShowAnimationGifs, true);
        LanguageModel model;
        QSignalSpy saved(&model, &LanguageModel::languageSaved);
        // setCurrentLanguage only picks the row; saveLanguage writes the setting, and
        // languageSaved fires only when the stored value changes.
        model.setCurrentLanguage(chosenRow);
        model.saveLanguage();
        QCOMPARE(AppSettings::value(AppSettings::langId), expected);
        const bool changed = expected != stored;
        QCOMPARE(saved.size(), changed ? 1 : 0);
        QCOMPARE(AppSettings::value(AppSettings::ShowDnaChart).toBool(), views);
        QCOMPARE(AppSettings::value(AppSettings::ShowAnimationGifs).toBool(), views);
        if (changed) {
            // The signal carries a title and a message with the chosen row's display name in bold.
            QCOMPARE(saved.first().at(0).toString(), "Language");
            QVERIFY(saved.first().at(1).toString().contains(
                "<b>" + model.data(model.index(chosenRow, 0)).toString() + "</b>"));
        }
    }
};

QTEST_MAIN(TstLanguageModel)
#include "tst_languagemodel.moc"
