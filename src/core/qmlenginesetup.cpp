/*
 * Configures a QML engine for the views. It adds the qrc import paths, publishes the controller,
 * its models, a constants object and the bell as context properties under fixed names, and
 * registers meta-types and QML types. Context properties are set on each engine that is
 * configured, while QML type registration is process-wide and runs only on the first call.
 */
#include "qmlenginesetup.h"

#include <mutex>

#include <QQmlContext>
#include <QQmlEngine>

#include "containers/chartdata.h"
#include "core/pcrcore.h"
#include "core/program.h"
#include "models/devicesmodel.h"
#include "models/devicesproxymodel.h"
#include "models/languagemodel.h"
#include "models/nowrunningmodel.h"
#include "models/onlinedevicesmodel.h"
#include "models/protocolsmodel.h"
#include "models/rowkeeper.h"
#include "models/runningprotocolsmodel.h"
#include "utils/bellcontroller.h"
#include "utils/chartseriesfeeder.h"
#include "utils/focusnavigator.h"
#include "utils/pcrconst.h"

namespace {
// Makes the enumerations of the program, controller and constants reachable from
// the views, and the Tab-focus item and the row keeper creatable. Types are
// registered once per process; every engine sees them.
void registerQmlTypes() {
    // An uncreatable registration exposes only the type's enumerations to the views; the string is
    // the error a view gets if it tries to create one.
    qmlRegisterUncreatableType<RunningProtocolsModel>(
        "RunningProtocolsModel", 1, 0, "SortRoles", QStringLiteral("Contain enum with sort types"));
    qmlRegisterUncreatableType<Program>("PCR.Program", 1, 0, "ProgramType",
                                        QStringLiteral("Contain enum with protocol types"));
    qmlRegisterUncreatableType<PcrCore>("PCR.Program", 1, 0, "ActiveFirmware",
                                        QStringLiteral("Contain enum with active firmware types"));
    // The same class may be registered under several names, each giving the views its enumerations
    // under that name.
    qmlRegisterUncreatableType<PcrCore>(
        "PCR.Program", 1, 0, "RunResult",
        QStringLiteral("Contain enum with return values for run protocol"));
    qmlRegisterUncreatableType<PCRConst>("PCR.Program", 1, 0, "DeviceStatus",
                                         QStringLiteral("Contain enum with device statuses."));
    qmlRegisterUncreatableType<PCRConst>("PCR.Program", 1, 0, "PcrEnums",
                                         QStringLiteral("Contain enum with device statuses."));
    qmlRegisterUncreatableType<PCRConst>(
        "PCR", 1, 0, "ConnectionType",
        QStringLiteral("Contain enum with possible connection types."));
    // These two are creatable, so views can declare them as items.
    qmlRegisterType<FocusNavigator>("Utils", 1, 0, "FocusNavigator");
    qmlRegisterType<RowKeeper>("Utils", 1, 0, "RowKeeper");
    // A singleton: the factory runs once per engine, when a view first uses it, and that engine
    // owns the object it returns.
    qmlRegisterSingletonType<ChartSeriesFeeder>(
        "Utils", 1, 0, "ChartSeriesFeeder",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new ChartSeriesFeeder; });
}
} // namespace

void QmlEngineSetup::configure(QQmlEngine& engine, PcrCore& core) {
    // Each added path goes to the front of the search list, so Desktop is searched before Common,
    // and Common before the qml root.
    engine.addImportPath(QStringLiteral("qrc:/qml"));
    engine.addImportPath(QStringLiteral("qrc:/qml/Common"));
    engine.addImportPath(QStringLiteral("qrc:/qml/Desktop"));

    QQmlContext* context = engine.rootContext();
    context->setContextProperty(QStringLiteral("dpiScale"), 1);
    // Registered by this name so ChartData can travel in QVariants and queued signals.
    qRegisterMetaType<ChartData>("ChartData");

    // The constants object belongs to the engine and goes with the views.
    auto* constants = new PCRConst(&engine);

    // The views reach the controller and its objects by these names; they stay
    // owned by the controller.
    const std::pair<QString, QObject*> objects[] = {
        {QStringLiteral("PcrCore"), &core},
        {QStringLiteral("BleDevicesProvider"), core.bleDevicesProvider()},
        {QStringLiteral("LanguageModel"), core.languageModel()},
        {QStringLiteral("DevicesModel"), core.devicesModel()},
        {QStringLiteral("DevicesProxyModel"), core.devicesProxyModel()},
        {QStringLiteral("ProtocolsModel"), core.protocolsModel()},
        {QStringLiteral("NowRunningModel"), core.nowRunningModel()},
        {QStringLiteral("RunningProtocolsModel"), core.runningProtocolsModel()},
        {QStringLiteral("OnlineDevicesModel"), core.onlineDeviceModel()},
        {QStringLiteral("PCRConst"), constants},
        // The process-wide finish bell.
        {QStringLiteral("Bell"), core.bellController()},
    };
    // Without CppOwnership the engine's garbage collector could delete these objects once no view
    // refers to them.
    for (const auto& [name, object] : objects) {
        QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
        context->setContextProperty(name, object);
    }

    // The function-local flag lets a later engine skip registration, and a concurrent call waits
    // until the first one finishes.
    static std::once_flag registered;
    std::call_once(registered, registerQmlTypes);
}
