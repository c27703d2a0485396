#include "qmlenginesetup.h"

#include <mutex>

#include <QQmlContext>
#include <QQmlEngine>

#include "bluetooth/bledevicescanner.h"
#include "containers/chartdata.h"
#include "core/pcrcore.h"
#include "core/program.h"
#include "utils/bellcontroller.h"
#include "utils/chartseriesfeeder.h"
#include "utils/focusnavigator.h"
#include "utils/pcrconst.h"

namespace {
// Makes the enumerations of the program, controller and constants reachable from
// the views, and the Tab-focus item creatable. Types are registered once per
// process; every engine sees them.
void registerQmlTypes() {
    qmlRegisterUncreatableType<Program>("PCR.Program", 1, 0, "ProgramType",
                                        QStringLiteral("Contain enum with protocol types"));
    qmlRegisterUncreatableType<PcrCore>("PCR.Program", 1, 0, "ActiveFirmware",
                                        QStringLiteral("Contain enum with active firmware types"));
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
    qmlRegisterType<FocusNavigator>("Utils", 1, 0, "FocusNavigator");
    qmlRegisterSingletonType<ChartSeriesFeeder>(
        "Utils", 1, 0, "ChartSeriesFeeder",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new ChartSeriesFeeder; });
}
} // namespace

void QmlEngineSetup::configure(QQmlEngine& engine, PcrCore& core) {
    engine.addImportPath(QStringLiteral("qrc:/qml"));
    engine.addImportPath(QStringLiteral("qrc:/qml/Common"));
    engine.addImportPath(QStringLiteral("qrc:/qml/Desktop"));

    QQmlContext* context = engine.rootContext();
    context->setContextProperty(QStringLiteral("dpiScale"), 1);
    qRegisterMetaType<ChartData>("ChartData");

    // The constants object belongs to the engine and goes with the views.
    auto* constants = new PCRConst(&engine);

    // The views reach the controller and its objects by these names. An object
    // the controller does not hold is null, and the views test it before use.
    const std::pair<QString, QObject*> objects[] = {
        {QStringLiteral("PcrCore"), &core},
        {QStringLiteral("BleDevicesProvider"), core.bleScanner()},
        {QStringLiteral("LanguageModel"), nullptr},
        {QStringLiteral("DevicesModel"), nullptr},
        {QStringLiteral("DevicesProxyModel"), nullptr},
        {QStringLiteral("ProtocolsModel"), nullptr},
        {QStringLiteral("NowRunningModel"), nullptr},
        {QStringLiteral("RunningProtocolsModel"), nullptr},
        {QStringLiteral("OnlineDevicesModel"), nullptr},
        {QStringLiteral("PCRConst"), constants},
        // The process-wide finish bell, the one the controller hands out.
        {QStringLiteral("Bell"), BellController::instance()},
    };
    for (const auto& [name, object] : objects)
        context->setContextProperty(name, object);

    static std::once_flag registered;
    std::call_once(registered, registerQmlTypes);
}
