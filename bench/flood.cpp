// hbridge-flood: the real main window (offscreen, all timers running, diagnostic
// area shown, Pause up) receiving a line-rate flood of replies.
//
// By default the flood takes the real path: a writer process publishes a virtual
// adapter (a pseudo-terminal, under the same liveness rule as the simulator),
// answers the board test, drains what the program sends, and floods replies at
// the given rate; the program opens it through SerialAdapterDriver. CPU time is
// the program's alone. With --in-memory the flood comes from an in-memory adapter
// instead (no kernel tty in between).
//
// Usage: hbridge-flood [--in-memory] [SECONDS [FRAMES_PER_S]]
// Prints as its last line:
//   frames_per_s=<n> cpu_percent=<x> frames_lost=<n> rss_start_kb=<n> rss_end_kb=<n>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/application.h"
#include "link/adapter/serial_adapter_driver.h"
#include "sim/virtual_port.h"
#include "support/flood_adapter.h"
#include "support/quiet_seams.h"
#include "support/resident_memory.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kSettleMs = 1450;  // after the flood: the writer finishes its last frames, then ticks take them

double cpuSeconds(bool user = true, bool system = true) {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (user ? u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 : 0) +
           (system ? u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6 : 0);
}

// The board side of the pseudo-terminal, in a process of its own. It answers the
// board test, reads and drops whatever the program sends, and on the command
// byte floods replies for the given time, then reports how many it wrote.
[[noreturn]] void boardProcess(const std::string& root, int commands, int report, double seconds, double rate) {
    hb::sim::VirtualPort port;
    std::string error;
    const char ready = port.open("H-Bridge", {0, 0x48420001, "FLOOD0001", "H-Bridge"}, 64, &error, root) ? 1 : 0;
    (void)!::write(report, &ready, 1);
    if (!ready) {
        std::fprintf(stderr, "hbridge-flood: %s\n", error.c_str());
        _exit(1);
    }
    const int fd = port.masterFd();
    std::vector<uint8_t> in;
    bool flooding = false;
    long written = 0;
    Clock::time_point start;
    std::vector<uint8_t> pending;  // frames due but not yet taken by the pty
    for (;;) {
        pollfd p[2] = {{fd, POLLIN, 0}, {commands, POLLIN, 0}};
        ::poll(p, 2, 1);
        if (p[1].revents) {
            char c = 0;
            if (::read(commands, &c, 1) <= 0 || c == 'q') _exit(0);
            flooding = true;
            start = Clock::now();
        }
        uint8_t buf[4096];
        ssize_t n;
        while ((n = ::read(fd, buf, sizeof buf)) > 0) in.insert(in.end(), buf, buf + n);
        // The board test frame anywhere in what arrived gets the board's answer.
        for (size_t i = 0; i + 5 <= in.size(); ++i) {
            if (std::memcmp(in.data() + i, hb::proto::kBoardTestFrame.data(), 5) == 0) {
                const hb::proto::Frame answer = hb::proto::boardTestAnswer(12);
                (void)!::write(fd, answer.data(), answer.size());
            }
        }
        in.erase(in.begin(), in.end() - std::min<size_t>(in.size(), 4));
        if (!flooding) continue;
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        const long due = static_cast<long>(std::min(elapsed, seconds) * rate);
        for (long k = written + static_cast<long>(pending.size() / 5); k < due; ++k) {
            const hb::proto::Frame f = hb::bench::FloodAdapter::reply(k);
            pending.insert(pending.end(), f.begin(), f.end());
        }
        if (!pending.empty()) {
            const ssize_t w = ::write(fd, pending.data(), pending.size() - pending.size() % 5);
            if (w > 0) {
                // Whole frames only count as written; a torn frame's rest follows next.
                const size_t whole = static_cast<size_t>(w) / 5 * 5;
                written += static_cast<long>(whole / 5);
                pending.erase(pending.begin(), pending.begin() + static_cast<long>(whole));
                if (static_cast<size_t>(w) > whole) {
                    const size_t torn = static_cast<size_t>(w) - whole;
                    // Finish the torn frame before anything else.
                    size_t done = 0;
                    while (done < 5 - torn) {
                        const ssize_t r = ::write(fd, pending.data() + torn + done, 5 - torn - done);
                        if (r > 0) done += static_cast<size_t>(r);
                        else usleep(100);
                    }
                    ++written;
                    pending.erase(pending.begin(), pending.begin() + 5);
                }
            }
        }
        if (elapsed >= seconds && pending.empty()) {
            (void)!::write(report, &written, sizeof written);
            flooding = false;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    std::vector<std::string> args(argv + 1, argv + argc);
    const bool inMemory = !args.empty() && args[0] == "--in-memory";
    if (inMemory) args.erase(args.begin());
    const double seconds = args.size() > 0 ? std::atof(args[0].c_str()) : 10.0;
    const double rate = args.size() > 1 ? std::atof(args[1].c_str()) : 921600.0 / 10 / 5;  // 18432 frames/s

    // The board process is started before Qt, so it inherits no threads.
    std::string base, root;
    int commands[2] = {-1, -1}, report[2] = {-1, -1};
    pid_t board = -1;
    if (!inMemory) {
        char tmpl[] = "/tmp/hbridge-flood-XXXXXX";
        base = mkdtemp(tmpl);
        root = base + "/adapters";
        if (pipe(commands) != 0 || pipe(report) != 0) return 1;
        board = fork();
        if (board == 0) {
            close(commands[1]);
            close(report[0]);
            boardProcess(root, commands[0], report[1], seconds, rate);
        }
        close(commands[0]);
        close(report[1]);
        char ready = 0;
        if (::read(report[0], &ready, 1) != 1 || !ready) return 1;
    }

    QApplication app(argc, argv);
    hb::app::applyLook(app);
    std::unique_ptr<hb::adapter::AdapterDriver> adapter;
    hb::bench::FloodAdapter* memory = nullptr;
    if (inMemory) {
        auto a = std::make_unique<hb::bench::FloodAdapter>(rate);
        memory = a.get();
        adapter = std::move(a);
    } else {
        adapter = std::make_unique<hb::adapter::SerialAdapterDriver>(root);
    }
    hb::ui::QtWaiter waiter;
    hb::test::CountingNotifier notifier;
    hb::test::NoModal modal;
    hb::test::NoFiles files;
    hb::app::AppWindows windows = hb::app::createWindows({*adapter, waiter, notifier, modal, files});
    hb::app::TForm_Main& main = *windows.main;
    main.show();
    main.StatusBar1DblClick();  // the diagnostic area shown, Pause up

    double cpuStart = 0, userStart = 0;
    long rxStart = 0, purgeStart = 0, readErrorStart = 0, rssStart = 0;
    Clock::time_point wallStart;
    // Each receive tick takes everything queued at that moment, so the frames
    // counted between two ticks arrived between them: the intake rate is taken
    // between the first tick after the first second and the last tick before the
    // flood's last half second, where the line runs steadily.
    struct Sample {
        double t;
        long rx;
    };
    std::vector<Sample> ticks;
    QTimer intake;
    intake.setInterval(5);
    QObject::connect(&intake, &QTimer::timeout, [&] {
        const long rx = main.boardLink().counters().RxCount;
        if (ticks.empty() || rx != ticks.back().rx)
            ticks.push_back({std::chrono::duration<double>(Clock::now() - wallStart).count(), rx});
    });
    QTimer::singleShot(2000, [&] {  // after the connection and the first profile
        const hb::link::LinkCounters& c = main.boardLink().counters();
        rxStart = c.RxCount, purgeStart = c.PurgeCount, readErrorStart = c.ReadErrorCount;
        rssStart = hb::test::residentKb();
        cpuStart = cpuSeconds();
        userStart = cpuSeconds(true, false);
        wallStart = Clock::now();
        intake.start();
        if (memory) memory->startFlood();
        else (void)!::write(commands[1], "f", 1);
    });
    QTimer::singleShot(static_cast<int>(2000 + seconds * 1000), [&] {
        if (memory) memory->stopFlood();
        // One more receive tick takes what is still queued.
        QTimer::singleShot(kSettleMs, [&] {
            const double wall = std::chrono::duration<double>(Clock::now() - wallStart).count();
            const double cpu = cpuSeconds() - cpuStart;
            const hb::link::LinkCounters& c = main.boardLink().counters();
            const long received = c.RxCount - rxStart;
            long written = 0;
            if (memory) {
                written = memory->generated();
            } else {
                pollfd p{report[0], POLLIN, 0};
                if (::poll(&p, 1, 5000) == 1) (void)!::read(report[0], &written, sizeof written);
            }
            std::printf("purges=%ld read_errors=%ld written=%ld received=%ld user_percent=%.2f\n",
                        c.PurgeCount - purgeStart, c.ReadErrorCount - readErrorStart, written, received,
                        100.0 * (cpuSeconds(true, false) - userStart) / wall);
            const Sample* first = nullptr;
            const Sample* last = nullptr;
            for (const Sample& s : ticks) {
                if (!first && s.t >= 1.0) first = &s;
                if (s.t <= seconds - 0.5) last = &s;
            }
            const double rate = first && last && last->t > first->t ? (last->rx - first->rx) / (last->t - first->t) : 0;
            std::printf("frames_per_s=%.0f cpu_percent=%.2f frames_lost=%ld rss_start_kb=%ld rss_end_kb=%ld\n", rate,
                        100.0 * cpu / wall, written - received, rssStart, hb::test::residentKb());
            std::fflush(stdout);
            QCoreApplication::quit();
        });
    });
    app.exec();
    windows = {};
    adapter.reset();
    if (board > 0) {
        (void)!::write(commands[1], "q", 1);
        waitpid(board, nullptr, 0);
        std::error_code ignored;
        std::filesystem::remove_all(base, ignored);
    }
    return 0;
}
