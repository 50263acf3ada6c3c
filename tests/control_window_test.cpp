/*
 * Drives the main control window through its handlers, timers and widgets, and checks the frames
 * written to the board adapter, the transmit log texts and what the window shows. Each test starts
 * from a connected board with the write record and transmit log emptied, then calls a handler or
 * clicks a control and compares h.sent() with frames built from proto helpers or written out as
 * five bytes. The PWM tests tick Timer_pwmTimer after each change, because that tick is where
 * pending duty and frequency changes are sent. Register tests apply the Kestro profile first,
 * since it fills the SPI register views and the driver configuration dialog.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QtTest/QTest>

#include "control/ui/spi_register_frame.h"
#include "control/ui/driver_config_dialog.h"
#include "profiles/ui/offline_cmd_editor.h"
#include "support/window_test.h"

using namespace hb;
using namespace hb::test;
namespace colors = hb::ui::colors;
using Frames = std::vector<proto::Frame>;

// Radio buttons and check boxes take clicks on their indicator and caption only.
const QPoint kOnIndicator{7, 8};

namespace {

class ControlWindowTest : public WindowTest {
protected:
    // A reference member with a default initializer, so the dialog is looked up when the fixture
    // is constructed, before SetUp runs connectBoard.
    control::TForm_DriverConfig& dlg = widget<control::TForm_DriverConfig>("Form_DriverConfig");

    void SetUp() override {
        // Clearing after connecting keeps the frames and log lines of the connection itself out of
        // every test's checks.
        connectBoard();
        clear();
    }
    // Tests call this right before the action they check, so that later checks on sent frames and
    // log texts cover only that action.
    void clear() {
        h.adapter.writes.clear();
        txLog().clear();
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        // Keeps only the text after the arrow: indexOf("->") + 4 skips the arrow and the two
        // spaces after it, so "  ->  Command" yields "Command". A line with no arrow gives -1 + 4
        // = 3 and keeps everything from its fourth character.
        for (const QString& l : txLog().lines()) out.push_back(l.mid(l.indexOf("->") + 4).toStdString());
        return out;
    }
    control::TFrameSPIRegister& reg(int n) const {
        return widget<control::TFrameSPIRegister>(qPrintable(QString("FrameSPIRegister%1").arg(n)));
    }
    // A control of the driver configuration dialog.
    template <class T>
    T& inDialog(const char* name) const {
        return widgetIn<T>(dlg, name);
    }
    // A register view's parts: its value caption and the boxes of bit n.
    QLabel& hexValue(int n) const { return widgetIn<QLabel>(reg(n), "Label_hexvalue"); }
    // The box of bit n is the child named Panel_d<n>, so bit 3 is "Panel_d3".
    QLabel& bitBox(int n, int bit) const {
        return widgetIn<QLabel>(reg(n), qPrintable(QString("Panel_d%1").arg(bit)));
    }
    // Index 15 is the character after "Image_H_Bridge_", so "Image_H_Bridge_3" gives '3' - '0' =
    // 3. Returns 0 when none of the four images is shown.
    int visibleImage() const {
        for (const char* image : {"Image_H_Bridge_1", "Image_H_Bridge_2", "Image_H_Bridge_3", "Image_H_Bridge_4"})
            if (shown(image)) return image[15] - '0';
        return 0;
    }
};

// ---- Board profiles ----

TEST_F(ControlWindowTest, KestroProfileSendsItsSequenceAndShowsThePreDriverArea) {
    // The Kestro profile sends 14 frames in a fixed order: seven PWM and pin frames, three
    // register writes, then four more frames starting with 3.
    m.DaughterBoard_Kestro();
    EXPECT_EQ(h.sent(), (Frames{proto::watchdog(true).frame, proto::pwmOff().frame, proto::pwmPolarity(0).frame,
                                proto::enablePin(1).frame, proto::rotation(true).frame, proto::pwmDutyPlain(0).frame,
                                proto::pwmFreqPlain(50).frame, {3, 1, 0x04, 0, 0}, {3, 2, 0x70, 0, 0},
                                {3, 3, 0x00, 0, 0}, {3, 0xC0, 0, 0, 0}, {3, 0xC1, 0, 0, 0}, {3, 0xC2, 0, 0, 0},
                                {3, 0xC3, 0, 0, 0}}));
    // Indexes 0, 5, 6 and 7 match the watchdog, duty, frequency and first register frames of the
    // sequence above.
    EXPECT_EQ(texts()[0], "Watchdog ON");
    EXPECT_EQ(texts()[5], "PWM duty");
    EXPECT_EQ(texts()[6], "PWM freq");
    EXPECT_EQ(texts()[7], "SPI_REG");
    EXPECT_EQ(m.board().DaughterBoardCode, 1);
    EXPECT_EQ(m.width(), app::TForm_Main::kWideWidth);
    EXPECT_TRUE(shown("Button_config"));
    EXPECT_TRUE(shown("Panel_Kestro_SPI"));
    EXPECT_TRUE(shown("Panel_Kestro_Diagnostic"));
    EXPECT_FALSE(shown("Panel_Dralm_Diagnostic"));
    // The second register view shows 0x70, the value of the second register frame in the sequence.
    EXPECT_EQ(hexValue(2).text(), "[ 0x70 ]");
    // The dialog mirrors the registers: 2000 µs, recovery disabled, n = m = 7.
    EXPECT_EQ(inDialog<QComboBox>("ComboBox2").currentText(), "2000");
    EXPECT_TRUE(inDialog<QCheckBox>("CheckBox2").isChecked());
    EXPECT_TRUE(inDialog<QRadioButton>("RadioButton3").isChecked());
    EXPECT_EQ(inDialog<QLabel>("Label_Vth").text(), "3.64");
    EXPECT_TRUE(widget<QRadioButton>("RadioButton_low").isChecked());
    EXPECT_TRUE(widget<QRadioButton>("RadioButton_high").isEnabled());
    EXPECT_EQ(visibleImage(), 2);
    EXPECT_EQ(widget<QLabel>("Label_Driver").text(), "Kestro");
    EXPECT_EQ(m.pwmState.FrequencyHz, 20000);
    EXPECT_EQ(m.pwmState.PeriodUs, 50);
    m.Timer_pwmTimer();  // nothing left to send
    // Still the 14 frames the profile sent, so the profile leaves no duty or frequency change
    // pending for the tick.
    EXPECT_EQ(h.sent().size(), 14u);
}

// Reverse rotation and the unchecked watchdog box are set before the profile, so applying it flips
// both back and their handlers each add a frame: 14 + 2 = 16.
TEST_F(ControlWindowTest, KestroProfileClickHandlersAddTheirFrames) {
    widget<QRadioButton>("RadioButton_reverse").setChecked(true);
    inDialog<QCheckBox>("CheckBox_Watchdog").setChecked(false);
    clear();
    m.DaughterBoard_Kestro();
    const Frames f = h.sent();
    EXPECT_EQ(f[0], proto::watchdog(true).frame);  // from the check box's handler
    EXPECT_EQ(f[1], proto::watchdog(true).frame);
    EXPECT_EQ(std::count(f.begin(), f.end(), proto::rotation(true).frame), 2);
    EXPECT_EQ(f.size(), 16u);
}

TEST_F(ControlWindowTest, PivonDralmAndNoPreDriverProfiles) {
    // Dralm and Pivon send the same six frames: no watchdog frame, polarity 1 where Kestro sends
    // 0, and the enable pin last.
    const Frames pivon{proto::pwmOff().frame,        proto::pwmPolarity(1).frame, proto::rotation(true).frame,
                       proto::pwmDutyPlain(0).frame, proto::pwmFreqPlain(50).frame, proto::enablePin(1).frame};
    // Kestro first, so the Dralm profile is checked as a switch from the wide Kestro layout.
    m.DaughterBoard_Kestro();
    clear();
    m.DaughterBoard_Dralm();
    EXPECT_EQ(h.sent(), pivon);
    EXPECT_FALSE(shown("GroupBoxBrake"));  // only the Pivon profile shows it
    EXPECT_EQ(widget<QLabel>("Label_Driver").text(), "Dralm");
    clear();
    m.DaughterBoard_Pivon();
    EXPECT_EQ(h.sent(), pivon);
    EXPECT_TRUE(shown("GroupBoxBrake"));
    EXPECT_EQ(m.width(), app::TForm_Main::kNarrowWidth);
    EXPECT_FALSE(shown("Button_config"));
    EXPECT_FALSE(widget<QRadioButton>("RadioButton_high").isEnabled());
    EXPECT_FALSE(widget<QRadioButton>("RadioButton_low").isEnabled());
    EXPECT_TRUE(shown("Panel_Dralm_Diagnostic"));
    EXPECT_FALSE(shown("Panel_Kestro_SPI"));

    // A duty is set and sent before the board is removed, to show that removing it keeps the
    // slider position and sends nothing.
    widget<QSlider>("TrackBar_duty").setValue(30);
    m.Timer_pwmTimer();
    clear();
    m.DaughterBoard_NOT_PRESENT();
    EXPECT_TRUE(h.sent().empty());
    EXPECT_EQ(widget<QSlider>("TrackBar_duty").value(), 30);
    EXPECT_EQ(widget<QLabel>("Label_Driver").text(), "- - - - -");
    EXPECT_FALSE(shown("Panel_Dralm_Diagnostic"));
}

TEST_F(ControlWindowTest, DriverMenuItemsApplyTheirProfiles) {
    // The Kestro action is made visible before it is triggered.
    action("Kestro").setVisible(true);  // hidden in the menu, but wired
    action("Kestro").trigger();
    EXPECT_EQ(m.board().DaughterBoardCode, 1);
    action("Dralm").trigger();
    // Kestro sets board code 1 and Dralm sets code 3.
    EXPECT_EQ(m.board().DaughterBoardCode, 3);
    clear();
    action("Torq72AE1").trigger();
    // Torq72AE1 sends no frame.
    EXPECT_TRUE(h.sent().empty());
}

// ---- PWM tick and entries ----

TEST_F(ControlWindowTest, FrequencyEntriesMoveTheTrackBarAndTheTickSends) {
    m.Timer_pwmTimer();  // first tick: refreshes the edit, sends nothing
    EXPECT_TRUE(h.sent().empty());
    // One entry per row: the text typed, whether a message box refuses it, the track bar position
    // it leaves and the frames the next tick sends.
    struct Row {
        const char* text;
        bool refused;
        int position;
        Frames frames;
    };
    // The position is the frequency divided by 16 with the rest dropped: 1500 / 16 = 93.75 gives
    // 93 and 20001 gives 1250. The "20001" row sends nothing, so 1250 must be the position the
    // last tick already sent.
    const Row rows[] = {
        {"20001", false, 1250, {}},
        {"1500", false, 93, {{1, 1, 1, 0x02, 0xA1}}},
        {"15", true, 93, {}},
        {"30001", true, 93, {}},
        {"", true, 93, {}},
        {"fast", true, 93, {}},
        {"16", false, 1, {{1, 1, 1, 0xF4, 0x24}}},
        {"30000", false, 1875, {{1, 1, 1, 0x00, 34}}},
    };
    for (const Row& r : rows) {
        clear();
        // Emptied each row so that each refusal counts as exactly one box.
        h.notifier.boxes.clear();
        widget<QLineEdit>("Edit_freq").setText(r.text);
        m.Edit_freqKeyPress();
        EXPECT_EQ(h.notifier.boxes.size(), r.refused ? 1u : 0u) << r.text;
        EXPECT_EQ(widget<QSlider>("TrackBar_freq").value(), r.position) << r.text;
        m.Timer_pwmTimer();
        EXPECT_EQ(h.sent(), r.frames) << r.text;
        if (r.refused || !r.frames.empty()) {  // restored by the entry, or refreshed by the tick
            // The edit then shows position × 16, e.g. 93 × 16 = 1488 after "1500"; refused rows
            // keep 93 and so also show 1488.
            EXPECT_EQ(widget<QLineEdit>("Edit_freq").text().toInt(), r.position * 16) << r.text;
        }
    }
    // The last row moved the bar to 1875, and 1875 × 16 = 30000.
    EXPECT_EQ(texts().back(), "PWM freq 30000 Hz");
    widget<QLineEdit>("Edit_freq").setText("abc");
    // Leaving the edit checks the text as a key press does, and restores the frequency of the
    // current position.
    m.Edit_freqExit();
    EXPECT_EQ(h.notifier.boxes.back().text, "Incorrect value, use value 16 - 30000 Hz");
    EXPECT_EQ(h.notifier.boxes.back().caption, "PWM settings");
    EXPECT_EQ(widget<QLineEdit>("Edit_freq").text(), "30000");
}

TEST_F(ControlWindowTest, DutyIsSentAtMostOncePerTick) {
    m.Timer_pwmTimer();
    clear();
    // Four slider moves before one tick: only the last value, 40, is sent.
    for (int pos : {10, 20, 30, 40}) widget<QSlider>("TrackBar_duty").setValue(pos);
    m.Timer_pwmTimer();
    // The second tick sends nothing more, so the duty is sent once, not on every tick.
    m.Timer_pwmTimer();
    EXPECT_EQ(h.sent(), Frames{proto::pwmDuty(40).frame});
    EXPECT_EQ(texts(), std::vector<std::string>{"PWM duty 40 %"});
    EXPECT_EQ(widget<QLineEdit>("Edit_duty").text(), "40");
    // 101 is outside 0 to 100: refused with a box and the edit goes back to 40.
    widget<QLineEdit>("Edit_duty").setText("101");
    m.Edit_dutyExit();
    EXPECT_EQ(h.notifier.boxes.back().text, "Incorrect value, use value 0 - 100 %");
    EXPECT_EQ(widget<QLineEdit>("Edit_duty").text(), "40");
}

TEST_F(ControlWindowTest, ADutyTheProgramSetIsNotRecorded) {
    m.Timer_pwmTimer();
    // Offline capture needs both the offline timer running and the offline box checked.
    timer("Timer_OfflineMode").start();
    widget<QCheckBox>("CheckBoxOffline").setChecked(true);
    clear();
    widget<QSlider>("TrackBar_duty").setValue(25);
    // Clearing the flag makes the tick treat this duty as set by the program: it is sent but not
    // put in the offline table.
    m.pwmState.DutyChanged = false;  // a change that did not come from the track bar's notification
    m.Timer_pwmTimer();
    EXPECT_EQ(h.sent(), Frames{proto::pwmDuty(25).frame});
    // A change through the slider is recorded in the table and not sent: the one frame in the
    // record is still the duty 25 frame, as clear() is not called in between.
    widget<QSlider>("TrackBar_duty").setValue(30);  // the user's change is recorded instead
    m.Timer_pwmTimer();
    EXPECT_EQ(h.sent().size(), 1u);
    EXPECT_EQ(widget<profiles::TForm_OfflineCmdEditor>("Form_OfflineCmdEditor").table.CommandCount, 1);
}

TEST_F(ControlWindowTest, StartStopAndTheIndicator) {
    m.Timer_pwmTimer();
    // The start click sends the motor start frame at once and turns the caption to "Stop".
    QTest::mouseClick(&widget<QPushButton>("Button_start"), Qt::LeftButton);
    EXPECT_EQ(widget<QPushButton>("Button_start").text(), "Stop");
    EXPECT_EQ(h.sent(), Frames{proto::motorStart().frame});
    // With the motor started and duty 0, the tick starts TimerNoStart.
    m.Timer_pwmTimer();  // duty 0: the indicator blinks
    EXPECT_TRUE(timer("TimerNoStart").isActive());
    widget<QSlider>("TrackBar_duty").setValue(10);
    m.Timer_pwmTimer();
    EXPECT_EQ(widget<ui::ShapeWidget>("Shape_start").color(), colors::Lime);
    QTest::mouseClick(&widget<QPushButton>("Button_start"), Qt::LeftButton);
    EXPECT_EQ(widget<QPushButton>("Button_start").text(), "Start");
    EXPECT_EQ(h.sent().back(), proto::motorStop().frame);
    m.Timer_pwmTimer();
    // After stop, the next tick paints the indicator back in the button face colour.
    EXPECT_EQ(widget<ui::ShapeWidget>("Shape_start").color(), colors::ButtonFace);
}

// ---- Direction, brakes, enable ----

TEST_F(ControlWindowTest, BrakesAreExclusiveAndReleasingResendsTheDirection) {
    // Engaging the second brake releases the first: one brake(true) frame then one brake(false)
    // frame, and the first LED ends unchecked.
    QTest::mouseClick(&widget<ui::LedCheckBox>("VrCheckLed1"), Qt::LeftButton);
    QTest::mouseClick(&widget<ui::LedCheckBox>("VrCheckLed2"), Qt::LeftButton);
    EXPECT_EQ(h.sent(), (Frames{proto::brake(true).frame, proto::brake(false).frame}));
    EXPECT_FALSE(widget<ui::LedCheckBox>("VrCheckLed1").isChecked());
    EXPECT_TRUE(shown("Shape2"));
    EXPECT_TRUE(shown("Label26"));
    EXPECT_FALSE(shown("Shape3"));
    // Releasing the last brake resends the current direction, forward here.
    QTest::mouseClick(&widget<ui::LedCheckBox>("VrCheckLed2"), Qt::LeftButton);  // off
    EXPECT_FALSE(shown("Shape2"));
    EXPECT_EQ(h.sent().back(), proto::rotation(true).frame);
}

TEST_F(ControlWindowTest, DirectionChangesSendRedrawAndReleaseTheBrake) {
    // Forward is the default direction and draws image 2.
    m.Draw_picture();
    EXPECT_EQ(visibleImage(), 2);
    QTest::mouseClick(&widget<ui::LedCheckBox>("VrCheckLed1"), Qt::LeftButton);
    clear();
    // Already selected: nothing.
    QTest::mouseClick(&widget<QRadioButton>("RadioButton_forward"), Qt::LeftButton, {}, kOnIndicator);
    EXPECT_TRUE(h.sent().empty());
    EXPECT_TRUE(widget<ui::LedCheckBox>("VrCheckLed1").isChecked());
    // Changing direction sends one rotation frame, releases the engaged brake and redraws: image 1
    // for reverse.
    QTest::mouseClick(&widget<QRadioButton>("RadioButton_reverse"), Qt::LeftButton, {}, kOnIndicator);
    EXPECT_EQ(h.sent(), Frames{proto::rotation(false).frame});
    EXPECT_FALSE(widget<ui::LedCheckBox>("VrCheckLed1").isChecked());
    EXPECT_FALSE(shown("Shape3"));
    EXPECT_EQ(visibleImage(), 1);
    EXPECT_EQ(widget<QLabel>("Label_IN1").text(), "log 0");
    EXPECT_EQ(widget<QLabel>("Label_IN2").text(), "PWM");
}

TEST_F(ControlWindowTest, EnablePinClearsAndLocksTheRegisterViews) {
    m.DaughterBoard_Kestro();
    clear();
    // Driving the EN pin to 0 zeroes and disables the register views but sends only the pin frame,
    // no register write.
    m.Panel_EnableClick();
    EXPECT_EQ(widget<QLabel>("Panel_Enable").text(), "Disabled");
    EXPECT_EQ(color("Panel_Enable"), colors::Red);
    EXPECT_EQ(widget<QGroupBox>("GroupBox_Enable").title(), "  EN pin = 0  ");
    EXPECT_EQ(reg(2).ReadValue(), 0x00);
    EXPECT_FALSE(reg(2).isEnabled());
    EXPECT_EQ(h.sent(), Frames{proto::enablePin(0).frame});  // no register frame
    // The zeroed register is mirrored into the dialog, whose combo box falls back to its first
    // entry.
    EXPECT_EQ(inDialog<QComboBox>("ComboBox2").currentIndex(), 0);             // mirrored into the dialog
    // A second click toggles back: the views are enabled again and the pin frame carries 1.
    m.Panel_EnableClick();
    EXPECT_EQ(widget<QLabel>("Panel_Enable").text(), "Enabled");
    EXPECT_TRUE(reg(2).isEnabled());
    EXPECT_EQ(h.sent().back(), proto::enablePin(1).frame);
}

// ---- Register editor, dialog, free-wheeling ----

TEST_F(ControlWindowTest, TheFwBoxTogglesFreeWheelingHigh) {
    m.DaughterBoard_Kestro();
    clear();
    // Bit 3 sets 0x08 on top of 0x70, giving 0x78; the change sends that one register frame and
    // selects free-wheeling high, drawn as image 4.
    QTest::mouseClick(&bitBox(2, 3), Qt::LeftButton);
    EXPECT_EQ(bitBox(2, 3).text(), "1");
    EXPECT_EQ(hexValue(2).text(), "[ 0x78 ]");
    EXPECT_EQ(h.sent(), (Frames{{3, 2, 0x78, 0, 0}}));
    EXPECT_EQ(texts(), std::vector<std::string>{"Kestro_REG2 [0x78]"});
    EXPECT_TRUE(widget<QRadioButton>("RadioButton_high").isChecked());
    EXPECT_EQ(visibleImage(), 4);
    // Bits without a clickable box and disabled views ignore clicks.
    QTest::mouseClick(&bitBox(2, 7), Qt::LeftButton);
    reg(1).setEnabled(false);
    QTest::mouseClick(&bitBox(1, 0), Qt::LeftButton);
    EXPECT_EQ(h.sent().size(), 1u);
}

TEST_F(ControlWindowTest, DialogChangesRebuildAndSendAllThreeRegisters) {
    m.DaughterBoard_Kestro();
    // Sets a bit in register 1 by hand, to show that a dialog change rebuilds that register from
    // the dialog and drops it.
    QTest::mouseClick(&bitBox(1, 5), Qt::LeftButton);  // OFF_CAL
    clear();
    inDialog<QComboBox>("ComboBox2").setCurrentIndex(3);
    // setCurrentIndex alone does not emit activated in Qt, so the signal is emitted by hand as a
    // user's pick would. All three registers are sent: register 2 becomes 0x30 and register 1 is
    // back to 0x04.
    emit inDialog<QComboBox>("ComboBox2").activated(3);  // the user picks "1000"
    EXPECT_EQ(h.sent(), (Frames{{3, 1, 0x04, 0, 0}, {3, 2, 0x30, 0, 0}, {3, 3, 0x00, 0, 0}}));
    EXPECT_EQ(hexValue(1).text(), "[ 0x04 ]");  // OFF_CAL is gone
    clear();
    inDialog<QComboBox>("ComboBox4").setCurrentIndex(4);
    inDialog<QComboBox>("ComboBox5").setCurrentIndex(2);
    // Only ComboBox5 is activated, yet the third register reflects both combo boxes; the threshold
    // text equals thresholdText(4, 2) in the conversions test.
    emit inDialog<QComboBox>("ComboBox5").activated(2);
    EXPECT_EQ(h.sent()[2], (proto::Frame{3, 3, 0x22, 0, 0}));
    EXPECT_EQ(inDialog<QLabel>("Label_Vth").text(), "1.38");
}

TEST_F(ControlWindowTest, OnlyMouseReleasesOnTheDialogSend) {
    m.DaughterBoard_Kestro();
    // Shown so the radio button can take focus and key events.
    dlg.show();
    clear();
    inDialog<QRadioButton>("RadioButton6").setFocus();
    // A space key checks the button but sends nothing; only a mouse release on the dialog sends.
    QTest::keyClick(&inDialog<QRadioButton>("RadioButton6"), Qt::Key_Space);
    EXPECT_TRUE(inDialog<QRadioButton>("RadioButton6").isChecked());
    EXPECT_TRUE(h.sent().empty());
    // The release sends all three registers with register 1 at 0x0C, where the profile left it at
    // 0x04.
    QTest::mouseClick(&inDialog<QRadioButton>("RadioButton6"), Qt::LeftButton, {}, kOnIndicator);  // already checked: sends all three again
    EXPECT_EQ(h.sent(), (Frames{{3, 1, 0x0C, 0, 0}, {3, 2, 0x70, 0, 0}, {3, 3, 0x00, 0, 0}}));
    clear();
    // The watchdog box sends its own single frame, not the registers.
    QTest::mouseClick(&inDialog<QCheckBox>("CheckBox_Watchdog"), Qt::LeftButton, {}, kOnIndicator);
    EXPECT_EQ(h.sent(), Frames{proto::watchdog(false).frame});
    dlg.hide();
}

TEST_F(ControlWindowTest, FreeWheelingReleaseSendsTheRegistersAndRedraws) {
    m.DaughterBoard_Kestro();
    clear();
    // Choosing free-wheeling high sends all three registers, with register 2 at 0x78 as when bit 3
    // is clicked, and redraws image 4.
    QTest::mouseClick(&widget<QRadioButton>("RadioButton_high"), Qt::LeftButton, {}, kOnIndicator);
    EXPECT_EQ(h.sent(), (Frames{{3, 1, 0x04, 0, 0}, {3, 2, 0x78, 0, 0}, {3, 3, 0x00, 0, 0}}));
    EXPECT_EQ(visibleImage(), 4);
    EXPECT_EQ(widget<QLabel>("Label_IN1").text(), "log 1");
    clear();
    // Three frames again: the release handler sends even when the button was already selected.
    m.RadioButton_highMouseUp();  // a release over the selected button sends again
    EXPECT_EQ(h.sent().size(), 3u);
}

TEST_F(ControlWindowTest, ReadStatusEndsThePeriodicRead) {
    // A single status read sends one status frame and unchecks the periodic read.
    m.Button_Kestro_ReadStatusClick();
    EXPECT_FALSE(widget<QCheckBox>("CheckBox_ReadStatusPeriodically_Kestro").isChecked());
    EXPECT_EQ(h.sent(), Frames{proto::spiStatusReg().frame});
}

// ---- Flags and clear buttons ----

TEST_F(ControlWindowTest, FlagPanelsFollowTheStatusViews) {
    // A panel counts as lit only when both its background is red and its text is white.
    auto lit = [&](const char* p) {
        return color(p) == colors::Red && ui::panelTextColor(&widget<QLabel>(p)) == colors::White;
    };
    reply({3, 0x41, 0, 0x10, 0});
    EXPECT_TRUE(lit("Panel_ThermalShutDown"));
    EXPECT_FALSE(lit("Panel_ThermalWarning"));
    reply({3, 0x40, 0, 0x00, 0xF0});
    EXPECT_FALSE(lit("Panel_ThermalShutDown"));
    EXPECT_TRUE(lit("Panel_OverCurrent"));
    // This reply leaves the status view as it was, so the over-current panel stays lit.
    reply({3, 0x41, 0, 0x00, 0x00});  // not a status reply: the status register is kept
    EXPECT_TRUE(lit("Panel_OverCurrent"));
    reply({3, 0x40, 0, 0x00, 0x03});
    EXPECT_FALSE(lit("Panel_OverCurrent"));
    EXPECT_TRUE(lit("Panel_ChargePump"));
    EXPECT_TRUE(lit("Panel_OverTempExt"));
    clear();
    // The clear frame is sent but the panels keep their colours until a reply repaints them.
    m.Button_ClearErrorFlagClick();
    EXPECT_EQ(h.sent(), Frames{proto::clearErrorFlag().frame});
    EXPECT_TRUE(lit("Panel_ChargePump"));  // repainted only by the next reply
}

TEST_F(ControlWindowTest, ClearFaultsPaintsTheHalfBridgePanelsAtOnceEvenWithTheLinkDown) {
    // A queued reply taken in by the receive timer, so the half-bridge panels have something to
    // clear.
    h.adapter.queue({1, 0x0A, 3, 1, 1});
    m.Timer_RxTimer();
    // From here every write fails; the panels are still painted at once and the failed write adds
    // one to the write error count.
    h.adapter.failing.insert(Op::Write);
    m.BtnClearfaultsClick();
    for (const char* p : {"Panel_FAULT_OUTA", "PanelOT_OUTA", "PanelOC_OUTB"})
        EXPECT_EQ(color(p), colors::Light3D) << p;
    EXPECT_EQ(m.boardLink().counters().WriteErrorCount, 1);
}

}  // namespace
