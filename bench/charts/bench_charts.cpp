// Costs of the two run charts of a Monitor tab over a three-hour run, drawn by the
// software renderer:
// - temperature chart, 10,800 points (one a second): a new point early and late in
//   the run, a refill of the whole run in one call, and one redraw of the chart;
// - DNA chart, forty cycles of about four and a half minutes: a refill of the whole
//   run in one call and one redraw of the chart.
// With QUORVIN_BENCH_SMALL set (the test command) the run is a few minutes long,
// so that the smoke run stays short under the sanitizers.
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include <QApplication>
#include <QColor>
#include <QQuickItem>
#include <QQuickView>

#include <benchmark/benchmark.h>

#include "benchsupport.h"
#include "containers/dnachartdatacontainer.h"
#include "containers/tempchartdatacontainer.h"
#include "quickbench.h"

namespace {
// The size of the run charted, and how many points a new-point measurement adds.
struct RunSize {
    int seconds;
    int newPoints;
    int cycles;
};

RunSize runSize() {
    return BenchSupport::smallCounts() ? RunSize{600, 50, 10} : RunSize{10800, 1000, 40};
}

// The block temperature `second` seconds into a PCR run: a warm-up from 25 degrees,
// then cycles of four and a half minutes between 95, 60 and 72 degrees, each change
// ramped at three degrees a second as a cycler does.
double blockTemperature(int second) {
    if (second < 24)
        return 25.0 + second * 3.0;
    const int t = (second - 24) % 270;
    if (t < 90)
        return std::max(60.0, 95.0 - t * 3.0);
    if (t < 180)
        return std::min(72.0, 60.0 + (t - 90) * 3.0);
    return std::min(95.0, 72.0 + (t - 180) * 3.0);
}

// The chart item inside a chart view: the scene it draws is what a frame costs.
QQuickItem* chartItemOf(QQuickItem* view) {
    const auto items = view->findChildren<QQuickItem*>();
    const auto chart = std::find_if(items.cbegin(), items.cend(), [](const QQuickItem* item) {
        return qstrcmp(item->metaObject()->className(), "DeclarativeChart") == 0;
    });
    return chart == items.cend() ? nullptr : *chart;
}

// One run chart in a window of its own, following a list of its kind.
class ChartFixture {
public:
    using Point = std::function<ChartData(int)>;

    // `list` and `empty` are lists of the chart's kind; `point` gives the point of an index.
    ChartFixture(const char* view, const char* listProperty, const QVariantMap& properties,
                 std::unique_ptr<ChartDataContainer> list,
                 std::unique_ptr<ChartDataContainer> empty, Point point)
        : m_listProperty(listProperty)
        , m_list(std::move(list))
        , m_empty(std::move(empty))
        , m_point(std::move(point)) {
        QQuickView& shown = m_view.view();
        shown.setInitialProperties(properties);
        shown.setResizeMode(QQuickView::SizeRootObjectToView);
        shown.resize(1000, 500);
        shown.setSource(QUrl(QString::fromLatin1(view)));
        shown.show();
    }

    QQuickItem* chart() const { return m_view.view().rootObject(); }
    QQuickWindow& window() { return m_view.view(); }
    QObject* list() const { return m_list.get(); }
    QObject* emptyList() const { return m_empty.get(); }

    void showList(QObject* list) {
        chart()->setProperty(m_listProperty, QVariant::fromValue<QObject*>(list));
    }

    // Hands the chart `count` points at once, as a tab opened late in a run sees them.
    void load(int count) {
        showList(nullptr);
        m_list->clear();
        for (int i = 0; i < count; ++i)
            addPoint();
        showList(m_list.get());
    }

    void addPoint() { m_list->append(m_point(m_list->count())); }

    int drawn() const { return chart()->property("drawnCount").toInt(); }

private:
    const char* m_listProperty;
    QuickBench::ControllerView m_view;
    std::unique_ptr<ChartDataContainer> m_list;
    std::unique_ptr<ChartDataContainer> m_empty;
    Point m_point;
};

// Made by the first benchmark of each chart, gone before the application object.
std::unique_ptr<ChartFixture> g_tempChart;
std::unique_ptr<ChartFixture> g_dnaChart;

ChartFixture& tempChart() {
    if (!g_tempChart)
        g_tempChart = std::make_unique<ChartFixture>(
            "qrc:/qml/Desktop/AppViews/RunTempChart.qml", "tempChartData",
            QVariantMap{{QStringLiteral("tempChartDataTotalTime"), runSize().seconds}},
            std::make_unique<TempChartDataContainer>(), std::make_unique<TempChartDataContainer>(),
            [](int i) { return ChartData(double(i), blockTemperature(i)); });
    return *g_tempChart;
}

ChartFixture& dnaChart() {
    const int cycles = runSize().cycles;
    if (!g_dnaChart)
        g_dnaChart = std::make_unique<ChartFixture>(
            "qrc:/qml/Desktop/AppViews/RunDnaChart.qml", "dnaChartData",
            QVariantMap{{QStringLiteral("protocolCurrentCycle"), cycles},
                        {QStringLiteral("protocolTotalCycle"), cycles}},
            std::make_unique<DnaChartDataContainer>(), std::make_unique<DnaChartDataContainer>(),
            [](int i) { return ChartData(double(i), double(quint64(1) << i)); });
    return *g_dnaChart;
}

// A new point at the start or at the end of the run: the list takes it and the
// chart adds it to its line. The painting of the frame that follows is left out
// here (see the redraw below).
void newPoint(benchmark::State& state, int from) {
    auto& f = tempChart();
    f.load(from);
    for (auto _ : state) {
        f.addPoint();
        state.PauseTiming();
        QCoreApplication::sendPostedEvents();
        state.ResumeTiming();
    }
    if (f.drawn() != from + int(state.iterations()))
        state.SkipWithError("the chart did not follow its list");
    state.counters["points"] = f.drawn();
}

void BM_TempChartNewPointAtStart(benchmark::State& state) {
    newPoint(state, 0);
}

void BM_TempChartNewPointAtEnd(benchmark::State& state) {
    newPoint(state, runSize().seconds - runSize().newPoints);
}

// The chart takes a whole run at once, as when its tab is opened. Only the
// refill itself is timed: the list is built beforehand.
void fill(benchmark::State& state, ChartFixture& f, int count) {
    f.load(count);
    for (auto _ : state) {
        state.PauseTiming();
        f.showList(f.emptyList());
        state.ResumeTiming();
        f.showList(f.list());
    }
    if (f.drawn() != count)
        state.SkipWithError("the chart did not draw the whole run");
    state.counters["points"] = f.drawn();
}

void BM_TempChartFill(benchmark::State& state) {
    fill(state, tempChart(), runSize().seconds);
}

void BM_DnaChartFill(benchmark::State& state) {
    fill(state, dnaChart(), runSize().cycles + 1);
}

// One frame of a chart holding the whole run, drawn by the software renderer. The
// chart paints its whole scene again on any change of it (a new point, a resize,
// a colour), so the frame after a change of its nearly invisible background shows
// what each new point costs on screen.
void redraw(benchmark::State& state, ChartFixture& f, int count) {
    f.load(count);
    QQuickItem* chart = chartItemOf(f.chart());
    if (!chart) {
        state.SkipWithError("no chart item in the view");
        return;
    }
    bool tinted = false;
    for (auto _ : state) {
        tinted = !tinted;
        chart->setProperty("backgroundColor",
                           tinted ? QColor(0, 0, 0, 1) : QColor(Qt::transparent));
        QCoreApplication::sendPostedEvents();
        benchmark::DoNotOptimize(f.window().grabWindow());
    }
    chart->setProperty("backgroundColor", QColor(Qt::transparent));
    state.counters["points"] = f.drawn();
}

void BM_TempChartRedraw(benchmark::State& state) {
    redraw(state, tempChart(), runSize().seconds);
}

void BM_DnaChartRedraw(benchmark::State& state) {
    redraw(state, dnaChart(), runSize().cycles + 1);
}

void registerBenchmarks() {
    const int newPoints = runSize().newPoints;
    benchmark::RegisterBenchmark("BM_TempChartNewPointAtStart", BM_TempChartNewPointAtStart)
        ->Iterations(newPoints)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_TempChartNewPointAtEnd", BM_TempChartNewPointAtEnd)
        ->Iterations(newPoints)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_TempChartFill", BM_TempChartFill)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_TempChartRedraw", BM_TempChartRedraw)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_DnaChartFill", BM_DnaChartFill)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_DnaChartRedraw", BM_DnaChartRedraw)
        ->Unit(benchmark::kMillisecond);
}
} // namespace

int main(int argc, char** argv) {
    // Charts draw through the widgets' graphics scene.
    return QuickBench::run<QApplication>(argc, argv, registerBenchmarks, [] {
        g_tempChart.reset();
        g_dnaChart.reset();
    });
}
