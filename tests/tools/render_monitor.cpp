/*
 * Starts the application with a started core, asks the core to emulate devices, and saves three
 * pictures in order: the Devices page, the run dialog for protocol 1, and a fixture tab fed with a
 * made-up temperature series and DNA series. Each picture waits 800 ms for the scene to settle
 * first. The process exits with 2 without two arguments, 3 when the main QML does not load, and 4
 * when the fixture cannot be made.
 */
#include <cmath>
#include <memory>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include "containers/dnachartdatacontainer.h"
#include "containers/tempchartdatacontainer.h"
#include "core/appfont.h"
#include "core/applocalstorage.h"
#include "core/pcrcore.h"
#include "core/qmlenginesetup.h"

// Pictures of the device side: the Devices page and the run dialog with the two
// emulated devices, and a Monitor tab in mid-run of a flex program.
// render_monitor <output folder> <monitor fixture .qml>
namespace {
// A local event loop, unlike a sleep, lets timers, bindings and animations go on while main waits.
void settle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void save(QQuickWindow* window, const QString& folder, const QString& name) {
    settle(800);
    const QString file = QDir(folder).filePath(name + QStringLiteral(".png"));
    if (!window->grabWindow().save(file))
        qCritical() << "render_monitor: cannot write" << file;
}
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    AppFont::install();
    QCoreApplication::setApplicationName(QStringLiteral("Quorvin"));
    QCoreApplication::setApplicationVersion(QStringLiteral("3.0.0"));
    const QStringList args = app.arguments();
    // args.at(0) is the program itself, so the output folder and the fixture must follow; further
    // arguments are ignored.
    if (args.size() < 3)
        return 2;
    AppLocalStorage::initialize();
    auto engine = std::make_unique<QQmlApplicationEngine>();
    PcrCore core;
    QmlEngineSetup::configure(*engine, core);
    core.start();
    engine->load(QUrl(QStringLiteral("qrc:/main")));
    if (engine->rootObjects().isEmpty())
        return 3;
    auto* window = qobject_cast<QQuickWindow*>(engine->rootObjects().first());
    window->setVisibility(QWindow::Windowed);
    window->resize(1280, 768);

    QMetaObject::invokeMethod(&core, "onEmulateDevices");
    // A fixed wait for the emulated devices to appear, not a check that they did.
    settle(3000);
    QMetaObject::invokeMethod(window, "showPage", Q_ARG(QVariant, QStringLiteral("devices")));
    save(window, args.at(1), QStringLiteral("20-devices-emulated"));
    const QVariantMap runProperties{{QStringLiteral("protocolId"), 1}};
    QMetaObject::invokeMethod(window, "showDialog",
                              Q_ARG(QVariant, QStringLiteral("RunDialog.qml")),
                              Q_ARG(QVariant, runProperties));
    save(window, args.at(1), QStringLiteral("21-run-dialog"));
    QMetaObject::invokeMethod(window, "closeDialog", Q_ARG(QVariant, window->property("dialogId")));

    TempChartDataContainer temps;
    DnaChartDataContainer dna;
    // Fifty minutes of a touchdown and PCR run: a plateau, then cycles between
    // 95, the falling annealing temperature and 72 degrees.
    for (int t = 0; t <= 3000; ++t) {
        const double phase = std::fmod(t, 120.0);
        const double annealing = t < 600 ? 65.0 - t / 100.0 : 58.0;
        // The first 180 s ramp from 25 to about 93 degrees; after that, t=250 (phase 10) gives 95,
        // t=300 (phase 60) gives 65-3=62, and t=320 (phase 80) gives 72.
        const double y = t < 180      ? 25.0 + t * 0.38
                         : phase < 30 ? 95.0
                         : phase < 70 ? annealing
                                      : 72.0;
        temps.append({double(t), y});
    }
    // Doubling per cycle: cycle 10 gives 1024 and cycle 20 gives 1048576.
    for (int c = 0; c <= 20; ++c)
        dna.append({double(c), std::pow(2.0, c)});
    QQmlComponent fixture(engine.get(), QUrl::fromLocalFile(args.at(2)));
    // The containers live on this stack and are handed to the tab by pointer, so the tab must go
    // first, which the reset before returning ensures.
    std::unique_ptr<QObject> tab(fixture.createWithInitialProperties(
        {{QStringLiteral("temps"), QVariant::fromValue<QObject*>(&temps)},
         {QStringLiteral("dna"), QVariant::fromValue<QObject*>(&dna)},
         {QStringLiteral("parent"), QVariant::fromValue<QObject*>(window->contentItem())}}));
    if (!tab) {
        qCritical() << "render_monitor:" << fixture.errorString();
        return 4;
    }
    qobject_cast<QQuickItem*>(tab.get())->setParentItem(window->contentItem());
    save(window, args.at(1), QStringLiteral("22-monitor-flex-mid-run"));
    tab.reset();
    return 0;
}
