// Costs of the run charts over a three-hour run of 10,800 points (one a second):
// a new point early and late in the run, a refill of the whole run, and one
// redraw of the temperature chart with the software renderer.
#include <memory>

#include <QApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <benchmark/benchmark.h>

#include "containers/tempchartdatacontainer.h"
#include "core/pcrcore.h"
#include "core/qmlenginesetup.h"

namespace {
constexpr int runPoints = 10800;
constexpr int pointsPerRun = 1000;

// One temperature chart in a window of its own, following `list`.
class ChartFixture {
public:
    ChartFixture() {
        QmlEngineSetup::configure(*m_view.engine(), m_core);
        m_view.setInitialProperties({{QStringLiteral("tempChartDataTotalTime"), runPoints}});
        m_view.setResizeMode(QQuickView::SizeRootObjectToView);
        m_view.resize(1000, 500);
        m_view.setSource(QUrl(QStringLiteral("qrc:/qml/Desktop/AppViews/RunTempChart.qml")));
        m_view.show();
    }

    QQuickItem* chart() const { return m_view.rootObject(); }
    QQuickWindow& window() { return m_view; }

    // Hands the chart `count` points at once, as a tab opened late in a run sees them.
    void load(int count) {
        chart()->setProperty("tempChartData", QVariant::fromValue<QObject*>(nullptr));
        m_list.clear();
        for (int i = 0; i < count; ++i)
            addPoint();
        chart()->setProperty("tempChartData", QVariant::fromValue<QObject*>(&m_list));
    }

    void addPoint() {
        const int i = m_list.count();
        m_list.append({double(i), 20.0 + (i % 160) / 2.0});
    }

    int drawn() const { return chart()->property("drawnCount").toInt(); }

private:
    PcrCore m_core;
    QQuickView m_view;
    TempChartDataContainer m_list;
};

// Made by the first benchmark, gone before the application object.
std::unique_ptr<ChartFixture> g_fixture;

ChartFixture& fixture() {
    if (!g_fixture)
        g_fixture = std::make_unique<ChartFixture>();
    return *g_fixture;
}

// A new point at the start (first 1,000 points) or at the end (last 1,000 points)
// of a three-hour run: the list takes it and the chart adds it to its line. The
// painting of the frame that follows is left out here (see the redraw below).
void BM_TempChartNewPoint(benchmark::State& state) {
    auto& f = fixture();
    f.load(int(state.range(0)));
    for (auto _ : state) {
        f.addPoint();
        state.PauseTiming();
        QCoreApplication::sendPostedEvents();
        state.ResumeTiming();
    }
    if (f.drawn() != int(state.range(0)) + int(state.iterations()))
        state.SkipWithError("the chart did not follow its list");
    state.counters["points"] = f.drawn();
}
BENCHMARK(BM_TempChartNewPoint)
    ->Arg(0)
    ->Arg(runPoints - pointsPerRun)
    ->Iterations(pointsPerRun)
    ->Unit(benchmark::kMicrosecond);

// Only the refill itself is timed: the list is built beforehand.
void BM_TempChartFill(benchmark::State& state) {
    auto& f = fixture();
    f.load(runPoints);
    QObject* list = f.chart()->property("tempChartData").value<QObject*>();
    TempChartDataContainer empty;
    for (auto _ : state) {
        state.PauseTiming();
        f.chart()->setProperty("tempChartData", QVariant::fromValue<QObject*>(&empty));
        state.ResumeTiming();
        f.chart()->setProperty("tempChartData", QVariant::fromValue(list));
    }
    if (f.drawn() != runPoints)
        state.SkipWithError("the chart did not draw the whole run");
}
BENCHMARK(BM_TempChartFill)->Unit(benchmark::kMillisecond);

// One frame of the temperature chart holding a three-hour run, drawn by the
// software renderer: the chart is resized by a pixel so that everything is laid
// out and painted again.
void BM_TempChartRedraw(benchmark::State& state) {
    auto& f = fixture();
    f.load(runPoints);
    int width = 1000;
    for (auto _ : state) {
        width = width == 1000 ? 1001 : 1000;
        f.window().resize(width, 500);
        QCoreApplication::sendPostedEvents();
        benchmark::DoNotOptimize(f.window().grabWindow());
    }
    state.counters["points"] = f.drawn();
}
BENCHMARK(BM_TempChartRedraw)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    // Charts draw through the widgets' graphics scene.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_fixture.reset();
    return 0;
}
