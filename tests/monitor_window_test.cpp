/*
 * Drives the monitor main window with board replies and checks what reaches its panels, labels,
 * lamps, timers, edits and message boxes. MonitorWindowTest calls connectBoard before each test.
 * Each test then feeds five-byte frames through reply() and looks widgets up by object name.
 * Frames the window sends are read back through h.sent() and compared in order. Two tests count
 * paint events with an event filter, and a standalone Lamp test compares grabbed pixels of a
 * lamp's place. The last test wires the window to a simulated board model instead of hand-made
 * replies.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>
#include <QGroupBox>
#include <QImage>
#include <algorithm>
#include <map>

#include "control/ui/control_windows.h"
#include "control/ui/driver_config_dialog.h"
#include "control/ui/spi_register_frame.h"
#include "monitor/conversions.h"
#include "monitor/ui/monitor_windows.h"
#include "support/model_adapter.h"
#include "support/window_test.h"

using namespace hb;
using namespace hb::test;
namespace colors = hb::ui::colors;

namespace {

// Fixture shared by the window tests; the helpers below find a register view's child labels by the
// object names the view gives them.
class MonitorWindowTest : public WindowTest {
protected:
    // Runs before every TEST_F of this fixture, so each test starts from a connected board.
    void SetUp() override { connectBoard(); }

    // A register view's parts by their names: its value caption, a bit's box and a bit's name.
    QLabel& hexValue(const QWidget& view) const { return widgetIn<QLabel>(view, "Label_hexvalue"); }
    QLabel& bitBox(const QWidget& view, int bit) const {
        // qPrintable points into a temporary byte array that lives only until the end of the full
        // expression, so the name is built and used in one call; for bit 3 the name is "Panel_d3".
        return widgetIn<QLabel>(view, qPrintable(QString("Panel_d%1").arg(bit)));
    }
    QLabel& nameBox(const QWidget& view, int bit) const {
        // Same pattern without the "d": bit 3 gives "Panel_3".
        return widgetIn<QLabel>(view, qPrintable(QString("Panel_%1").arg(bit)));
    }
};

TEST_F(MonitorWindowTest, ReadingsReachTheirPanels) {
    // One reply per reading: the frame with 0x0C is expected to fill the battery panel, the frame
    // with 0x0D the current panel.
    reply({1, 0x0C, 3, 0xFF, 0});
    reply({1, 0x0D, 0, 0xCD, 0});
    EXPECT_EQ(text("PanelVBAT"), "33.5 V");
    EXPECT_EQ(text("PanelCS"), "0.790 A");
    struct Row {
        uint8_t hi, lo;
        const char* text;
        bool lower, upper;
    };
    // Each row pairs the raw high and low bytes with the expected caption and with which of the
    // two limit shapes shows. The lower shape shows for the two hotter rows, and the upper shape
    // only for the hottest. The caption keeps a leading space when the number has two digits.
    for (const Row& r : {Row{2, 0xBC, " 69 \u00B0C", true, false}, Row{3, 0x20, "118 \u00B0C", true, true},
                         Row{2, 0x50, " 16 \u00B0C", false, false}}) {
        reply({1, 0x0B, r.hi, r.lo, 0});
        EXPECT_EQ(text("PanelTemperature"), r.text);
        // Streaming r.text into the failure message names the failing row.
        EXPECT_EQ(shown("Shape17"), r.lower) << r.text;
        EXPECT_EQ(shown("Shape18"), r.upper) << r.text;
    }
}

TEST_F(MonitorWindowTest, BoardTypeSetsTheLabelTheDriverMenuAndTheFactorEdits) {
    // Board type 2 is expected to set the label, leave only Torq72AE1 of the three driver actions
    // enabled, and fill both factor edits.
    reply({1, 6, 2, 0, 0});
    EXPECT_EQ(text("Label_PW"), "Torq72A");
    EXPECT_TRUE(action("Torq72AE1").isEnabled());
    EXPECT_FALSE(action("Pivon").isEnabled());
    EXPECT_FALSE(action("Dralm").isEnabled());
    EXPECT_EQ(text("EditKfact"), "5100");
    EXPECT_EQ(text("EditRsense"), "1500");
    // Type 7 must give the same label and action as type 2.
    reply({1, 6, 7, 0, 0});
    EXPECT_EQ(text("Label_PW"), "Torq72A");
    EXPECT_TRUE(action("Torq72AE1").isEnabled());
}

TEST_F(MonitorWindowTest, FaultPanelsTakeTheirColours) {
    // One fault reply sets all six half-bridge panels at once. Both FAULT panels turn red with
    // white text; the over-temperature and over-current panels turn orange or stay Light3D.
    reply({1, 0x0A, 3, 1, 1});
    EXPECT_EQ(color("Panel_FAULT_OUTA"), colors::Red);
    EXPECT_EQ(ui::panelTextColor(&widget<QLabel>("Panel_FAULT_OUTA")), colors::White);
    EXPECT_EQ(color("Panel_FAULT_OUTB"), colors::Red);
    EXPECT_EQ(color("PanelOT_OUTA"), colors::Orange);
    EXPECT_EQ(color("PanelOC_OUTB"), colors::Orange);
    EXPECT_EQ(color("PanelOC_OUTA"), colors::Light3D);
    EXPECT_EQ(color("PanelOT_OUTB"), colors::Light3D);
    // A second reply clears FAULT_OUTA and OT_OUTA, yet OC_OUTB stays orange, so a panel is not
    // reset just because another one changes.
    reply({1, 0x0A, 2, 1, 0});
    EXPECT_EQ(color("Panel_FAULT_OUTA"), colors::Light3D);
    EXPECT_EQ(color("PanelOT_OUTA"), colors::Light3D);
    EXPECT_EQ(color("PanelOC_OUTB"), colors::Orange);  // kept
}

TEST_F(MonitorWindowTest, PortStatusShowsTheThermometerCordaxAndTheFittedBoards) {
    reply({1, 5, 128, 177, 0x09});  // Kestro pre-driver, Cordax power stage
    EXPECT_EQ(text("Label_temp"), "71 \u00B0C");
    // With a reading in range the temperature panel shrinks to 36 pixels. With the out-of-range
    // reply below, the caption empties and the panel is 70 pixels high.
    EXPECT_EQ(widget<QWidget>("Panel_temp").height(), 36);
    EXPECT_EQ(text("Edit_Cordax"), " 2.5 [V]");
    EXPECT_TRUE(shown("GroupBox_Cordax"));
    EXPECT_EQ(text("Label_PW"), "Cordax");
    // A fitted Kestro board widens the main window; the later reply without it narrows the window
    // and shows the Dralm diagnostic panel instead.
    EXPECT_EQ(m.width(), app::TForm_Main::kWideWidth);
    EXPECT_TRUE(shown("Panel_Kestro_SPI"));
    EXPECT_FALSE(shown("Panel_Dralm_Diagnostic"));
    reply({1, 5, 0, 120, 0x3A});  // out of range; Pivon, Torq74
    EXPECT_EQ(text("Label_temp"), "");
    EXPECT_EQ(widget<QWidget>("Panel_temp").height(), 70);
    EXPECT_EQ(text("Edit_Cordax"), " 0.0 [V]");
    EXPECT_FALSE(shown("GroupBox_Cordax"));
    EXPECT_EQ(m.width(), app::TForm_Main::kNarrowWidth);
    EXPECT_TRUE(shown("Panel_Dralm_Diagnostic"));
    EXPECT_EQ(text("Label_PW"), "Torq74");
}

TEST_F(MonitorWindowTest, IncompatibleFirmwareIsReportedOnEveryReply) {
    // A reply ending in 7 raises no box, while each reply ending in 6 raises its own. Two
    // identical replies give two boxes, so the notice is not shown only once.
    reply({1, 0x1F, 0, 0, 7});
    EXPECT_TRUE(h.notifier.boxes.empty());
    reply({1, 0x1F, 0, 0, 6});
    reply({1, 0x1F, 0, 0, 6});
    ASSERT_EQ(h.notifier.boxes.size(), 2u);
    EXPECT_EQ(h.notifier.boxes[0].text, "Connected board has no compatible Firmware");
    EXPECT_EQ(h.notifier.boxes[0].caption, "Info");
    EXPECT_EQ(h.notifier.boxes[0].icon, ui::MsgIcon::None);
}

TEST_F(MonitorWindowTest, SpiRepliesFillTheStatusViewsIdentityAndLight) {
    ui::Lamp& light = widget<ui::Lamp>("Shape_status_Kestro");
    // The lamp is first put out, so the check below proves it is the SPI reply that lights it.
    light.setLit(false);
    reply({3, 0x40, 0, 0x21, 0x1C});
    const QWidget& g = widget<control::TFrameSPIRegister>("FrameSPIRegister_GlobalStatus");
    // Bit 0 of 0x21 colours its name red; bit 5 is also set, but its name stays Light3D, as the
    // inline notes say.
    EXPECT_EQ(hexValue(g).text(), "[ 0x21 ]");
    EXPECT_EQ(ui::panelColor(&nameBox(g, 0)), colors::Red);      // WDTO
    EXPECT_EQ(ui::panelColor(&nameBox(g, 5)), colors::Light3D);  // STK_RESET_Q keeps its colour
    EXPECT_EQ(hexValue(widget<control::TFrameSPIRegister>("FrameSPIRegister_Status")).text(), "[ 0x1C ]");
    EXPECT_TRUE(light.lit());
    EXPECT_TRUE(timer("Timer_ResetStatus").isActive());
    // A reply with 0xC3 is expected to put the identity byte into the FID panel as "0x07".
    reply({3, 0xC3, 0, 0x21, 0x07});
    EXPECT_EQ(text("Panel_SPI_FID"), "0x07");
    // Calling the slot directly stands in for the timeout: the lamp goes out and the timer stops
    // until the next SPI reply.
    m.Timer_ResetStatusTimer();
    EXPECT_FALSE(light.lit());
    EXPECT_FALSE(timer("Timer_ResetStatus").isActive());
}

// The activity light paints what lies under it itself: a flash draws the light
// alone, not the group and the window beneath it.
TEST_F(MonitorWindowTest, TheActivityLightFlashesAlone) {
    m.show();
    // The lamp must have taken its copy of the background before counting starts; otherwise the
    // assertion below stops the test, because the paint counts would mean nothing.
    QCoreApplication::processEvents();  // the window's opening handshake
    m.DaughterBoard_Kestro();
    ui::Lamp& light = widget<ui::Lamp>("Shape_status_Kestro");
    QCoreApplication::processEvents();
    ASSERT_TRUE(light.keepsWhatLiesUnder());

    // Counts paint events per watched object. Returning false lets every event still reach its
    // widget, so the counting changes nothing on screen.
    struct Paints : QObject {
        std::map<QObject*, int> n;
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::Paint) ++n[o];
            return false;
        }
    } paints;
    QWidget& group = widget<QGroupBox>("GroupBox_StatusRegisters");
    for (QObject* o : {static_cast<QObject*>(&light), static_cast<QObject*>(&group), static_cast<QObject*>(&m)})
        o->installEventFilter(&paints);
    // The timeout puts the lamp out and the reply lights it again, giving two lamp paints. The
    // group box and the window must get none.
    m.Timer_ResetStatusTimer();
    QCoreApplication::processEvents();
    reply({3, 0x40, 0, 0, 0});
    QCoreApplication::processEvents();
    EXPECT_EQ(paints.n[&light], 2);
    EXPECT_EQ(paints.n[&group], 0);
    EXPECT_EQ(paints.n[&m], 0);
}

// Lit or dark, a lamp's place looks exactly as it does when the widgets beneath
// draw it: here a caption's letters, away from the window's corner.
TEST(Lamp, LooksAsDrawnOverWhatLiesUnderIt) {
    QWidget window;
    window.resize(160, 50);
    // A large caption puts letters under the lamp, so a lamp that wrongly restores a plain
    // background would show up in the pixels.
    auto* caption = new QLabel("Status Registers", &window);
    caption->setGeometry(20, 10, 140, 30);
    QFont f = caption->font();
    f.setPointSize(16);
    caption->setFont(f);
    // The lamp is a child of the caption at 6,8, 14 pixels square; mapTo below turns that into
    // window coordinates for grabbing.
    auto* lamp = new ui::Lamp(caption, "Lamp", colors::Lime, {6, 8, 14, 14});
    window.show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(lamp->keepsWhatLiesUnder());

    const QRect place(lamp->mapTo(&window, QPoint(0, 0)), lamp->size());
    auto look = [&] { return window.grab(place).toImage(); };
    const QImage lit = look();
    // A lamp of another colour is drawn in it, and in its own colour again after.
    lamp->setColor(colors::Red);
    // Changing the colour changes the pixels, and changing it back must give exactly the first
    // image, leaving no trace of the other colour.
    EXPECT_NE(look(), lit);
    lamp->setColor(colors::Lime);
    EXPECT_EQ(look(), lit);
    lamp->setLit(false);
    const QImage dark = look();
    lamp->hide();
    const QImage beneath = look();
    // A dark lamp must look exactly like the widgets beneath with the lamp hidden, while a lit
    // lamp must differ.
    EXPECT_EQ(dark, beneath);
    EXPECT_NE(lit, beneath);
    lamp->show();  // drawn over the widgets beneath until it has taken a new copy
    lamp->setLit(true);
    // Right after show the lamp holds no copy, yet the lit image must still match, because it is
    // drawn over the real widgets.
    ASSERT_FALSE(lamp->keepsWhatLiesUnder());
    EXPECT_EQ(lit, look());
    // A lamp moved takes a new copy of its new place.
    QCoreApplication::processEvents();
    ASSERT_TRUE(lamp->keepsWhatLiesUnder());
    // After moving to 40,8 and processing events, the lamp is expected to hold a fresh copy again.
    // Its dark and lit looks at the new place are checked the same way as at the old one.
    lamp->move(40, 8);
    QCoreApplication::processEvents();
    ASSERT_TRUE(lamp->keepsWhatLiesUnder());
    const QRect moved(lamp->mapTo(&window, QPoint(0, 0)), lamp->size());
    const QImage movedLit = window.grab(moved).toImage();
    lamp->setLit(false);
    const QImage movedDark = window.grab(moved).toImage();
    lamp->hide();
    EXPECT_EQ(movedDark, window.grab(moved).toImage());
    lamp->show();
    lamp->setLit(true);
    ASSERT_FALSE(lamp->keepsWhatLiesUnder());
    EXPECT_EQ(movedLit, window.grab(moved).toImage());
}

TEST_F(MonitorWindowTest, ASecondSpiReplyDoesNotPostponeTheLightGoingOut) {
    reply({3, 0x40, 0, 0, 0});
    ASSERT_TRUE(timer("Timer_ResetStatus").isActive());
    // The id of the running count is kept so the second reply can be shown not to restart it.
    const int running = timer("Timer_ResetStatus").timerId();
    reply({3, 0x40, 0, 0, 0});
    // Restarting the timer would give it a new id: the first count goes on.
    EXPECT_TRUE(timer("Timer_ResetStatus").isActive());
    EXPECT_EQ(timer("Timer_ResetStatus").timerId(), running);
}

TEST_F(MonitorWindowTest, ReceiveFilterKeepsLinesOutButFramesAreStillDecoded) {
    widget<QPushButton>("SpeedButton_Filter").setChecked(true);
    const std::pair<const char*, const char*> pattern[] = {
        {"Edit6", "01"}, {"Edit7", "xx"}, {"Edit8", "xx"}, {"Edit9", "xx"}, {"Edit10", "xx"}};
    for (const auto& [edit, byte] : pattern) widget<QLineEdit>(edit).setText(byte);
    reply({3, 0x40, 0, 0x10, 0});
    reply({1, 0x0C, 3, 0xFF, 0});
    EXPECT_EQ(rxLog().lines(), QStringList{" 01 0C 03 FF 00  ->  VBat"});
    EXPECT_EQ(hexValue(widget<control::TFrameSPIRegister>("FrameSPIRegister_GlobalStatus")).text(), "[ 0x10 ]");
}

TEST_F(MonitorWindowTest, FactorEditsValidateOnEnterAndOnLeaving) {
    QLineEdit* k = &widget<QLineEdit>("EditKfact");
    k->setText("abc");
    // Text that is not a number raises one box, resets the edit to "1" and sets Kfact to 1.
    m.EditKfactKeyPress();
    ASSERT_EQ(h.notifier.boxes.size(), 1u);
    EXPECT_EQ(h.notifier.boxes[0].text, "Incorrect value, use value 1 - 65000");
    EXPECT_EQ(h.notifier.boxes[0].caption, "OTorqRureZezari");
    EXPECT_EQ(k->text(), "1");
    EXPECT_EQ(m.board().Kfact, 1.0f);
    // Leaving the edit after the reset value is in place raises no second box.
    m.EditKfactExit();
    EXPECT_EQ(h.notifier.boxes.size(), 1u);
    k->setText("65000");
    // 65000 is the top of the accepted range and is taken as is.
    m.EditKfactExit();
    EXPECT_EQ(m.board().Kfact, 65000.0f);
    widget<QLineEdit>("EditRsense").setText("");
    m.EditRsenseExit();
    EXPECT_EQ(h.notifier.boxes.back().caption, "TorqRureZezari");
    EXPECT_EQ(text("EditRsense"), "1");
    EXPECT_EQ(m.board().Rsense, 1.0f);
    reply({1, 0x0D, 0, 0xCD, 0});  // the new factors act on the next current reply
    EXPECT_EQ(text("PanelCS"), "64996.824 A");  // 0.99995 V sense × 65000 / 1
}

TEST_F(MonitorWindowTest, CsDisableAlternatesItsTwoFrames) {
    auto& cs = widget<QPushButton>("SpeedButtonCS");
    // The first click is expected to send the frame ending 1, 0, 0 and the second the frame ending
    // 0, 0, 0. The button ends unchecked.
    QTest::mouseClick(&cs, Qt::LeftButton);
    QTest::mouseClick(&cs, Qt::LeftButton);
    EXPECT_EQ(h.sent(), (std::vector<proto::Frame>{{1, 7, 1, 0, 0}, {1, 7, 0, 0, 0}}));
    EXPECT_FALSE(cs.isChecked());
}

TEST_F(MonitorWindowTest, PreDriverStatusIsPolledOnlyThroughBothGates) {
    auto statusRequests = [&] {
        const auto f = h.sent();
        // Counts only the sent frames equal to the status-register request, so other traffic does
        // not disturb the tally.
        return std::count(f.begin(), f.end(), proto::spiStatusReg().frame);
    };
    m.Timer_DIA_REGTimer();  // no Kestro profile yet: no pre-driver to ask
    EXPECT_EQ(statusRequests(), 0);
    m.DaughterBoard_Kestro();
    m.Timer_DIA_REGTimer();
    EXPECT_EQ(statusRequests(), 1);
    widget<QCheckBox>("CheckBox_ReadStatusPeriodically_Kestro").setChecked(false);
    // With the periodic box cleared the tick must not ask. Switching to Pivon with the box set
    // must not ask either, so the count stays at the one request made while Kestro was chosen.
    m.Timer_DIA_REGTimer();
    widget<QCheckBox>("CheckBox_ReadStatusPeriodically_Kestro").setChecked(true);
    m.DaughterBoard_Pivon();  // hides the Kestro area
    m.Timer_DIA_REGTimer();
    EXPECT_EQ(statusRequests(), 1);
}

TEST_F(MonitorWindowTest, StartIndicatorBlinksAtZeroDutyAndIsLimeWhenRunning) {
    auto* shape = &widget<ui::ShapeWidget>("Shape_start");
    // "Stop" on the button marks the motor as running, so the duty value alone decides between
    // blinking and lime.
    widget<QPushButton>("Button_start").setText("Stop");
    m.applyStartIndicator(0);
    EXPECT_TRUE(timer("TimerNoStart").isActive());
    // Each tick of the no-start timer flips the shape, red then ButtonFace.
    m.TimerNoStartTimer();
    EXPECT_EQ(shape->color(), colors::Red);
    m.TimerNoStartTimer();
    EXPECT_EQ(shape->color(), colors::ButtonFace);
    m.applyStartIndicator(40);
    EXPECT_FALSE(timer("TimerNoStart").isActive());
    EXPECT_EQ(shape->color(), colors::Lime);
    widget<QPushButton>("Button_start").setText("Start");
    // With the button reading "Start" the shape is ButtonFace even at a non-zero duty.
    m.applyStartIndicator(40);
    EXPECT_EQ(shape->color(), colors::ButtonFace);
}

// A failed reconnect paints the start indicator red and the PWM tick of the same
// wake-up paints it back: the indicator, and the Start button over it, are not
// drawn again for a colour that did not change on screen. A real change is drawn.
TEST_F(MonitorWindowTest, TheStartIndicatorIsDrawnOnlyWhenItsColourChangesOnScreen) {
    // The colour is compared once the handlers at hand have run; the drawing,
    // if any, follows in the next pass.
    auto settle = [] {
        // Three passes let queued handlers run and then the repaint they schedule.
        for (int pass = 0; pass < 3; ++pass) QCoreApplication::processEvents();
    };
    m.show();
    settle();
    auto& shape = widget<ui::ShapeWidget>("Shape_start");
    struct Paints : QObject {
        int n = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) ++n;
            return false;
        }
    } paints;
    shape.installEventFilter(&paints);
    // Red and back to ButtonFace before any event pass leaves the screen as it was, so no paint is
    // expected.
    shape.setColor(colors::Red);
    shape.setColor(colors::ButtonFace);
    settle();
    EXPECT_EQ(paints.n, 0);
    shape.setColor(colors::Red);
    settle();
    EXPECT_EQ(paints.n, 1);
    // Lime then ButtonFace ends on a colour other than the red last drawn, so exactly one more
    // paint follows.
    shape.setColor(colors::Lime);
    shape.setColor(colors::ButtonFace);  // not what was drawn last
    settle();
    EXPECT_EQ(paints.n, 2);
    shape.removeEventFilter(&paints);
    // Pixel 2,2 lies inside the shape's frame, where the button does not cover it.
    EXPECT_EQ(shape.grab().toImage().pixelColor(2, 2), colors::ButtonFace);  // inside the frame, beside the button
}

TEST_F(MonitorWindowTest, MonitoringButtons) {
    m.board().Kfact = 5100;
    // The chart opened by the button is expected to take the board's Kfact at that moment, here
    // 5100.
    m.Button_CurrentMeasureClick();
    auto& chart = widget<monitor::TForm_CurrentMeasure>("Form_CurrentMeasure");
    EXPECT_EQ(chart.sweep.Kfact, 5100.0f);
    EXPECT_TRUE(chart.isVisible());
    chart.hide();
    // Reading device info sends four SPI requests, 0xC0 to 0xC3, in that order.
    m.Button_ReadDeviceInfoClick();
    EXPECT_EQ(h.sent(), (std::vector<proto::Frame>{{3, 0xC0, 0, 0, 0}, {3, 0xC1, 0, 0, 0}, {3, 0xC2, 0, 0, 0},
                                                   {3, 0xC3, 0, 0, 0}}));
}

TEST_F(MonitorWindowTest, ThresholdVoltageFollowsTheTwoCombos) {
    const QWidget& d = widget<control::TForm_DriverConfig>("Form_DriverConfig");
    QLabel& vth = widgetIn<QLabel>(d, "Label_Vth");
    // The label reads "0.00" until Calculate_Vth runs, then "3.64" with the combos as they start.
    EXPECT_EQ(vth.text(), "0.00");
    m.Calculate_Vth();
    EXPECT_EQ(vth.text(), "3.64");
    // Indices 4 and 2 are expected to give "1.38".
    widgetIn<QComboBox>(d, "ComboBox4").setCurrentIndex(4);
    widgetIn<QComboBox>(d, "ComboBox5").setCurrentIndex(2);
    m.Calculate_Vth();
    EXPECT_EQ(vth.text(), "1.38");
}

TEST_F(MonitorWindowTest, RegisterViewShowsAValueAndReadsItBackFromItsBoxes) {
    control::TFrameSPIRegister* r = &widget<control::TFrameSPIRegister>("FrameSPIRegister1");
    // With a zero mask each name box follows its bit: bit 0 of 0xA5 is set, so its name is red
    // with white text, while bit 1 is clear and stays Light3D.
    r->ShowValue(0xA5, 0x00);  // mask 0: every name coloured by its bit
    EXPECT_EQ(hexValue(*r).text(), "[ 0xA5 ]");
    EXPECT_EQ(r->ReadValue(), 0xA5);
    EXPECT_EQ(bitBox(*r, 0).text(), "1");
    EXPECT_EQ(ui::panelColor(&nameBox(*r, 0)), colors::Red);
    EXPECT_EQ(ui::panelTextColor(&nameBox(*r, 0)), colors::White);
    EXPECT_EQ(ui::panelColor(&nameBox(*r, 1)), colors::Light3D);
    // Under a full mask the bits still change, as ReadValue shows, but the names keep the colours
    // of the last unmasked value.
    r->ShowValue(0x02, 0xFF);  // mask 1: names keep their colours
    EXPECT_EQ(r->ReadValue(), 0x02);
    EXPECT_EQ(ui::panelColor(&nameBox(*r, 0)), colors::Red);
    EXPECT_EQ(ui::panelColor(&nameBox(*r, 1)), colors::Light3D);
    bitBox(*r, 7).setText("x");  // anything but "0" counts as set
    EXPECT_EQ(r->ReadValue(), 0x82);
}

// The whole window against the simulator's board model, in process.
using MonitorAgainstBoardModel = WindowTest;

TEST_F(MonitorAgainstBoardModel, RevisionBoardTypeFactorsAndReadingsReachTheWindow) {
    // The model is built with a Kestro daughter board and a Torq74 power stage; attachModel ties
    // it to the harness adapter, so the window talks to it in place of hand-made replies.
    sim::BoardModel board({sim::Daughter::Kestro, sim::Power::Torq74, 1, 7, 13, false});
    attachModel(h.adapter, board);
    m.FormShow();
    EXPECT_EQ(m.statusText(3), " Mivra rev 1.3");
    // One Rx tick is expected to process the four answers to the opening requests.
    m.Timer_RxTimer();  // version, project number, port status, board type
    EXPECT_EQ(text("Label_PW"), "Torq71A");
    EXPECT_EQ(text("EditKfact"), "790");
    EXPECT_EQ(text("EditRsense"), "1000");
    EXPECT_EQ(m.width(), app::TForm_Main::kWideWidth);  // the Kestro board reported by the port status
    // The expected caption comes from the same conversion applied to the model's raw port reading,
    // so this does not depend on the model's temperature value.
    EXPECT_EQ(text("Label_temp").toStdString(),
              monitor::portTemperature(board.portTemperatureRaw()).caption);
    EXPECT_FALSE(text("Label_temp").isEmpty());
    EXPECT_TRUE(h.notifier.boxes.empty());
    // Four measurement ticks send the requests, and the following Rx tick reads the replies into
    // the panels.
    for (int i = 0; i < 4; ++i) m.TimerMeasurementTimer();
    m.Timer_RxTimer();
    EXPECT_EQ(text("PanelVBAT"), "12.0 V");
    EXPECT_EQ(text("PanelTemperature"), " 25 \u00B0C");
    EXPECT_EQ(text("PanelCS"), "0.000 A");
    // A fault injected on the board colours the half-bridge panels.
    sim::Bytes out;
    // injectFault writes the fault frames into out; appending them to the adapter's receive queue
    // lets the next Rx tick deliver them to the window.
    board.injectFault('a', sim::FaultKind::OverTemperature, out);
    h.adapter.rxQueue.insert(h.adapter.rxQueue.end(), out.begin(), out.end());
    m.Timer_RxTimer();
    EXPECT_EQ(color("Panel_FAULT_OUTA"), colors::Red);
    EXPECT_EQ(color("PanelOT_OUTA"), colors::Orange);
}

}  // namespace
