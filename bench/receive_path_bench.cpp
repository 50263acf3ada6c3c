// hbridge-bench: the receive path without widgets: the receive poll over an
// in-memory adapter, the reply decoder and a received-frames log with the
// 50-line rule. items_per_second counts frames.
#include <benchmark/benchmark.h>

#include <vector>

#include "support/flood_adapter.h"
#include "support/headless_window.h"

namespace {

using hb::test::HeadlessWindow;
using hb::test::NoWait;

void BM_ReceivePath(benchmark::State& state) {
    const int framesPerTick = static_cast<int>(state.range(0));
    hb::bench::FloodAdapter adapter(0);
    NoWait waiter;
    HeadlessWindow window;
    hb::link::Link link(adapter, waiter, window, window);
    link.OpenPort();
    std::vector<uint8_t> batch;
    for (int i = 0; i < framesPerTick; ++i) {
        const auto f = hb::bench::FloodAdapter::reply(i);
        batch.insert(batch.end(), f.begin(), f.end());
    }
    for (auto _ : state) {
        state.PauseTiming();
        adapter.inject(batch);
        state.ResumeTiming();
        link.receivePoll();
    }
    state.SetItemsProcessed(state.iterations() * framesPerTick);
    if (link.counters().RxCount != static_cast<int32_t>(state.iterations() * framesPerTick))
        state.SkipWithError("frames lost");
}

}  // namespace

BENCHMARK(BM_ReceivePath)->Arg(3687)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
