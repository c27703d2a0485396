// Costs of the Devices page with many listed devices, Bluetooth LE cyclers found by a
// scan and not connected, drawn by the software renderer:
// - BM_OpenDevicesPage: the page made and its first frame drawn, 200 devices listed;
// - BM_DeviceAddedToOpenPage: one more device listed while the page is open, until the
//   list has laid itself out for it (the frame that shows it left out).
// With QUORVIN_BENCH_SMALL set (the test command) the list holds 20 devices, so that the
// smoke run stays short under the sanitizers.
#include <memory>

#include <QApplication>
#include <QBluetoothAddress>
#include <QBluetoothDeviceInfo>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <benchmark/benchmark.h>

#include "benchsupport.h"
#include "bluetooth/bleutils.h"
#include "core/appfont.h"
#include "models/devicesmodel.h"
#include "quickbench.h"
#include "simblebackend.h"

namespace {
int listedDevices() {
    return BenchSupport::smallCounts() ? 20 : 200;
}

// A generation-4 Bluetooth LE cycler as a scan reports it, one address per number.
QBluetoothDeviceInfo cyclerInfo(int number) {
    QBluetoothDeviceInfo info(QBluetoothAddress(quint64(0x0A0000000000) + quint64(number)),
                              QStringLiteral("Bench %1").arg(number), 0);
    info.setCoreConfigurations(QBluetoothDeviceInfo::LowEnergyCoreConfiguration);
    info.setServiceUuids({PCR::BleUtils::QUORVIN_UUID_V4});
    return info;
}

// The window that holds the page, as the main window's page area does, and the devices
// the controller lists.
class PageFixture {
public:
    PageFixture() {
        window().resize(1280, 768);
        window().show();
        m_page.setData(
            "import QtQuick\nimport Desktop.Pages\nDevicesPage { width: 1280; height: 768 }\n",
            QUrl(QStringLiteral("qrc:/bench/devicespage.qml")));
        for (int i = 0; i < listedDevices(); ++i)
            addDevice();
    }

    ~PageFixture() { close(); }
    PageFixture(const PageFixture&) = delete;
    PageFixture& operator=(const PageFixture&) = delete;

    int addDevice() {
        const int before = core().devicesModel()->count();
        core().createConnectionBluetooth(cyclerInfo(m_next++));
        const int count = core().devicesModel()->count();
        return count > before ? core().devicesModel()->deviceAt(count - 1)->deviceId() : -1;
    }

    void removeDevice(int deviceId) { core().devicesModel()->deleteDevice(deviceId); }

    // The page made in the window, false where it could not be.
    bool open() {
        QObject* made = m_page.beginCreate(m_view.view().engine()->rootContext());
        m_shown.reset(qobject_cast<QQuickItem*>(made));
        if (!m_shown)
            return false;
        m_shown->setParentItem(window().contentItem());
        m_page.completeCreate();
        return true;
    }

    void close() {
        m_shown.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QQuickWindow& window() { return m_view.view(); }
    QString errors() const { return m_page.errorString(); }
    int listed() const { return core().devicesModel()->count(); }

private:
    PcrCore& core() { return m_view.core(); }
    const PcrCore& core() const { return m_view.core(); }

    // The seam is in place before the controller, and goes after it.
    SimBleBackend m_ble;
    QuickBench::ControllerView m_view;
    QQmlComponent m_page{m_view.view().engine()};
    std::unique_ptr<QQuickItem> m_shown;
    int m_next = 0;
};

// Made by the first benchmark, gone before the application object.
std::unique_ptr<PageFixture> g_fixture;

PageFixture& fixture() {
    if (!g_fixture)
        g_fixture = std::make_unique<PageFixture>();
    return *g_fixture;
}

void BM_OpenDevicesPage(benchmark::State& state) {
    PageFixture& f = fixture();
    for (auto _ : state) {
        if (!f.open()) {
            state.SkipWithError(qPrintable(f.errors()));
            return;
        }
        // What the page put off until the event loop runs, as before a frame.
        QCoreApplication::sendPostedEvents();
        benchmark::DoNotOptimize(f.window().grabWindow());
        state.PauseTiming();
        f.close();
        state.ResumeTiming();
    }
    state.counters["devices"] = f.listed();
}

void BM_DeviceAddedToOpenPage(benchmark::State& state) {
    PageFixture& f = fixture();
    if (!f.open()) {
        state.SkipWithError(qPrintable(f.errors()));
        return;
    }
    f.window().grabWindow();
    for (auto _ : state) {
        const int added = f.addDevice();
        QCoreApplication::sendPostedEvents();
        state.PauseTiming();
        if (added < 0) {
            state.SkipWithError("the device was not listed");
            break;
        }
        f.removeDevice(added);
        QCoreApplication::sendPostedEvents();
        state.ResumeTiming();
    }
    state.counters["devices"] = f.listed() + 1;
    f.close();
}
} // namespace

int main(int argc, char** argv) {
    return QuickBench::run<QApplication>(
        argc, argv,
        [] {
            AppFont::install();
            benchmark::RegisterBenchmark("BM_OpenDevicesPage", BM_OpenDevicesPage)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("BM_DeviceAddedToOpenPage", BM_DeviceAddedToOpenPage)
                ->Unit(benchmark::kMillisecond);
        },
        [] { g_fixture.reset(); });
}
