#include <functional>
#include <memory>

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QTranslator>

#include "core/appfont.h"
#include "core/applocalstorage.h"
#include "core/pcrcore.h"
#include "core/qmlenginesetup.h"
#include "core/translation.h"
#include "simcyclers.h"

// Shows the Devices page in one language with simulated cyclers in the states a person
// meets (USB and Bluetooth LE, offline, to be connected, connecting, connected, busy),
// which the emulated devices of the application never show, and saves a picture of it.
// render_devices <output .png> <language code, or "" for English>
namespace {
constexpr int sc_bound = 20000; // milliseconds a state is given to come

bool waitFor(const std::function<bool()>& condition, int bound = sc_bound) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > bound)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// The value of the named role in the row of the model whose role "key" is value.
class Rows {
public:
    explicit Rows(QAbstractItemModel* model)
        : m_model(model) {}
    QVariant value(const QByteArray& key, const QVariant& match, const QByteArray& role) const {
        for (int row = 0; row < m_model->rowCount(); ++row) {
            const QModelIndex index = m_model->index(row, 0);
            if (index.data(roleOf(key)) == match)
                return index.data(roleOf(role));
        }
        return {};
    }

private:
    int roleOf(const QByteArray& name) const { return m_model->roleNames().key(name, -1); }
    QAbstractItemModel* m_model;
};
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) {
        qCritical("usage: render_devices <output .png> <language code, or \"\" for English>");
        return 2;
    }
    AppFont::install();
    QCoreApplication::setApplicationVersion(QStringLiteral("3.0.0"));
    AppLocalStorage::initialize();
    QTranslator translator;
    if (!args.at(2).isEmpty() && !(translator.load(QStringLiteral("quorvin_") + args.at(2),
                                                   Translation::sc_catalogueFolder) &&
                                   QCoreApplication::installTranslator(&translator))) {
        qCritical() << "render_devices: no catalogue" << args.at(2);
        return 2;
    }

    // The cyclers' seams are in place before the controller, and go after it.
    auto cyclers = std::make_unique<SimCyclers>();
    auto core = std::make_unique<PcrCore>(nullptr, SimCyclers::sc_pollInterval);
    auto engine = std::make_unique<QQmlApplicationEngine>();
    QmlEngineSetup::configure(*engine, *core);
    core->start();
    engine->load(QUrl(QStringLiteral("qrc:/main")));
    if (engine->rootObjects().isEmpty())
        return 3;
    auto* window = qobject_cast<QQuickWindow*>(engine->rootObjects().first());
    window->setVisibility(QWindow::Windowed);
    window->resize(1280, 768);
    QMetaObject::invokeMethod(window, "showPage", Q_ARG(QVariant, QStringLiteral("devices")));

    auto* devices = engine->rootContext()
                        ->contextProperty(QStringLiteral("DevicesModel"))
                        .value<QAbstractItemModel*>();
    const Rows rows(devices);
    const auto initialised = [&rows](const QString& name) {
        return rows.value("deviceName", name, "connectionInitialized").toBool();
    };
    const int usb = cyclers->plug(QStringLiteral("usb 4"), QStringLiteral("USB connected"));
    const int gone = cyclers->plug(QStringLiteral("usb 1"), QStringLiteral("USB gone"));
    cyclers->plug(QStringLiteral("ble 3"), QStringLiteral("BLE idle"));
    const int lost = cyclers->plug(QStringLiteral("ble 4"), QStringLiteral("BLE lost"));
    bool reached = waitFor([&] {
        return initialised(QStringLiteral("USB connected")) &&
               initialised(QStringLiteral("USB gone"));
    });
    cyclers->unplug(gone);
    reached = reached && waitFor([&] {
                  return rows.value("bleName", QStringLiteral("BLE lost"), "deviceId").isValid();
              });
    QMetaObject::invokeMethod(
        devices, "connectDevice",
        Q_ARG(int, rows.value("bleName", QStringLiteral("BLE lost"), "deviceId").toInt()));
    reached = reached && waitFor([&] {
                  return rows.value("bleName", QStringLiteral("BLE lost"), "connectionInitialized")
                      .toBool();
              });
    cyclers->unplug(lost);
    reached =
        reached && waitFor([&] {
            return !rows.value("bleName", QStringLiteral("BLE lost"), "connectionInitialized")
                        .toBool() &&
                   !rows.value("bleName", QStringLiteral("BLE lost"), "isConnecting").toBool();
        });
    cyclers->silence(cyclers->plug(QStringLiteral("usb 3"), QStringLiteral("USB silent")));
    cyclers->refuse(cyclers->plug(QStringLiteral("usb 4"), QStringLiteral("USB busy")), true);
    reached =
        reached && waitFor([&] { return rows.value("deviceBusy", true, "deviceId").isValid(); });
    Q_UNUSED(usb)
    if (!reached)
        qWarning() << "render_devices: not every state came in time";
    // The notices about the lost and the busy cycler may cover the page: the page is
    // what is shown here.
    QMetaObject::invokeMethod(window->property("noticeWindow").value<QObject*>(), "hide");
    QMetaObject::invokeMethod(window, "closeDialog", Q_ARG(QVariant, window->property("dialogId")));
    waitFor([] { return false; }, 800);
    const bool saved = window->grabWindow().save(args.at(1));
    if (!saved)
        qCritical() << "render_devices: cannot write" << args.at(1);
    engine.reset();
    core.reset();
    cyclers.reset();
    return saved ? 0 : 1;
}
