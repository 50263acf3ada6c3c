// Window titles as the window system holds them: the real program's windows and
// its production message boxes and file dialogs, shown under an X server, their
// _NET_WM_NAME read back from outside with xprop. The toolkit may decorate a
// title on its way to the window system, which the widgets' own titles never show.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "app/application.h"
#include "support/window_harness.h"
#include "support/window_test.h"

using namespace hb;

namespace {

// How long to wait for the X server and its windows: only a bound for something
// that would never happen, as a loaded machine may take many times longer than usual.
constexpr int kPatienceMs = 30000;

// The window's title from the X server, or "" when it has none yet.
QString titleFromServer(QWidget* w) {
    QProcess xprop;
    xprop.start("xprop", {"-id", QString::number(w->winId()), "_NET_WM_NAME"});
    if (!xprop.waitForFinished(kPatienceMs)) return {};
    const QString out = QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
    const qsizetype first = out.indexOf('"'), last = out.lastIndexOf('"');
    return first >= 0 && last > first ? out.mid(first + 1, last - first - 1) : QString();
}

// Waits until the window is on the server with a title, then returns it.
QString shownTitle(QWidget* w) {
    QElapsedTimer clock;
    clock.start();
    QString title;
    while (title.isEmpty() && clock.elapsed() < kPatienceMs) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        if (w->isVisible()) title = titleFromServer(w);
    }
    return title;
}

// Runs a call that blocks in a modal dialog; reads the dialog's title from the
// server while it is up, then closes it.
QString modalTitle(const std::function<void()>& blockingCall) {
    QString title = "(no modal window)";
    QTimer::singleShot(0, [&] {
        QWidget* modal = nullptr;
        QElapsedTimer clock;
        clock.start();
        while (!modal && clock.elapsed() < kPatienceMs) {
            QApplication::processEvents(QEventLoop::AllEvents, 50);
            modal = QApplication::activeModalWidget();
        }
        if (!modal) return;
        title = shownTitle(modal);
        if (auto* d = qobject_cast<QDialog*>(modal)) d->reject();
        else modal->close();
    });
    blockingCall();
    return title;
}

TEST(WindowTitlesOnTheServer, EveryWindowReadsExactlyItsCaption) {
    test::WindowHarness h;
    const test::NamedParts parts{h.main};
    const std::vector<std::pair<const char*, QString>> windows = {
        {"Form_Main", "H-Bridge"},
        {"Form_PortConfig", "Configuration"},
        {"Form_CommunicationHistory", "SPI History"},
        {"Form_About", "About"},
        {"Form_TempGraph", "Temperature Graph"},
        {"Form_DriverConfig", "Driver Configuration"},
        {"Form_CurrentMeasure", "Current measurement"},
        {"Form_OfflineCmdEditor", "Driving Profiles"}};
    for (const auto& [name, caption] : windows) {
        QWidget* w = &parts.widget<QWidget>(name);
        w->show();
        EXPECT_EQ(shownTitle(w).toStdString(), caption.toStdString());
        if (w != &h.main) w->hide();
    }
}

TEST(WindowTitlesOnTheServer, MessageBoxesReadExactlyTheirCaptions) {
    ui::QtNotifier notifier;
    for (const QString caption : {"PWM settings", "Offline Editor", "FTDI", "Info", "OTorqRureZezari",
                                  "TorqRureZezari", "Export data as CSV", "Current measurement", "H-Bridge"})
        EXPECT_EQ(modalTitle([&] { notifier.message(nullptr, "text", caption, ui::MsgIcon::None); }).toStdString(),
                  caption.toStdString());
}

TEST(WindowTitlesOnTheServer, FileDialogsReadExactlyTheirTitles) {
    ui::QtFilePrompt prompt;
    for (const QString title :
         {"Load command list ...", "Save Offline Commands to file", "Save Commands to file", "Export data as CSV"}) {
        ui::FileDialogSpec spec;
        spec.title = title;
        spec.filter = "Text files (*.txt)|*.txt|All files (*.*)|*.*";
        EXPECT_EQ(modalTitle([&] { EXPECT_FALSE(prompt.ask(nullptr, spec)); }).toStdString(), title.toStdString());
    }
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // The program's own application object: it decides how titles reach the server.
    app::HBridgeApplication application(argc, argv);
    app::applyLook(application);
    return RUN_ALL_TESTS();
}
