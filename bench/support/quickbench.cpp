/*
 * Prepares the benchmarks of the views. A view gets its engine from QmlEngineSetup with a core of
 * its own, rendering is forced to software, and the data folder is initialised before the
 * benchmark library reads its arguments.
 */
#include "quickbench.h"

#include <QQuickWindow>
#include <QSGRendererInterface>

#include <benchmark/benchmark.h>

#include "core/datafolder.h"
#include "core/qmlenginesetup.h"

QuickBench::ControllerView::ControllerView() {
    QmlEngineSetup::configure(*m_view.engine(), m_core);
}

void QuickBench::useSoftwareRendering() {
    // A platform chosen explicitly is kept; only an unset one becomes offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

int QuickBench::runBenchmarks(int argc, char** argv, const std::function<void()>& prepare,
                              const std::function<void()>& finish) {
    DataFolder::initialize();
    benchmark::Initialize(&argc, argv);
    if (prepare)
        prepare();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (finish)
        finish();
    return 0;
}
