/*
 * Supplies the application object and the start-up steps main runs in order. applyLook sets the
 * style and font. createWindows builds the main window first, then the secondary windows as its
 * children, and hands them to it with setWindows. notify turns an exception thrown during event
 * delivery into an error message, shown through the notifier once one is set.
 */
#include "app/application.h"

#include <QFontDatabase>
#include <QStyleFactory>

#include "app/about_box.h"
#include "app/app_icon.h"
#include "control/ui/driver_config_dialog.h"
#include "control/ui/control_windows.h"
#include "link/ui/port_config_dialog.h"
#include "monitor/ui/monitor_windows.h"
#include "profiles/ui/offline_cmd_editor.h"
#include "ui/window_place.h"
#include "util/error.h"

namespace hb::app {

HBridgeApplication::HBridgeApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // No display name: the toolkit would append it to every window title.
    setApplicationName("H-Bridge");
    setWindowIcon(QIcon(appPicture(64)));
}

bool HBridgeApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        report(QString::fromStdString(errorText(e)));
    } catch (...) {
        report(QString::fromStdString(kUnknownErrorText));
    }
    // After a caught error the event counts as not handled, and the event loop keeps running.
    return false;
}

void HBridgeApplication::report(const QString& text) {
    // Until setNotifier is called, reported errors are dropped without a message.
    if (notifier_) notifier_->message(nullptr, text, applicationName(), ui::MsgIcon::Error);
}

void applyLook(QApplication& app) {
    app.setStyle(QStyleFactory::create("Fusion"));
    // Falls back to DejaVu Sans when Liberation Sans is not installed; a pixel size fixes the text
    // height in device pixels, matching the pixel-placed layouts.
    QFont f = QFontDatabase::families().contains("Liberation Sans") ? QFont("Liberation Sans") : QFont("DejaVu Sans");
    f.setPixelSize(11);
    app.setFont(f);
}

AppWindows createWindows(MainDeps deps) {
    AppWindows w;
    w.main = std::make_unique<TForm_Main>(deps);
    QWidget* owner = w.main.get();
    SecondaryWindows& s = w.secondary;
    s.portConfig = new link::TForm_PortConfig(owner);
    s.spiHistory = new control::TForm_CommunicationHistory(owner);
    s.about = new TForm_About(owner);
    // The frame is made a plain child widget (Qt::Widget) and hidden, so it never appears as a
    // window of its own; it is also left out of the keep-place list below.
    s.tempHistoryFrame = new monitor::TFrameTempHistory(nullptr);
    s.tempHistoryFrame->setParent(owner, Qt::Widget);
    s.tempHistoryFrame->hide();
    s.tempGraph = new monitor::TForm_TempGraph(owner);
    s.driverConfig = new control::TForm_DriverConfig(owner);
    s.currentMeasure = new monitor::TForm_CurrentMeasure(owner);
    s.offlineEditor = new profiles::TForm_OfflineCmdEditor(owner);
    for (QWidget* window : std::initializer_list<QWidget*>{s.portConfig, s.spiHistory, s.about, s.tempGraph,
                                                           s.driverConfig, s.currentMeasure, s.offlineEditor})
        ui::keepPlaceWhenClosed(window);
    w.main->setWindows(s);
    return w;
}

}  // namespace hb::app
