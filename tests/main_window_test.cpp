/*
 * Checks the main window's start state, its timers and secondary windows, and how its handlers
 * drive the board link: connecting at show, reconnecting on each receive tick, decoding and
 * logging replies, rotating measurement reads, and diverting frames while recording. Tests call
 * the window's handlers and timer slots directly instead of waiting for timers to fire. They then
 * read widgets by object name, the status bar panels, and the frames the fake adapter received.
 * Connection tests first queue a board-test answer so that OpenPort or FormShow reaches the
 * connected state. Tests that skip the answer or mark the adapter absent cover the not-responding
 * and not-connected paths instead.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QtTest/QTest>

#include "app/about_box.h"
#include "control/ui/control_windows.h"
#include "control/ui/driver_config_dialog.h"
#include "link/ui/port_config_dialog.h"
#include "monitor/ui/monitor_windows.h"
#include "profiles/ui/offline_cmd_editor.h"
#include "support/window_test.h"
#include "ui/widgets.h"
#include "util/error.h"

using namespace hb;
using namespace hb::test;
namespace colors = hb::ui::colors;

namespace {

// Exposes both logs as line lists, so a test can compare a whole log with one expectation.
class MainWindowTest : public WindowTest {
protected:
    QStringList txLines() const { return txLog().lines(); }
    QStringList rxLines() const { return rxLog().lines(); }
};

// Shows the state before any port is opened: the four status panels, each menu action's caption,
// visibility and check state, and the indicators still in their neutral colours.
TEST_F(MainWindowTest, StartStateOfTheStatusBarMenusAndIndicators) {
    EXPECT_EQ(m.windowTitle(), "H-Bridge");
    EXPECT_EQ(m.statusText(0), " Board status");
    EXPECT_EQ(m.statusText(1), "");
    EXPECT_EQ(m.statusText(2), " GUI rev 1.2");
    EXPECT_EQ(m.statusText(3), " Mivra rev -.-");

    // name is the action's object name, looked up through action(); caption is the text the menu
    // shows.
    struct MenuItem { const char* name; const char* caption; bool visible, checked; };
    for (const MenuItem& i : {MenuItem{"Configuration1", "Port &configuration", false, false},
                              MenuItem{"ResetCommunication1", "Reset Communication", true, false},
                              MenuItem{"Kestro", "Kestro", false, false},
                              MenuItem{"Pivon", "Torq71A", true, false},
                              MenuItem{"Dralm", "Torq73A-E", true, false},
                              MenuItem{"Torq72AE1", "Torq72A-E", true, false},
                              MenuItem{"Mode_Online", "Online", true, true},
                              MenuItem{"Mode_Offline", "Active Driving Profile..", true, false},
                              MenuItem{"About1", "&About", true, false}}) {
        const QAction& a = action(i.name);
        EXPECT_EQ(a.text(), i.caption);
        EXPECT_EQ(a.isVisible(), i.visible) << i.caption;
        EXPECT_EQ(a.isChecked(), i.checked) << i.caption;
    }

    EXPECT_EQ(widget<ui::ShapeWidget>("Shape_LedBoard").color(), colors::ButtonFace);
    EXPECT_TRUE(shown("Label_NoConnection"));
    EXPECT_EQ(text("Label_NoConnection"), "   No connection   ");
    EXPECT_EQ(color("Label_NoConnection"), colors::Red);
    EXPECT_EQ(ui::panelTextColor(&widget<QLabel>("Label_NoConnection")), colors::White);
    // Before a port is opened the baud label shows 38400 with no leading space; the connected and
    // not-connected tests expect different texts.
    EXPECT_EQ(text("Label_BaudRate"), "Baud Rate : 38400");
    EXPECT_EQ(widget<ui::ShapeWidget>("Shape_start").color(), colors::ButtonFace);
}

// Every named control's starting text, then which controls start hidden or shown and how checks,
// radio buttons, slider and edit limits begin.
TEST_F(MainWindowTest, StartStateOfTheControlGroups) {
    struct Caption { const char* name; const char* text; };
    for (const Caption& c : {Caption{"Label23", "H-Bridge:"}, Caption{"Label8", "Driver:"},
                             Caption{"Label25", "VBAT"}, Caption{"PanelVBAT", "0.0 V"},
                             Caption{"PanelTemperature", "0 C\u00B0"}, Caption{"PanelCS", "0.0 A"},
                             Caption{"Label_temp", "Temp"}, Caption{"Label_IN1", "log 0"}, Caption{"Label_IN2", "PWM"},
                             Caption{"Edit_freq", "20000"}, Caption{"Edit_duty", "0"},
                             Caption{"Button_start", "Start"}, Caption{"GroupBox_rotation", " Rotation "},
                             Caption{"GroupBox_free", " Free-wheeling "}, Caption{"GroupBox3", "Brake"},
                             Caption{"GroupBox_Enable", "  EN pin = 1  "}, Caption{"Panel_Enable", "Enabled"},
                             Caption{"Button_config", "Driver configuration"},
                             Caption{"CheckBox_ReadPort", "Read Port Status"},
                             Caption{"Label_OfflineMode", "Driving Profiles..   "},
                             Caption{"BtnOffline", "Driving Profiles ..."}, Caption{"Button_temp", "T[\u00B0C]"},
                             Caption{"GroupBox_Cordax", " Cordax Temp sensor "}, Caption{"Edit_Cordax", "0"},
                             Caption{"SpeedButtonCS", "CS Disable"}, Caption{"Button_CurrentMeasure", "Graph..."},
                             Caption{"BtnClearfaults", "Clear Faults"}, Caption{"Button_ClearErrorFlag", "Clear error flag"},
                             Caption{"Button_SPIHistory_Fenwo", "SPI History"}, Caption{"Panel_SPI_FID", "0x00"},
                             Caption{"GroupBox_ConfigRegisters", " Config Registers "},
                             Caption{"GroupBox_StatusRegisters", "     Status Registers "},
                             Caption{"Button_Kestro_ReadStatus", "Read status"},
                             Caption{"SpeedButtonPause", "Pause"}, Caption{"SpeedButton_Filter", "Filter"},
                             Caption{"Button_ClearMemo", "c"}, Caption{"Button_Send", "Send 1"},
                             Caption{"Button4", "Send 4"}, Caption{"Edit6", "xx"}, Caption{"Edit21", "01"},
                             Caption{"Button_DeviceInfo", "Device Info"}, Caption{"Button_ReadEEprom", "Read EE"},
                             Caption{"Button_WriteEEprom", "Write EE"}, Caption{"Label_Tx", "Tx :"},
                             Caption{"Label_Tx_Value", "0"}, Caption{"Label_Purge", "Purge :"}})
        EXPECT_EQ(text(c.name), c.text) << c.name;

    for (const char* hidden : {"GroupBoxBrake", "GroupBox_Cordax", "GroupBox_Enable", "Label_Driver", "Label8",
                               "Button_temp", "Label_OfflineMode", "Shape2", "Shape3", "Label26",
                               "BridgeDiagram/Label27", "Label_Purge", "Label_Purge_Value", "Label_WriteError", "Label_WriteError_Value",
                               "Label_ReadError", "Label_ReadError_Value", "Image_H_Bridge_1", "Image_H_Bridge_2",
                               "Image_H_Bridge_3"})
        EXPECT_FALSE(shown(hidden)) << hidden;
    for (const char* visible : {"Image_H_Bridge_4", "Panel_Dralm_Diagnostic", "Button_config", "GroupBox3",
                                "Shape_status_Kestro"})
        EXPECT_TRUE(shown(visible)) << visible;
    // Shape_status_Kestro is expected both shown and lit, even though the Kestro panels below stay
    // hidden.
    EXPECT_TRUE(widget<ui::Lamp>("Shape_status_Kestro").lit());
    EXPECT_TRUE(widget<QCheckBox>("CheckBox_ReadStatusPeriodically_Kestro").isChecked());
    EXPECT_TRUE(widget<QAbstractButton>("RadioButton_forward").isChecked());
    EXPECT_TRUE(widget<QAbstractButton>("RadioButton_low").isChecked());
    EXPECT_TRUE(widget<QAbstractButton>("GroupBoxBrake/RadioButton2").isChecked());
    EXPECT_EQ(widget<QSlider>("TrackBar_freq").value(), 1250);
    EXPECT_EQ(widget<QLineEdit>("Edit1").maxLength(), 2);
    // The pre-driver area waits for a Kestro profile: the window starts narrow and
    // asks no pre-driver for its status, whatever board answers the board test.
    for (const char* kestroOnly : {"Panel_Kestro_SPI", "Panel_Kestro_Diagnostic"})
        EXPECT_TRUE(widget<QWidget>(kestroOnly).isHidden()) << kestroOnly;
    EXPECT_EQ(m.width(), app::TForm_Main::kNarrowWidth);
    EXPECT_EQ(m.height(), app::TForm_Main::kNormalHeight);
    // Calling the pre-driver status tick by hand must write nothing, although its timer already
    // runs every 300 ms according to the timer test.
    m.Timer_DIA_REGTimer();
    EXPECT_TRUE(h.adapter.frames().empty());
}

// Checks the interval in ms of each timer and whether it starts running; TimerMeasurement only
// starts once FormShow runs, as later tests expect.
TEST_F(MainWindowTest, TimersHaveTheirIntervalsAndStartStates) {
    struct T { const char* name; int ms; bool running; };
    for (const T& t : {T{"Timer_Rx", 200, true}, T{"Timer_pwm", 100, true}, T{"Timer_DIA_REG", 300, true},
                       T{"Timer_ResetStatus", 150, false}, T{"Timer_OfflineMode", 500, false},
                       T{"TimerNoStart", 1000, false}, T{"TimerMeasurement", 50, false}}) {
        EXPECT_EQ(timer(t.name).interval(), t.ms) << t.name;
        EXPECT_EQ(timer(t.name).isActive(), t.running) << t.name;
    }
}

TEST_F(MainWindowTest, SecondaryWindowsExistHiddenInTheirOrderWithTheirCaptions) {
    const app::SecondaryWindows& s = m.windows();
    // Each secondary window is paired with the caption it must carry; tempHistoryFrame is expected
    // to have none.
    const std::vector<std::pair<QWidget*, QString>> expected = {
        {s.portConfig, "Configuration"},    {s.spiHistory, "SPI History"},
        {s.about, "About"},                 {s.tempHistoryFrame, ""},
        {s.tempGraph, "Temperature Graph"}, {s.driverConfig, "Driver Configuration"},
        {s.currentMeasure, "Current measurement"}, {s.offlineEditor, "Driving Profiles"}};
    std::vector<QObject*> order;
    // Keeps only the main window's children that are expected windows, in child order, so the
    // comparison below checks their creation order rather than the list's.
    for (QObject* o : m.children())
        for (const auto& [w, caption] : expected)
            if (o == w) order.push_back(o);
    // Eight matches means every expected window is a child exactly once.
    ASSERT_EQ(order.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(order[i], expected[i].first) << i;
        EXPECT_EQ(expected[i].first->windowTitle(), expected[i].second);
        EXPECT_FALSE(expected[i].first->isVisible());
    }
}

// With a board-test answer of revision 12, FormShow writes the board test first, then the
// four-frame handshake, Check Torq as the board type request, and six frames of the Pivon profile.
TEST_F(MainWindowTest, FormShowConnectsRunsTheHandshakeAndStartsTheRotation) {
    h.adapter.answerBoardTest(12);
    m.FormShow();
    EXPECT_EQ(h.adapter.frames().front(), proto::kBoardTestFrame);
    // The handshake, the board type request, then the Pivon profile applied after the handshake.
    EXPECT_EQ(h.sent(), (std::vector<proto::Frame>{
                            proto::stopOffline().frame, proto::readMivraVersion().frame,
                            proto::readNumberOfProject().frame, proto::readPortStatus().frame, proto::checkTorq().frame,
                            proto::pwmOff().frame, proto::pwmPolarity(1).frame, proto::rotation(true).frame,
                            proto::pwmDutyPlain(0).frame, proto::pwmFreqPlain(50).frame, proto::enablePin(1).frame}));
    EXPECT_EQ(txLines().first(), " 01 10 03 00 00  ->  Stop Offline");
    EXPECT_EQ(m.statusText(0), " Board connected");
    EXPECT_EQ(m.statusText(3), " Mivra rev 1.2");
    EXPECT_EQ(widget<ui::ShapeWidget>("Shape_LedBoard").color(), colors::Lime);
    EXPECT_TRUE(m.configurationEnabled());
    // Once connected, the baud label gains a leading space and shows the opened rate of 19200.
    EXPECT_EQ(text("Label_BaudRate"), " Baud Rate : 19200");
    EXPECT_FALSE(shown("Label_NoConnection"));
    EXPECT_TRUE(timer("TimerMeasurement").isActive());
    EXPECT_EQ(m.board().DaughterBoardCode, 2);  // the Pivon profile applied after the handshake
    EXPECT_EQ(m.width(), app::TForm_Main::kNarrowWidth);
}

// Opening without an adapter paints Shape_start red; FormShow then goes on, and the Pivon profile
// repaints it.
TEST_F(MainWindowTest, FormShowWithoutAdapterShowsNotConnectedAndKeepsGoing) {
    h.adapter.present = false;
    m.OpenPort();
    EXPECT_EQ(widget<ui::ShapeWidget>("Shape_start").color(), colors::Red);
    m.FormShow();
    EXPECT_EQ(widget<ui::ShapeWidget>("Shape_LedBoard").color(), colors::Red);
    EXPECT_EQ(m.statusText(0), " Board not connected");
    EXPECT_FALSE(m.configurationEnabled());
    EXPECT_EQ(text("Label_BaudRate"), "");
    EXPECT_TRUE(shown("Label_NoConnection"));
    EXPECT_EQ(widget<ui::ShapeWidget>("Shape_start").color(), colors::ButtonFace);  // repainted by the Pivon profile
    EXPECT_EQ(txLines().first(), " 01 06 00 00 00  ->  Check Torq");
    // Worked count: Check Torq plus six profile frames gives 7 log lines, and because every write
    // fails the error label also reads 7.
    EXPECT_EQ(txLines().size(), 7);  // and the six frames of the Pivon profile, all failed
    EXPECT_EQ(text("Label_WriteError_Value"), "7");
    EXPECT_TRUE(shown("Label_WriteError"));
    EXPECT_TRUE(timer("TimerMeasurement").isActive());
    // Each receive tick retries the open once, so the log grows from 7 to 8 lines and its last
    // line is another Check Torq.
    m.Timer_RxTimer();  // one reconnect attempt per tick
    EXPECT_EQ(txLines().size(), 8);
    EXPECT_EQ(txLines().last(), " 01 06 00 00 00  ->  Check Torq");
    EXPECT_TRUE(timer("Timer_Rx").isActive());
}

// No board-test answer is queued, so the board test fails: the LED turns purple, the no-connection
// label hides because the port did open, and the baud label keeps its start text.
TEST_F(MainWindowTest, SilentBoardShowsNotResponding) {
    m.FormShow();
    EXPECT_EQ(widget<ui::ShapeWidget>("Shape_LedBoard").color(), colors::Purple);
    EXPECT_EQ(m.statusText(0), " Board not responding...");
    EXPECT_FALSE(shown("Label_NoConnection"));
    EXPECT_EQ(text("Label_BaudRate"), "Baud Rate : 38400");
}

// One tick reads a VBat reply and a reset notice, whose first byte is 0x00. Both are logged and
// counted, and the notice restarts the four-frame handshake.
TEST_F(MainWindowTest, ReceiveTickDecodesLogsAndRestartsTheHandshakeOnAReset) {
    h.adapter.answerBoardTest();
    m.OpenPort();
    txLog().clear();
    h.adapter.queue({0x01, 0x0C, 0x03, 0xFF, 0x00});
    h.adapter.queue({0x00, 0x12, 0x34, 0x56, 0x78});
    m.Timer_RxTimer();
    EXPECT_EQ(rxLines(), (QStringList{" 01 0C 03 FF 00  ->  VBat", " 00 12 34 56 78  ->  RESET"}));
    EXPECT_EQ(txLines(), (QStringList{" 01 10 03 00 00  ->  Stop Offline", " 01 02 06 00 00  ->  Read Mivra version",
                                      " 01 1F 00 00 00  ->  Read Number of Project",
                                      " 01 02 05 00 00  ->  Read Port Status"}));
    EXPECT_EQ(text("Label_Rx_Value"), "2");
    EXPECT_EQ(m.board().DaughterBoardCode, 255);
    // Restarting the handshake from inside the receive tick must leave Timer_Rx running.
    EXPECT_TRUE(timer("Timer_Rx").isActive());
}

// The polling's lines wait for the receive tick and then read as if each had been
// added at once: in the order sent, a command sent between them in its place, the
// 50-line rule applied, the failed writes counted.
TEST_F(MainWindowTest, PollingLinesReachTheLogAtTheReceiveTickInOrder) {
    h.adapter.present = false;
    m.OpenPort();
    txLog().clear();
    for (int i = 0; i < 48; ++i) m.send(proto::readVbat());
    m.TimerMeasurementTimer();
    m.send(proto::motorStart());
    m.TimerMeasurementTimer();
    m.TimerMeasurementTimer();
    m.Timer_RxTimer();  // and its reconnect attempt
    // The 51st line cleared the log first.
    EXPECT_EQ(txLines(), (QStringList{" 01 0B 00 00 00  ->  Read Temperature", " 01 0D 00 00 00  ->  Read Current",
                                      " 01 06 00 00 00  ->  Check Torq"}));
    // 53 failed writes = 48 Read VBAT + 3 polling frames + Motor Start + Check Torq, since the
    // adapter is absent.
    EXPECT_EQ(text("Label_WriteError_Value"), "53");
}

TEST_F(MainWindowTest, PauseKeepsReceivedFramesOutOfTheLogButCounted) {
    h.adapter.answerBoardTest();
    m.OpenPort();
    // Checking the pause button pauses logging only; the frame below is still decoded and counted.
    widget<QPushButton>("SpeedButtonPause").setChecked(true);
    h.adapter.queue({0x01, 0x0D, 0x00, 0xCD, 0x00});
    m.Timer_RxTimer();
    EXPECT_TRUE(rxLines().isEmpty());
    EXPECT_EQ(text("Label_Rx_Value"), "1");
}

// The log holds 50 lines; adding the 51st clears it first, so Motor Start ends up as its only
// line.
TEST_F(MainWindowTest, TheFifty1stLogLineClearsTheLogFirst) {
    h.adapter.answerBoardTest();
    m.OpenPort();
    txLog().clear();
    for (int i = 0; i < 50; ++i) m.send(proto::readVbat());
    EXPECT_EQ(txLog().lineCount(), 50);
    m.send(proto::motorStart());
    EXPECT_EQ(txLines(), QStringList{" 01 01 03 00 01  ->  Motor Start"});
}

TEST_F(MainWindowTest, MeasurementRotationSendsEachReadingFiveTimesASecond) {
    h.adapter.answerBoardTest();
    m.OpenPort();
    h.adapter.writes.clear();
    // At the 50 ms interval, 20 ticks span one second. Only 15 frames are expected, so not every
    // tick writes.
    for (int tick = 0; tick < 20; ++tick) m.TimerMeasurementTimer();
    const auto f = h.sent();
    int vbat = 0, temp = 0, cur = 0;
    for (size_t i = 0; i < f.size(); ++i) {
        vbat += f[i] == proto::readVbat().frame;
        temp += f[i] == proto::readTemperature().frame;
        if (f[i] == proto::readCurrent().frame) {
            ++cur;
            // Guards the index below: a Read Current must come directly after a Read Temperature,
            // never first.
            ASSERT_GT(i, 0u);
            EXPECT_EQ(f[i - 1], proto::readTemperature().frame);
        }
    }
    EXPECT_EQ(vbat, 5);
    EXPECT_EQ(temp, 5);
    EXPECT_EQ(cur, 5);
    EXPECT_EQ(f.size(), 15u);
}

// Reset Communication closes and reopens the adapter and reruns the board test. The 5 frames after
// it are the four-frame handshake and then Check Torq.
TEST_F(MainWindowTest, ResetCommunicationReopensAndAsksForTheBoardType) {
    h.adapter.answerBoardTest();
    m.OpenPort();
    h.adapter.writes.clear();
    m.ResetCommunication1Click();
    EXPECT_EQ(h.adapter.calls[Op::Close], 1);
    EXPECT_EQ(h.adapter.calls[Op::Open], 2);
    EXPECT_EQ(h.adapter.frames().front(), proto::kBoardTestFrame);
    EXPECT_EQ(h.sent().back(), proto::checkTorq().frame);
    EXPECT_EQ(h.sent().size(), 5u);  // handshake of four, then Check Torq
}

// After show and close, the measurement rotation must stop and the adapter must no longer be open.
TEST_F(MainWindowTest, FormCloseStopsTheRotationAndClosesTheAdapter) {
    h.adapter.answerBoardTest();
    m.FormShow();
    m.FormClose();
    EXPECT_FALSE(timer("TimerMeasurement").isActive());
    EXPECT_FALSE(h.adapter.isOpen());
}

// A double-click on the first status panel grows the window from 562 to 832 and shows the
// diagnostic area. The handler called directly shrinks it back.
TEST_F(MainWindowTest, DoubleClickOnTheStatusBarTogglesTheDiagnosticArea) {
    auto* area = &widget<QWidget>("DiagnosticArea");
    EXPECT_EQ(m.height(), 562);
    QTest::mouseDClick(&widget<QLabel>("StatusPanel1"), Qt::LeftButton);
    EXPECT_EQ(m.height(), 832);
    // The layout is activated before geometry is read, so the area's position reflects the new
    // height.
    m.layout()->activate();
    EXPECT_LE(area->geometry().bottom(), m.centralWidget()->height());
    m.StatusBar1DblClick();
    EXPECT_EQ(m.height(), 562);
    m.layout()->activate();
    // Collapsed, the area must start at or below the central widget's bottom edge, that is, out of
    // sight.
    EXPECT_GE(area->y(), m.centralWidget()->height() - 1);
}

// Double-clicks on the profile editor, or on a label inside it, must not reach the status-bar
// toggle, so the window height stays 562.
TEST_F(MainWindowTest, DoubleClicksOnTheProfileEditorStayWithTheEditor) {
    m.BtnOfflineClick();  // shows the editor, which the main window then watches for moves
    QWidget* editor = &widget<QWidget>("Form_OfflineCmdEditor");
    ASSERT_TRUE(editor->isVisible());
    for (QWidget* target : {editor, &widgetIn<QWidget>(*editor, "Label_Repeat")}) {
        QTest::mouseDClick(target, Qt::LeftButton);
        EXPECT_EQ(m.height(), 562) << target->objectName().toStdString();
    }
}

TEST_F(MainWindowTest, AboutIsShownModallyWithItsFixedTexts) {
    // Triggering the menu action and calling the handler directly each show the same About form
    // modally once, giving two recorded showings.
    action("About1").trigger();
    m.About1Click();
    ASSERT_EQ(h.modal.shown.size(), 2u);
    QWidget* about = &widget<QWidget>("Form_About");
    EXPECT_EQ(h.modal.shown[0], about);
    EXPECT_EQ(h.modal.shown[1], about);
    struct Text { const char* name; const char* text; };
    for (const Text& t : {Text{"Label1", "Torq FULL H-Bridge"}, Text{"Label2", "Application Board"},
                          Text{"Label3", "version 1.2"}, Text{"Label4", "Supported chips:"},
                          Text{"Label5", " Torq71A / Torq72A/"}, Text{"Label9", "Torq73A"}})
        EXPECT_EQ(widgetIn<QLabel>(*about, t.name).text(), t.text) << t.name;
    EXPECT_EQ(widgetIn<QPushButton>(*about, "Button1").text(), "OK");
    // Showing the About form modally must not stop the receive timer.
    EXPECT_TRUE(timer("Timer_Rx").isActive());
}

TEST_F(MainWindowTest, ErrorsEscapingAHandlerAreShownAndTheProgramGoesOn) {
    // Each thrown kind maps to its own message: an hb::Error keeps its text, an unknown value gets
    // a generic sentence, and bad_alloc gets the memory message.
    m.guarded([] { throw hb::Error("Adapter table is damaged"); });
    m.guarded([] { throw 42; });
    m.guarded([] { throw std::bad_alloc(); });
    ASSERT_EQ(h.notifier.boxes.size(), 3u);
    EXPECT_EQ(h.notifier.boxes[0].text, "Adapter table is damaged");
    // Never a bare exception name or an empty box: what failed, in words.
    EXPECT_EQ(h.notifier.boxes[1].text, "An unexpected error stopped this action.");
    EXPECT_EQ(h.notifier.boxes[2].text, "Not enough memory to finish this action.");
    EXPECT_EQ(h.notifier.boxes[0].icon, ui::MsgIcon::Error);
    // After three failed handlers a normal send raises no further box.
    m.guarded([&] { m.send(proto::readVbat()); });  // still working
    EXPECT_EQ(h.notifier.boxes.size(), 3u);
}

TEST_F(MainWindowTest, RecordingDivertsFramesToTheProfileEditor) {
    h.adapter.answerBoardTest();
    m.OpenPort();
    // Recording needs both the running offline timer and the checked CheckBoxOffline before the
    // sends below.
    timer("Timer_OfflineMode").start();
    widget<QCheckBox>("CheckBoxOffline").setChecked(true);
    const int before = m.boardLink().counters().TxCount;
    m.send(proto::motorStart());
    m.send(proto::readVbat());
    // Motor Start is captured into the editor's table, while Read VBAT still reaches the board, so
    // TxCount rises by exactly one.
    EXPECT_EQ(widget<profiles::TForm_OfflineCmdEditor>("Form_OfflineCmdEditor").table.CommandCount, 1);
    EXPECT_EQ(m.boardLink().counters().TxCount, before + 1);
}

TEST_F(MainWindowTest, EveryControlFitsInsideItsParent) {
    // Nothing may be clipped by the fixed window size.
    for (QWidget* w : m.centralWidget()->findChildren<QWidget*>()) {
        QWidget* parent = w->parentWidget();
        if (!parent || w->isWindow() || parent == m.centralWidget()) continue;
        EXPECT_TRUE(parent->rect().contains(w->geometry()))
            << w->objectName().toStdString() << " in " << parent->objectName().toStdString();
    }
    for (QWidget* w : m.centralWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // The central area is split into three regions: a left column 561 wide, a right column
        // from x 561 that is 299 wide (860 in all), and the diagnostic area. The diagnostic area
        // is 788 tall, 270 more than the columns' 518, matching the 832 − 562 growth of the
        // window.
        const QRect area = w->objectName() == "DiagnosticArea" ? QRect(0, 0, 561, 788)
                           : w->x() >= 561                     ? QRect(561, 0, 299, 518)
                                                               : QRect(0, 0, 561, 518);
        EXPECT_TRUE(area.contains(w->geometry())) << w->objectName().toStdString();
    }
}

}  // namespace
