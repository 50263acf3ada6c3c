// The current window's plot tick: appending a batch of points to the chart and
// redrawing it, for a full 1000-sample sweep and for the buffer's 10000 points.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainter>
#include <QPixmap>

#include "monitor/ui/monitor_windows.h"

namespace {

void plotTick(benchmark::State& state) {
    const int points = static_cast<int>(state.range(0));
    hb::monitor::TForm_CurrentMeasure window;
    window.Timer1.stop();
    window.sweep.SampleCapacity = points;
    window.axisX->setRange(0, points);
    window.show();
    QPixmap target(window.view->size());
    for (auto _ : state) {
        window.sweep.restart();
        for (int i = 0; i < points; ++i) window.sweep.Send_to_Iout_buffer(1.0f + (i % 50) * 0.01f);
        window.Timer1Timer();  // one batch and one chart update
        QPainter painter(&target);
        window.view->render(&painter);
        benchmark::DoNotOptimize(target);
    }
    state.SetItemsProcessed(state.iterations() * points);
}

}  // namespace

BENCHMARK(plotTick)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
