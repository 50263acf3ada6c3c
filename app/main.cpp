// Program entry: creates the windows, runs the event loop, reports errors.
#include "app/application.h"
#include "link/adapter/serial_adapter_driver.h"
#include "util/error.h"

// Sets up the application, its look and the notifier first, so that any later error can be shown,
// then builds the adapter, helpers and windows, shows the main window and runs the event loop; an
// escaping error is reported and the exit code stays 0.
int main(int argc, char** argv) {
    hb::app::HBridgeApplication app(argc, argv);
    hb::app::applyLook(app);
    hb::ui::QtNotifier notifier;
    app.setNotifier(&notifier);
    try {
        hb::adapter::SerialAdapterDriver adapter;
        hb::ui::QtWaiter waiter;
        hb::ui::QtModalRunner modal;
        hb::ui::QtFilePrompt files;
        hb::app::AppWindows windows = hb::app::createWindows({adapter, waiter, notifier, modal, files});
        windows.main->show();
        app.exec();
    } catch (const hb::Error& e) {
        app.report(QString::fromUtf8(e.what()));
    } catch (...) {
        app.report(QString::fromStdString(hb::kUnknownErrorText));
    }
    return 0;
}
