/*
 * Checks that each Lato style listed in the data function is present in the compiled resources
 * under :/resources/font. It also checks that QFontDatabase registers each one under the family
 * name Lato.
 */
#include <QDirIterator>
#include <QFontDatabase>
#include <QTest>

// The bundles compiled into the application: every font the application loads at start
// is there and loads.
class TstResources : public QObject {
    Q_OBJECT

private slots:
    void fontsLoad_data() {
        QTest::addColumn<QString>("style");
        for (const char* style : {"Black", "BlackItalic", "Bold", "BoldItalic", "Hairline",
                                  "HairlineItalic", "Italic", "Light", "LightItalic", "Regular"})
            QTest::newRow(style) << QString::fromLatin1(style);
    }

    void fontsLoad() {
        QFETCH(QString, style);
        const QString path = QStringLiteral(":/resources/font/Lato-%1.ttf").arg(style);
        QVERIFY2(QFile::exists(path), qPrintable(path));
        // addApplicationFont returns -1 when the file cannot be read as a font, so checking that
        // the file exists is not enough.
        const int id = QFontDatabase::addApplicationFont(path);
        QVERIFY2(id != -1, qPrintable(path));
        QCOMPARE(QFontDatabase::applicationFontFamilies(id).value(0), QStringLiteral("Lato"));
    }
};

QTEST_MAIN(TstResources)
#include "tst_resources.moc"
