// What a pop-up shown or hidden costs in a window full of elided texts, as the Devices
// page and the Library hold many: 1,000 elided texts (100 with QUORVIN_BENCH_SMALL set,
// the test command), none under the mouse, and a pop-up without transitions, opened
// and closed. Every elided text watches for a menu open elsewhere in the window while
// its tool tip could show; what that costs while no tool tip would show is what the
// pop-up's opening and closing cost here beyond a window without texts.
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickView>

#include <benchmark/benchmark.h>

#include "benchsupport.h"
#include "quickbench.h"

namespace {
int textCount() {
    return BenchSupport::smallCounts() ? 100 : 1000;
}

// A window of `count` elided texts, each too long for its place, and one pop-up.
const char* const scene = R"(
import QtQuick
import QtQuick.Controls
import Common.AppControls

Item {
    property int textCount: 0
    property alias popup: popup
    property alias texts: texts

    width: 800
    height: 600

    Flow {
        anchors.fill: parent
        Repeater {
            id: texts
            model: textCount
            ElidedText {
                width: 40
                text: "Cycler on the bench number " + index
            }
        }
    }

    Popup {
        id: popup
        x: 100
        y: 100
        width: 200
        height: 150
        enter: null
        exit: null
    }
}
)";

class TextsFixture {
public:
    explicit TextsFixture(int count) {
        QQuickView& view = m_view.view();
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(800, 600);
        QQmlComponent component(view.engine());
        component.setData(scene, QUrl(QStringLiteral("qrc:/bench/texts.qml")));
        // The view owns the scene from here on.
        m_root = qobject_cast<QQuickItem*>(
            component.createWithInitialProperties({{QStringLiteral("textCount"), count}}));
        if (!m_root) {
            m_error = component.errorString().toStdString();
            return;
        }
        view.setContent(QUrl(), nullptr, m_root);
        view.show();
        QCoreApplication::processEvents();
    }

    const std::string& error() const { return m_error; }
    QObject* popup() const { return m_root->property("popup").value<QObject*>(); }
    int texts() const {
        return m_root->property("texts").value<QObject*>()->property("count").toInt();
    }

private:
    QuickBench::ControllerView m_view;
    QQuickItem* m_root = nullptr;
    std::string m_error;
};

// The pop-up opened, then closed; only the one asked for is timed, each until the
// pop-up has settled.
void openAndClose(benchmark::State& state, int count, bool timeOpening) {
    TextsFixture f(count);
    if (!f.error().empty()) {
        state.SkipWithError(f.error().c_str());
        return;
    }
    QObject* popup = f.popup();
    const auto settle = [popup](bool open) {
        return BenchSupport::waitFor([popup, open] {
            return popup->property(open ? "opened" : "visible").toBool() == open;
        });
    };
    for (auto _ : state) {
        if (!timeOpening)
            state.PauseTiming();
        QMetaObject::invokeMethod(popup, "open");
        if (!settle(true)) {
            state.SkipWithError("the pop-up did not open");
            return;
        }
        if (timeOpening)
            state.PauseTiming();
        else
            state.ResumeTiming();
        QMetaObject::invokeMethod(popup, "close");
        if (!settle(false)) {
            state.SkipWithError("the pop-up did not close");
            return;
        }
        if (timeOpening)
            state.ResumeTiming();
    }
    state.counters["texts"] = f.texts();
}

void BM_PopupOpenAmongElidedTexts(benchmark::State& state) {
    openAndClose(state, textCount(), true);
}

void BM_PopupCloseAmongElidedTexts(benchmark::State& state) {
    openAndClose(state, textCount(), false);
}

// The same pop-up in a window without texts, the least either can cost.
void BM_PopupOpenAlone(benchmark::State& state) {
    openAndClose(state, 0, true);
}

void BM_PopupCloseAlone(benchmark::State& state) {
    openAndClose(state, 0, false);
}
} // namespace

BENCHMARK(BM_PopupOpenAlone)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PopupOpenAmongElidedTexts)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PopupCloseAlone)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PopupCloseAmongElidedTexts)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    return QuickBench::run<QGuiApplication>(argc, argv);
}
