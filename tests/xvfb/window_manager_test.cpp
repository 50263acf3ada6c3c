// The program's windows under a real window manager (openbox on Xvfb), read back
// from outside: the stacking order the manager keeps (_NET_CLIENT_LIST_STACKING,
// WM_TRANSIENT_FOR with xprop) and the places of windows (xwininfo). Windows are
// moved and closed from outside too (wmctrl), the way a user's drag and close
// button reach the program.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "app/application.h"
#include "profiles/ui/offline_cmd_editor.h"
#include "support/temp_dir.h"
#include "support/window_harness.h"
#include "support/window_test.h"

extern char** environ;

using namespace hb;

namespace {

QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(10000)) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Lets the program run until the condition holds; false when it never did.
bool waitUntil(const std::function<bool()>& condition, int ms = 15000) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > ms) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

}  // namespace

QT_BEGIN_NAMESPACE
inline void PrintTo(const QPoint& p, std::ostream* os) { *os << "(" << p.x() << "," << p.y() << ")"; }
QT_END_NAMESPACE

namespace {

QString hexId(WId id) { return "0x" + QString::number(id, 16); }

bool viewable(WId id) { return run("xwininfo", {"-id", hexId(id)}).contains("Map State: IsViewable"); }
bool unmapped(WId id) { return run("xwininfo", {"-id", hexId(id)}).contains("Map State: IsUnMapped"); }

// The top-left corner of the window's own area on the screen.
QPoint placeOnScreen(WId id) {
    const QString out = run("xwininfo", {"-id", hexId(id)});
    const auto x = QRegularExpression(R"(Absolute upper-left X:\s+(-?\d+))").match(out);
    const auto y = QRegularExpression(R"(Absolute upper-left Y:\s+(-?\d+))").match(out);
    return x.hasMatch() && y.hasMatch() ? QPoint(x.captured(1).toInt(), y.captured(1).toInt()) : QPoint(-1, -1);
}

QList<WId> idsIn(const QString& xpropLine) {
    QList<WId> ids;
    const auto all = QRegularExpression("0x[0-9a-fA-F]+").globalMatch(xpropLine.section('#', 1));
    for (auto it = all; it.hasNext();) ids << it.next().captured(0).toULongLong(nullptr, 16);
    return ids;
}

// Managed windows from bottom to top, as the window manager stacks them.
QList<WId> stacking() { return idsIn(run("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"})); }

WId transientFor(WId id) {
    const QList<WId> ids = idsIn(run("xprop", {"-id", hexId(id), "WM_TRANSIENT_FOR"}));
    return ids.isEmpty() ? 0 : ids.first();
}

// The program with its production message boxes and file dialogs.
struct Program {
    test::FakeAdapter adapter;
    test::RecordingWaiter waiter;
    ui::QtNotifier notifier;
    test::RecordingModal modal;
    ui::QtFilePrompt files;
    app::AppWindows windows = app::createWindows({adapter, waiter, notifier, modal, files});
    app::TForm_Main& main = *windows.main;
    test::NamedParts parts{main};
    profiles::TForm_OfflineCmdEditor& editor = parts.widget<profiles::TForm_OfflineCmdEditor>("Form_OfflineCmdEditor");

    Program() {
        main.show();
        waitUntil([&] { return viewable(main.winId()); });
    }
};

// What the window system showed of one modal dialog while it was up.
struct SeenModal {
    QString title;
    bool aboveEditor = false;
    WId transientFor = 0;
};

// Runs a call that goes through modal dialogs: each one is looked at on the
// server once it is mapped, then answered (a file dialog with `file`, a box with OK).
std::vector<SeenModal> throughModals(WId editor, const QString& file, const std::function<void()>& blockingCall) {
    std::vector<SeenModal> seen;
    QPointer<QWidget> current;  // the dialog last looked at, while it lives
    bool busy = false;
    QTimer watch;
    watch.setInterval(50);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (busy || !modal || modal == current) return;
        busy = true;
        current = modal;
        const WId id = modal->winId();
        // Mapped and in the manager's stacking list; then a moment for it to settle.
        waitUntil([&] { return viewable(id) && stacking().contains(id); });
        QThread::msleep(200);
        QApplication::processEvents();
        const QList<WId> order = stacking();
        seen.push_back({modal->windowTitle(), order.indexOf(id) > order.indexOf(editor) && order.contains(editor),
                        transientFor(id)});
        if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            // As typed into the name box and confirmed; a dialog that refuses
            // the name is cancelled, so the call returns.
            if (auto* name = dialog->findChild<QLineEdit*>("fileNameEdit")) name->setText(file);
            else dialog->selectFile(file);
            QMetaObject::invokeMethod(dialog, "accept");
            if (dialog->isVisible()) dialog->reject();
        } else if (auto* other = qobject_cast<QDialog*>(modal)) {
            other->done(QDialog::Accepted);  // a message box: OK
        }
        busy = false;
    });
    watch.start();
    blockingCall();
    watch.stop();
    return seen;
}

// A message box raised from the driving-profile editor, which stays above all
// other windows, opens above it and belongs to it: it never hides underneath
// while it holds every window's input. The same for the file dialogs and the
// boxes that follow them, and when another window of the program is the active one.
TEST(UnderAWindowManager, BoxesOfTheEditorOpenAboveIt) {
    Program p;
    test::TempDir tmp{"hbridge-wm"};
    std::ofstream(tmp.path + "/huge.txt").close();
    ASSERT_EQ(truncate((tmp.path + "/huge.txt").c_str(), 1LL << 30), 0);  // sparse: takes no room
    p.main.BtnOfflineClick();
    p.editor.move(340, 300);  // in mid-screen, over the main window
    const WId editor = p.editor.winId();
    ASSERT_TRUE(waitUntil([&] { return viewable(editor) && stacking().contains(editor); }));
    ASSERT_TRUE(p.editor.windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    struct Case {
        const char* what;
        QString file;
        std::vector<QString> titles;  // the modal windows in the order they open
        std::function<void()> act;
    };
    const std::vector<Case> cases = {
        {"an end marker in a row, then Save", QString::fromStdString(tmp.path + "/p.txt"),
         {"Save Offline Commands to file", "Offline Editor"},
         [&] {
             profiles::ProfileTable& t = p.editor.table;
             t.initClear();
             for (int r : {1, 3}) t.setCell(r, 1, "0x01");
             t.setCell(2, 1, "/0");
             p.editor.BitBtn_SaveClick();
         }},
        {"a file too large to open", QString::fromStdString(tmp.path + "/huge.txt"),
         {"Load command list ...", "Offline Editor"}, [&] { p.editor.BitBtn_OpenClick(); }},
        {"a repeat count out of range, committed while the main window is active", {}, {"Offline Editor"},
         [&] {
             p.main.activateWindow();
             waitUntil([&] { return QApplication::activeWindow() == &p.main; }, 5000);
             p.parts.widgetIn<QLineEdit>(p.editor, "Edit_Repeat").setText("70000");
             p.editor.Edit_RepeatExit();
         }},
    };
    for (const Case& c : cases) {
        const std::vector<SeenModal> seen = throughModals(editor, c.file, c.act);
        ASSERT_EQ(seen.size(), c.titles.size()) << c.what;
        for (size_t i = 0; i < seen.size(); ++i) {
            EXPECT_EQ(seen[i].title, c.titles[i]) << c.what;
            EXPECT_TRUE(seen[i].aboveEditor) << c.what << ": " << seen[i].title.toStdString();
            EXPECT_EQ(seen[i].transientFor, editor) << c.what << ": " << seen[i].title.toStdString();
        }
    }
}

// A secondary window moved by the user, closed with its close button and opened
// again is the same window at the same place.
TEST(UnderAWindowManager, ClosedWindowsComeBackWhereTheUserLeftThem) {
    Program p;
    auto window = [&](const char* name) { return &p.parts.widget<QWidget>(name); };
    QWidget* about = window("Form_About");
    const std::vector<std::pair<QWidget*, std::function<void()>>> windows = {
        {window("Form_CommunicationHistory"), [&] { p.main.Button_SPIHistory_FenwoClick(); }},
        {window("Form_DriverConfig"), [&] { p.main.Button_configClick(); }},
        {window("Form_CurrentMeasure"), [&] { p.main.Button_CurrentMeasureClick(); }},
        {window("Form_OfflineCmdEditor"), [&] { p.main.BtnOfflineClick(); }},
        {window("Form_TempGraph"), [&] { p.main.Button_tempClick(); }},
        {about, [&] { about->show(); }},  // modal in the program; the place is the same matter
    };
    for (const auto& [w, open] : windows) {
        const std::string name = w->windowTitle().toStdString();
        open();
        const WId id = w->winId();
        ASSERT_TRUE(waitUntil([&] { return viewable(id) && stacking().contains(id); })) << name;
        // Dragged towards the lower right corner, through the window manager.
        // The frame's size is known once the window manager has told it (a busy
        // machine may take a while): until then Qt's frame is the bare window.
        ASSERT_TRUE(waitUntil([&] {
            QApplication::processEvents();
            const QRect f = w->frameGeometry();
            return f.width() > w->width() && f.height() > w->height() && f.contains(w->geometry());
        })) << name;
        const QPoint before = placeOnScreen(id);
        const QSize frame = w->frameGeometry().size();
        const QPoint target(1280 - frame.width() - 23, 1024 - frame.height() - 37);
        run("wmctrl", {"-i", "-r", hexId(id), "-e", QString("0,%1,%2,-1,-1").arg(target.x()).arg(target.y())});
        ASSERT_TRUE(waitUntil([&] { return placeOnScreen(id) != before; })) << name;
        QPoint moved;
        ASSERT_TRUE(waitUntil([&] {
            const QPoint now = placeOnScreen(id);
            QThread::msleep(100);
            QApplication::processEvents();
            moved = placeOnScreen(id);
            return now == moved && w->geometry().topLeft() == moved;
        }))
            << name;
        // Closed with its close button.
        run("wmctrl", {"-i", "-c", hexId(id)});
        ASSERT_TRUE(waitUntil([&] { return !w->isVisible(); })) << name;
        ASSERT_TRUE(waitUntil([&] { return unmapped(id); })) << name << ": closing did not just hide the window";
        open();
        ASSERT_TRUE(waitUntil([&] { return viewable(id); })) << name << ": not the same window";
        EXPECT_EQ(w->winId(), id) << name;
        QThread::msleep(200);
        QApplication::processEvents();
        EXPECT_EQ(placeOnScreen(id), moved) << name << " was at " << before.x() << "," << before.y();
        w->hide();
    }
}

// Starts openbox on the display and waits until it manages it.
class WindowManager {
public:
    WindowManager() {
        char program[] = "openbox";
        char* argv[] = {program, nullptr};
        if (posix_spawnp(&pid_, "openbox", nullptr, nullptr, argv, environ) != 0) pid_ = 0;
        for (int i = 0; pid_ && i < 200 && !running(); ++i) usleep(50 * 1000);
    }
    ~WindowManager() {
        if (!pid_) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    bool running() const {
        FILE* f = popen("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null", "r");
        if (!f) return false;
        char line[256] = {};
        const bool found = fgets(line, sizeof line, f) && std::string(line).find("window id") != std::string::npos;
        pclose(f);
        return found;
    }

private:
    pid_t pid_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    WindowManager wm;  // before the application connects, as on a desktop
    if (!wm.running()) {
        std::fprintf(stderr, "openbox did not start on the display\n");
        return 1;
    }
    app::HBridgeApplication application(argc, argv);
    app::applyLook(application);
    return RUN_ALL_TESTS();
}
