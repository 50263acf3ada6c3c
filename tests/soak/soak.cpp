// hbridge-soak: the real main window in process, with the production serial
// adapter driver, against real hbridge-sim processes for a given time while the
// simulator sends junk, falls silent, announces resets, reports faults and is
// stopped and started again. At the end it checks that the program is alive and
// exact: the event loop still answers, every restart was reconnected, every
// frame counted as sent is in the simulators' logs, every failed write is
// counted, and memory stayed flat. Usage: hbridge-soak SIM-PROGRAM SECONDS
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "app/application.h"
#include "link/adapter/serial_adapter_driver.h"
#include "support/quiet_seams.h"
#include "support/resident_memory.h"
#include "support/sim_process.h"

namespace {

// Counts the frames the program tries to write (the board test aside).
class CountingAdapter : public hb::adapter::SerialAdapterDriver {
public:
    explicit CountingAdapter(const std::string& root) : SerialAdapterDriver(root) {}
    long attempts = 0;
    int write(hb::adapter::Handle h, const uint8_t* data, uint32_t count, uint32_t* written) override {
        const bool boardTest = count == 5 && std::equal(data, data + 5, hb::proto::kBoardTestFrame.begin());
        if (!boardTest) ++attempts;
        return SerialAdapterDriver::write(h, data, count, written);
    }
};

using Sim = hb::test::SimProcess;
using hb::test::command;
using hb::test::stopSim;

// The soak publishes its simulators in a folder of its own, so it never meets
// another simulator or program on this machine.
std::string g_adapters;

Sim startSim(const std::string& program, const std::string& log) { return hb::test::startSim(program, log, g_adapters); }

struct LogCount {
    long frames = 0, boardTests = 0, handshakes = 0;
};

LogCount countLog(const std::string& path) {
    LogCount c;
    std::ifstream f(path);
    std::string line;
    while (std::getline(f, line)) {
        const std::string frame = line.substr(line.find(' ') + 1);
        if (frame == "7F 5A 55 AA 01")
            ++c.boardTests;
        else
            ++c.frames;
        if (frame == "01 10 03 00 00") ++c.handshakes;
    }
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: hbridge-soak SIM-PROGRAM SECONDS\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::string simProgram = argv[1];
    const int seconds = std::atoi(argv[2]);
    char dirTemplate[] = "/tmp/hbridge-soak-XXXXXX";
    const std::string dir = mkdtemp(dirTemplate);
    g_adapters = dir + "/adapters";

    QApplication app(argc, argv);
    hb::app::applyLook(app);
    CountingAdapter adapter(g_adapters);
    hb::ui::QtWaiter waiter;
    hb::test::CountingNotifier notifier;
    hb::test::NoModal modal;
    hb::test::NoFiles files;

    std::vector<std::string> logs;
    Sim sim = startSim(simProgram, dir + "/sim0.log");
    logs.push_back(sim.log);
    hb::app::AppWindows windows = hb::app::createWindows({adapter, waiter, notifier, modal, files});
    hb::app::TForm_Main& main = *windows.main;
    main.show();
    main.StatusBar1DblClick();

    std::mt19937 rng(20261212);
    long rssWarm = 0;
    int restarts = 0;
    bool restarting = false;  // a simulator stopped, its successor not yet started
    QElapsedTimer running;
    running.start();
    QTimer chaos;
    chaos.setInterval(1500);
    QObject::connect(&chaos, &QTimer::timeout, [&] {
        switch (std::uniform_int_distribution<int>(0, 6)(rng)) {
            case 0: command(sim, "junk " + std::to_string(std::uniform_int_distribution<int>(1, 40)(rng))); break;
            case 1:
                command(sim, "silent on");
                QTimer::singleShot(1000, [&] { command(sim, "silent off"); });
                break;
            case 2: command(sim, "reset"); break;
            case 3: command(sim, "fault a ot"); break;
            case 4: command(sim, "fault clear"); break;
            case 5: command(sim, "kestro-status 10 03"); break;
            default:
                // Only a board the program has reached is taken away again, so every
                // run must end up with a board test and a handshake in its log, however
                // slowly this machine starts simulators.
                if (restarting || countLog(sim.log).handshakes == 0) break;
                stopSim(sim);
                restarting = true;
                QTimer::singleShot(600, [&] {  // the program notices, then the board comes back
                    sim = startSim(simProgram, dir + "/sim" + std::to_string(++restarts) + ".log");
                    logs.push_back(sim.log);
                    restarting = false;
                });
        }
    });
    QTimer::singleShot(3000, [&] {
        rssWarm = hb::test::residentKb();
        chaos.start();
    });

    int failures = 0;
    auto check = [&](bool ok, const std::string& what) {
        std::printf("%s: %s\n", ok ? "ok  " : "FAIL", what.c_str());
        failures += ok ? 0 : 1;
    };
    QTimer::singleShot(seconds * 1000, [&] {
        chaos.stop();
        command(sim, "silent off");
        command(sim, "fault clear");
        // Let the last restart connect, however long a loaded machine takes, then look.
        auto* connected = new QTimer(&app);
        connected->setInterval(100);
        QElapsedTimer waiting;
        waiting.start();
        QObject::connect(connected, &QTimer::timeout, [&, connected, waiting] {
            if ((restarting || countLog(sim.log).handshakes == 0) && waiting.elapsed() < 60000) return;
            connected->stop();
            QElapsedTimer answer;
            answer.start();
            QTimer::singleShot(0, [&, answer] {
                const qint64 ms = answer.elapsed();
                const hb::link::LinkCounters c = main.boardLink().counters();
                stopSim(sim);  // drains and logs every frame written so far
                long logged = 0, reconnected = 0;
                for (size_t i = 0; i < logs.size(); ++i) {
                    const LogCount lc = countLog(logs[i]);
                    logged += lc.frames;
                    if (lc.boardTests > 0 && lc.handshakes > 0) ++reconnected;
                }
                const long rssEnd = hb::test::residentKb();
                std::printf("seconds=%d restarts=%d tx=%d write_errors=%d rx=%d purges=%d read_errors=%d messages=%d\n",
                            seconds, restarts, c.TxCount, c.WriteErrorCount, c.RxCount, c.PurgeCount,
                            c.ReadErrorCount, notifier.messages);
                // A hang check, not a speed target: a board test may legitimately hold the
                // loop for half a second, and a loaded machine makes that far longer.
                check(ms < 10000, "the event loop still answers (" + std::to_string(ms) + " ms)");
                check(reconnected == static_cast<long>(logs.size()),
                      "every simulator run saw a board test and a handshake (" + std::to_string(reconnected) + " of " +
                          std::to_string(logs.size()) + ")");
                check(logged == c.TxCount, "every frame counted as sent is in the logs (" + std::to_string(logged) +
                                               " logged, " + std::to_string(c.TxCount) + " counted)");
                check(adapter.attempts == c.TxCount + c.WriteErrorCount,
                      "every failed write is counted (" + std::to_string(adapter.attempts) + " attempts)");
                // Polling sends about 22 frames a second; junk and resets must not start
                // a flood of handshakes. The time is the run's own, however long it took;
                // a loaded machine only sends fewer.
                const long ranSeconds = running.elapsed() / 1000 + 1;
                check(c.TxCount < 60L * ranSeconds, "sending stays at polling pace (" +
                                                        std::to_string(c.TxCount / ranSeconds) + " frames/s)");
                int checks = 5;
#if defined(__SANITIZE_ADDRESS__)
                // AddressSanitizer keeps freed memory in quarantine, so resident memory
                // grows by design; the plain build checks it.
                std::printf("skip: memory (%ld kB -> %ld kB under AddressSanitizer)\n", rssWarm, rssEnd);
#else
                ++checks;
                check(rssEnd - rssWarm < 8 * 1024, "memory stays flat (" + std::to_string(rssWarm) + " kB -> " +
                                                       std::to_string(rssEnd) + " kB)");
#endif
                std::printf("%d passed, %d failed\n", checks - failures, failures);
                QCoreApplication::exit(failures ? 1 : 0);
            });
        });
        connected->start();
    });
    const int rc = app.exec();
    stopSim(sim);
    // The simulators' logs stay behind for a look when something failed.
    std::error_code ignored;
    if (rc == 0 && qEnvironmentVariableIsEmpty("HBRIDGE_SOAK_KEEP"))
        std::filesystem::remove_all(dir, ignored);
    else
        std::printf("simulator logs kept in %s\n", dir.c_str());
    return rc;
}
