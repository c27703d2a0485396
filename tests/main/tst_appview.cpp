#include <memory>

#include <QApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest>

#include "connection/devicechecker.h"
#include "connection/hidbackend.h"
#include "core/applocalstorage.h"
#include "core/pcrcore.h"
#include "core/qmlenginesetup.h"
#include "threeprograms.h"

// Reads the library file as the controller wrote it, for the view test.
class LibraryFile : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE QStringList names() const {
        return ThreePrograms::stored(AppLocalStorage::STORAGE_PATH);
    }
};

// The application's start for a Qt Quick Test: a library of three programs in the
// data folder, the emulated devices of "--emulate", the USB library initialised, the
// controller, and the engine prepared by the set-up the application itself uses. The
// test loads the application's own root view into it.
class AppViewSetup : public QObject {
    Q_OBJECT
public:
    // The steps of the application's start before its controller exists.
    static void prepare() {
        AppLocalStorage::initialize();
        if (!ThreePrograms::write(AppLocalStorage::STORAGE_PATH))
            qFatal("The library file could not be written");
        DeviceChecker::setEmulationSwitch(true);
        if (HidBackend::instance()->init() < 0)
            qWarning() << "Can't do hid_init()";
    }

public slots:
    void qmlEngineAvailable(QQmlEngine* engine) {
        m_core = std::make_unique<PcrCore>();
        QmlEngineSetup::configure(*engine, *m_core);
        engine->rootContext()->setContextProperty(QStringLiteral("LibraryFile"), &m_file);
        m_core->start();
    }

    void cleanupTestCase() { m_core.reset(); }

private:
    std::unique_ptr<PcrCore> m_core;
    LibraryFile m_file;
};

int main(int argc, char** argv) {
    // The application's object kind and identity, as in the application.
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Brovant"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("brovant.example"));
    QCoreApplication::setApplicationName(QStringLiteral("Quorvin"));
    QCoreApplication::setApplicationVersion(QStringLiteral("3.0.0"));
    AppViewSetup::prepare();
    AppViewSetup setup;
    return quick_test_main_with_setup(argc, argv, "quorvin_app", QUICK_TEST_SOURCE_DIR, &setup);
}

#include "tst_appview.moc"
