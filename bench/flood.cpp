// hbridge-flood: the real main window (offscreen, all timers running, diagnostic
// area shown, Pause up) receiving a line-rate flood of replies. Prints as its
// last line: frames_per_s=<n> cpu_percent=<x> frames_lost=<n>
#include <sys/resource.h>

#include <QApplication>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "app/application.h"
#include "tests/support/quiet_seams.h"
#include "tests/support/resident_memory.h"
#include "bench/flood_adapter.h"

namespace {

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    const double rate = argc > 2 ? std::atof(argv[2]) : 921600.0 / 10 / 5;  // 18432 frames/s
    QApplication app(argc, argv);
    hb::app::applyLook(app);
    hb::bench::FloodAdapter adapter(rate);
    hb::ui::QtWaiter waiter;
    hb::test::CountingNotifier notifier;
    hb::test::NoModal modal;
    hb::test::NoFiles files;
    hb::app::AppWindows windows = hb::app::createWindows({adapter, waiter, notifier, modal, files});
    hb::app::TForm_Main& main = *windows.main;
    main.show();
    main.StatusBar1DblClick();  // the diagnostic area shown

    double cpuStart = 0;
    long rxStart = 0, rssStart = 0;
    std::chrono::steady_clock::time_point wallStart;
    QTimer::singleShot(2000, [&] {  // after the connection and the first profile
        rxStart = main.boardLink().counters().RxCount;
        rssStart = hb::test::residentKb();
        cpuStart = cpuSeconds();
        wallStart = std::chrono::steady_clock::now();
        adapter.startFlood();
    });
    QTimer::singleShot(static_cast<int>(2000 + seconds * 1000), [&] {
        adapter.stopFlood();
        // One more receive tick takes what is still queued.
        QTimer::singleShot(450, [&] {
            const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
            const double cpu = cpuSeconds() - cpuStart;
            const long received = main.boardLink().counters().RxCount - rxStart;
            const long lost = adapter.generated() - received;
            std::printf("rss_start_kb=%ld rss_end_kb=%ld\n", rssStart, hb::test::residentKb());
            std::printf("frames_per_s=%.0f cpu_percent=%.2f frames_lost=%ld\n", received / (wall - 0.45),
                        100.0 * cpu / wall, lost);
            std::fflush(stdout);
            QCoreApplication::quit();
        });
    });
    app.exec();
    return 0;
}
