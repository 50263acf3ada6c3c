// hbridge-adapter-wait: what waiting for an adapter costs while none is there,
// and how soon one is found when it appears.
//
// The window and hbridge-cli try to open the adapter on every 200 ms tick; the
// "core_%_at_5/s" counter is the share of one core those five tries a second
// take. BM_TryOpen/watched is the production driver (looks only after a change
// in /dev or the virtual-adapter folder, and every 2 s); BM_TryOpen/every_call
// lists every time; BM_ToolkitPortList is the toolkit's port list, which every
// tick used to run. BM_FoundAfterPublish is the time from a simulator's
// publication to an open adapter for a program blocked in waitForAdapterChange
// (the window, ticking every 200 ms, adds up to one tick to it).
//
// The file opens of the real window: run `strace -f -c -e trace=openat,open
// build/hbridge` (QT_QPA_PLATFORM=offscreen, no adapter) for 10 s and divide.
#include <benchmark/benchmark.h>

#include <QSerialPortInfo>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <thread>

#include "link/adapter/serial_adapter_driver.h"
#include "sim/virtual_port.h"
#include "support/temp_dir.h"

namespace {

using namespace hb::adapter;

// The share of one core that five calls a second take, from the CPU time of the loop.
struct CoreShare {
    std::clock_t start = std::clock();
    void report(benchmark::State& state) const {
        const double perCall = double(std::clock() - start) / CLOCKS_PER_SEC / double(state.iterations());
        state.counters["core_%_at_5/s"] = perCall * 5 * 100;
    }
};

void BM_ToolkitPortList(benchmark::State& state) {
    CoreShare share;
    for (auto _ : state) benchmark::DoNotOptimize(QSerialPortInfo::availablePorts());
    share.report(state);
}
BENCHMARK(BM_ToolkitPortList)->Unit(benchmark::kMicrosecond);

void BM_SysfsPortList(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(serialPortsInSysfs("/sys", "/dev", nullptr));
}
BENCHMARK(BM_SysfsPortList)->Unit(benchmark::kMicrosecond);

// One try to open "H-Bridge" with none there (a private, empty virtual-adapter folder).
void BM_TryOpen(benchmark::State& state) {
    hb::test::TempDir tmp{"hbridge-bench-wait"};
    PortAccess ports = systemPorts();
    if (state.range(0) == 0) ports.changesIn.clear();
    SerialAdapterDriver driver(tmp.path + "/adapters", ports);
    Handle h = kInvalidHandle;
    CoreShare share;
    for (auto _ : state) benchmark::DoNotOptimize(driver.openByDescription("H-Bridge", &h));
    share.report(state);
    state.SetLabel(state.range(0) ? "watched" : "every_call");
}
BENCHMARK(BM_TryOpen)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_FoundAfterPublish(benchmark::State& state) {
    hb::test::TempDir tmp{"hbridge-bench-found"};
    const std::string root = tmp.path + "/adapters";
    for (auto _ : state) {
        SerialAdapterDriver driver(root, systemPorts());
        Handle h = kInvalidHandle;
        driver.openByDescription("H-Bridge", &h);  // nothing yet: now it waits
        hb::sim::VirtualPort board;
        std::chrono::steady_clock::time_point published;
        std::thread publisher([&] {
            usleep(20 * 1000);
            std::string error;
            published = std::chrono::steady_clock::now();
            board.open("H-Bridge", {0, 0x04036001, "B1", "H-Bridge"}, 16, &error, root);
        });
        while (driver.openByDescription("H-Bridge", &h) != kOk) driver.waitForAdapterChange(5000);
        const auto found = std::chrono::steady_clock::now();
        publisher.join();
        state.SetIterationTime(std::chrono::duration<double>(found - published).count());
        driver.close(h);
    }
}
BENCHMARK(BM_FoundAfterPublish)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
