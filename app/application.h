// Program start-up: the application object that reports escaping errors, and
// the creation of all windows in their fixed order.
#pragma once

#include <QApplication>
#include <memory>

#include "app/main_window.h"

namespace hb::app {

// Catches errors that escape an event handler, shows them and lets the event loop go on.
class HBridgeApplication : public QApplication {
public:
    HBridgeApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
    void setNotifier(ui::Notifier* n) { notifier_ = n; }
    void report(const QString& text);

private:
    ui::Notifier* notifier_ = nullptr;
};

// Every window of the program; the main window owns the secondary ones.
struct AppWindows {
    std::unique_ptr<TForm_Main> main;
    SecondaryWindows secondary;
};

// Applies the program-wide look: style and font.
void applyLook(QApplication& app);

// Creates the nine windows in their order; only the main window is to be shown.
AppWindows createWindows(MainDeps deps);

}  // namespace hb::app
