#pragma once

#include <functional>

#include <QQuickView>

#include "core/pcrcore.h"

// What the benchmarks of the views share: the application as the views see it and a view
// prepared as the application's.
namespace QuickBench {
// A Qt Quick view whose engine is prepared exactly as the application's, with a
// controller of its own, which goes after the view.
class ControllerView {
public:
    ControllerView();
    ControllerView(const ControllerView&) = delete;
    ControllerView& operator=(const ControllerView&) = delete;

    PcrCore& core() { return m_core; }
    const PcrCore& core() const { return m_core; }
    QQuickView& view() { return m_view; }
    const QQuickView& view() const { return m_view; }

private:
    PcrCore m_core;
    QQuickView m_view;
};

// The offscreen platform (unless another is chosen) and the software renderer, so that
// the figures do not depend on the machine's graphics; set before the application.
void useSoftwareRendering();

// Runs the benchmarks asked for on the command line in the application made: the views
// read their settings from the data folder in the (temporary) home, never from a file in
// the working folder. prepare runs before the benchmarks (registering those made at run
// time) and finish after them, while the application still lives.
int runBenchmarks(int argc, char** argv, const std::function<void()>& prepare,
                  const std::function<void()>& finish);

// The whole program of a benchmark of the views, in an application of the given class
// (QApplication where a view draws through the widgets' graphics scene).
template <typename Application>
int run(int argc, char** argv, const std::function<void()>& prepare = {},
        const std::function<void()>& finish = {}) {
    useSoftwareRendering();
    Application app(argc, argv);
    return runBenchmarks(argc, argv, prepare, finish);
}
} // namespace QuickBench
