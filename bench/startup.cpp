// hbridge-startup: time from process start to the main window's first paint,
// built like the program itself (production adapter driver, all windows).
// Prints startup_ms=<n>. Run it with no simulator for the time without the
// board test's waits, or against hbridge-sim to see them included.
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "app/application.h"
#include "link/adapter/serial_adapter_driver.h"
#include "support/quiet_seams.h"

namespace {

// Milliseconds since the process started, from the kernel's record of its start.
double msSinceProcessStart() {
    std::ifstream stat("/proc/self/stat");
    std::string content((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream in(content.substr(content.rfind(')') + 2));
    std::string field;
    unsigned long long startTicks = 0;
    for (int i = 3; i <= 22 && in >> field; ++i)
        if (i == 22) startTicks = std::stoull(field);
    std::ifstream uptime("/proc/uptime");
    double up = 0;
    uptime >> up;
    return (up - static_cast<double>(startTicks) / static_cast<double>(sysconf(_SC_CLK_TCK))) * 1000.0;
}

class FirstPaint : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            std::printf("startup_ms=%.0f\n", msSinceProcessStart());
            std::fflush(stdout);
            QTimer::singleShot(0, [] { QCoreApplication::quit(); });
        }
        return false;
    }

private:
    bool seen_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    hb::app::HBridgeApplication app(argc, argv);
    hb::app::applyLook(app);
    hb::test::CountingNotifier notifier;
    hb::adapter::SerialAdapterDriver adapter;
    hb::ui::QtWaiter waiter;
    hb::ui::QtModalRunner modal;
    hb::ui::QtFilePrompt files;
    hb::app::AppWindows windows = hb::app::createWindows({adapter, waiter, notifier, modal, files});
    FirstPaint probe;
    windows.main->centralWidget()->installEventFilter(&probe);
    windows.main->show();
    return app.exec();
}
