// hbridge-bench: the receive path without widgets: the receive poll over an
// in-memory adapter, the reply decoder and a received-frames log with the
// 50-line rule. items_per_second counts frames.
#include <benchmark/benchmark.h>

#include <deque>
#include <string>
#include <vector>

#include "bench/flood_adapter.h"
#include "link/link.h"
#include "monitor/reply_decoder.h"

namespace {

// Stands in for the main window: decodes every block and keeps the log lines.
class HeadlessWindow : public hb::link::LinkView, public hb::link::CaptureSeam, public hb::monitor::DecoderView {
public:
    hb::monitor::BoardState board;
    hb::monitor::ReplyDecoder decoder{board, *this};
    std::vector<std::string> log;
    std::string battery, current, temperature;

    // link::LinkView
    void showConnectionState(hb::link::ConnectionState) override {}
    void showRevision(uint8_t) override {}
    void showCounter(hb::link::Counter, int32_t) override {}
    void logSent(const std::string&) override {}
    void frameReceived(const hb::proto::Frame& b) override { decoder.Decode_MSG(b); }
    void startApplication() override {}
    bool pauseDown() const override { return false; }
    // link::CaptureSeam
    bool recordingOn() const override { return false; }
    void addCommand(const hb::proto::Frame&, const std::string&) override {}
    // monitor::DecoderView
    void showBoardType(uint8_t) override {}
    void showFactors(float, float) override {}
    void showBattery(const std::string& t) override { battery = t; }
    void showCurrent(const std::string& t) override { current = t; }
    void sendToIoutBuffer(float) override {}
    void showBoardTemperature(const std::string& t, hb::monitor::ThermoBands) override { temperature = t; }
    void showFaultPanels(const hb::monitor::FaultPanels&) override {}
    void Temperature(uint8_t) override {}
    void Temperature_Cordax(uint8_t) override {}
    void applyDaughterBoard(uint8_t) override {}
    void applyPowerStage(uint8_t) override {}
    void incompatibleFirmware() override {}
    void spiActivity() override {}
    void showGlobalStatus(uint8_t) override {}
    void showStatusRegister(uint8_t) override {}
    void showIdentity(int, uint8_t) override {}
    void CheckErrorFlag() override {}
    void SPI_History(const hb::proto::Frame&, const std::string&) override {}
    bool Filter(const hb::proto::Frame&) override { return true; }
    void logReceived(const std::string& line) override {
        if (log.size() > 49) log.clear();
        log.push_back(line);
    }
};

class NoWait : public hb::link::Waiter {
public:
    void processEvents() override {}
    void waitMs(int) override {}
};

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
