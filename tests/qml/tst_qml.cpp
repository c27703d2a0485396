#include <memory>

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest>

#include "core/applocalstorage.h"
#include "core/pcrcore.h"
#include "core/qmlenginesetup.h"

// Lets a view test read the library file as the controller wrote it.
class LibraryFileReader : public QObject {
    Q_OBJECT
public:
    // The library file's "data" array, or an empty list when there is no file yet.
    Q_INVOKABLE QVariantList programs() const {
        QFile file(AppLocalStorage::storageDir().filePath(QStringLiteral("protocols0")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll())
            .object()
            .value(QStringLiteral("data"))
            .toArray()
            .toVariantList();
    }
};

// Gives every view test file an engine prepared exactly as the application's,
// with a controller of its own. The wrapper that runs this test points HOME at a
// fresh temporary folder.
class QmlTestSetup : public QObject {
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine* engine) {
        // The previous file's engine is gone by now, so its controller can go too.
        m_core = std::make_unique<PcrCore>();
        QmlEngineSetup::configure(*engine, *m_core);
        m_core->start();
        // Test-only: every view file compiled into the application, for the smoke test,
        // and a reader of the library file that the controller writes.
        engine->rootContext()->setContextProperty(QStringLiteral("testViewFiles"), viewFiles());
        engine->rootContext()->setContextProperty(QStringLiteral("testFiles"), &m_files);
    }

    void cleanupTestCase() { m_core.reset(); }

private:
    static QStringList viewFiles() {
        QStringList files{QStringLiteral("qrc:/main")};
        QDirIterator it(QStringLiteral(":/qml"), {QStringLiteral("*.qml")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(QStringLiteral("qrc") + it.next());
        files.sort();
        return files;
    }

    std::unique_ptr<PcrCore> m_core;
    LibraryFileReader m_files;
};

int main(int argc, char** argv) {
    // Charts and the file dialogs need the widgets application object.
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quorvin"));
    QCoreApplication::setApplicationVersion(QStringLiteral("3.0.0"));
    AppLocalStorage::initialize();
    QmlTestSetup setup;
    return quick_test_main_with_setup(argc, argv, "quorvin_views", QUICK_TEST_SOURCE_DIR, &setup);
}

#include "tst_qml.moc"
