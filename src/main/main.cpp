#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QSysInfo>
#include <QTranslator>
#include <QWindow>

#include <google/protobuf/stubs/common.h>

#include "connection/devicechecker.h"
#include "connection/hidbackend.h"
#include "core/appfont.h"
#include "core/applocalstorage.h"
#include "core/pcrcore.h"
#include "core/qmlenginesetup.h"
#include "core/translation.h"
#include "logging/logger.h"
#include "utils/singleappmanager.h"

namespace {
constexpr int sc_rootViewFailedStatus = 3;

void raiseAllWindows() {
    qInfo() << "Another instance was started, raising the windows";
    const auto windows = QGuiApplication::allWindows();
    for (QWindow* window : windows) {
        window->raise();
        window->requestActivate();
    }
}

// The application's one option: "--emulate" brings up emulated generation-3 devices,
// so that it can be shown and tested without hardware. Other arguments are left alone.
void readOptions() {
    QCommandLineParser parser;
    const QCommandLineOption emulate(QStringLiteral("emulate"));
    parser.addOption(emulate);
    parser.parse(QCoreApplication::arguments());
    if (parser.isSet(emulate)) {
        qInfo() << "Emulated devices requested";
        DeviceChecker::setEmulationSwitch(true);
    }
}

void installTranslators(const QList<QTranslator*>& translators, bool failed) {
    if (failed) {
        qInfo() << "Failed to load translation";
        return;
    }
    for (QTranslator* translator : translators) {
        if (!translator)
            qInfo() << "Failed to install translation, bad QTranslator object";
        if (!QCoreApplication::installTranslator(translator))
            qInfo() << "Failed to install translation";
    }
}

void removeTranslators(const QList<QTranslator*>& translators) {
    for (QTranslator* translator : translators) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
}

// Runs the single-instance check with the translators of the language the
// person chose, so that a start it refuses is told in that language. The
// language is read from the settings file as it stands: the start-time checks
// of the settings store may write, rewrite or keep aside the file, which is the
// running instance's while a start may yet be refused. The translators go again
// after the check; a start that runs installs those of the store's language.
bool mayRun() {
    bool failed = false;
    const QList<QTranslator*> translators = Translation::getTranslatorsWithoutStore(failed);
    installTranslators(translators, failed);
    const bool runs = SingleAppManager::tryRun();
    removeTranslators(translators);
    return runs;
}
} // namespace

int main(int argc, char* argv[]) {
    GOOGLE_PROTOBUF_VERIFY_VERSION;
    qputenv("QT_MAC_WANTS_LAYER", "1");

    QApplication app(argc, argv);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/resources/icon.svg")));
    AppFont::install();
    QCoreApplication::setOrganizationName(QStringLiteral("Brovant"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("brovant.example"));
    QCoreApplication::setApplicationName(QStringLiteral("Quorvin"));
    QCoreApplication::setApplicationVersion(QStringLiteral("3.0.0"));

    // The data folder's path is fixed (nothing is made on disk) for the language
    // read before the single-instance check. The check comes before the log file
    // is opened, so a second start neither rotates away an old log nor touches
    // the running one's.
    AppLocalStorage::initialize();
    if (!mayRun())
        return 1;
    Logger::configureLogger(QCoreApplication::applicationName());
    QObject::connect(SingleAppManager::instance(), &SingleAppManager::anotherAppStarted, &app,
                     &raiseAllWindows);

    qInfo() << "Sys info" << QSysInfo::machineHostName() << QSysInfo::prettyProductName()
            << QSysInfo::productType() << QSysInfo::productVersion();
    readOptions();

    auto engine = std::make_unique<QQmlApplicationEngine>();

    bool translationFailed = false;
    const QList<QTranslator*> translators = Translation::getTranslators(translationFailed);
    installTranslators(translators, translationFailed);

    // The HID library is initialised here, on the main thread, before the USB poller and
    // the connection threads use it.
    if (HidBackend::instance()->init() < 0) {
        qWarning() << "Can't do hid_init()";
    }

    PcrCore core;
    QObject::connect(engine.get(), &QQmlApplicationEngine::objectCreated, &core, &PcrCore::start);
    // Import paths, context objects and QML types, shared with the view tests.
    QmlEngineSetup::configure(*engine, core);

    engine->load(QUrl(QStringLiteral("qrc:/main")));
    if (engine->rootObjects().isEmpty()) {
        // Running on without a window would hold the single-instance lock and
        // lock the user out of every later start.
        qCritical() << "The main window could not be loaded, exiting";
        engine.reset();
        return sc_rootViewFailedStatus;
    }
    qInfo() << "Main window loaded";

    const int status = QApplication::exec();
    // The views go before the controller and the models they read.
    engine.reset();
    return status;
}
