// TForm_Main: the motor controls, the SPI register editor, the driver
// configuration mapping, the pre-driver flags, the bridge diagram and the board
// profiles that put all of them into a known state.
#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include "app/main_window.h"
#include "control/register_map.h"
#include "control/ui/control_groups.h"
#include "control/ui/driver_config_dialog.h"
#include "control/ui/control_windows.h"
#include "link/ui/port_config_dialog.h"
#include "monitor/ui/monitor_groups.h"
#include "monitor/ui/monitor_windows.h"
#include "profiles/ui/offline_cmd_editor.h"
#include "ui/widgets.h"

namespace hb::app {

using namespace hb::ui;
using control::TFrameSPIRegister;

// Connects the PWM, motion, SPI register, diagnostic-flag and menu widgets to their handlers.
// Handlers reached through the focus-out and mouse-up hooks and through the lambdas run inside
// guarded.
void TForm_Main::wireControl() {
    control::MotionGroup& mo = *motion;
    wire(pwm->TrackBar_freq, &QSlider::valueChanged, &TForm_Main::TrackBar_freqChange);
    wire(pwm->TrackBar_duty, &QSlider::valueChanged, &TForm_Main::TrackBar_dutyChange);
    wire(pwm->Edit_freq, &QLineEdit::returnPressed, &TForm_Main::Edit_freqKeyPress);
    wire(pwm->Edit_duty, &QLineEdit::returnPressed, &TForm_Main::Edit_dutyKeyPress);
    // Leaving an edit commits its value too, through the same Exit handler that checks the range
    // and moves the slider.
    onFocusOut(pwm->Edit_freq, [this] { guarded([this] { Edit_freqExit(); }); });
    onFocusOut(pwm->Edit_duty, [this] { guarded([this] { Edit_dutyExit(); }); });
    wire(mo.Button_start, &QPushButton::clicked, &TForm_Main::Button_startClick);
    // The direction handlers run whenever the button becomes the selected one.
    connect(mo.RadioButton_forward, &QRadioButton::toggled, this, [this](bool on) {
        // toggled fires for the button turning off as well as the one turning on, so checking on
        // makes one direction change run exactly one handler.
        if (on) guarded([this] { RadioButton_forwardClick(); });
    });
    connect(mo.RadioButton_reverse, &QRadioButton::toggled, this, [this](bool on) {
        if (on) guarded([this] { RadioButton_reverseClick(); });
    });
    wire(mo.VrCheckLed1, &QAbstractButton::clicked, &TForm_Main::VrCheckLed1Click);
    wire(mo.VrCheckLed2, &QAbstractButton::clicked, &TForm_Main::VrCheckLed2Click);
    onMouseUp(mo.Panel_Enable, [this] { guarded([this] { Panel_EnableClick(); }); });
    // Each handler serves two radio buttons. Mouse-up is used rather than toggled, so setChecked
    // calls made by the program (as in UpdateComponents) do not start UpdateRegisters again.
    for (QRadioButton* b : {mo.RadioButton_high, mo.RadioButton1})
        onMouseUp(b, [this] { guarded([this] { RadioButton_highMouseUp(); }); });
    for (QRadioButton* b : {mo.RadioButton_low, mo.RadioButton2})
        onMouseUp(b, [this] { guarded([this] { RadioButton_lowMouseUp(); }); });
    wire(mo.Button_config, &QPushButton::clicked, &TForm_Main::Button_configClick);

    // The register number n passed to registerBitClick is the frame's index plus one, so frames[n
    // - 1] is always its frame.
    TFrameSPIRegister* frames[] = {kestroSpi->FrameSPIRegister1, kestroSpi->FrameSPIRegister2,
                                   kestroSpi->FrameSPIRegister3};
    for (int n = 1; n <= 3; ++n)
        connect(frames[n - 1], &TFrameSPIRegister::bitBoxClicked, this,
                [this, n](QLabel* box) { guarded([this, n, box] { registerBitClick(n, box); }); });
    wire(kestroSpi->Button_Kestro_ReadStatus, &QPushButton::clicked, &TForm_Main::Button_Kestro_ReadStatusClick);
    wire(kestroDiag->Button_ClearErrorFlag, &QPushButton::clicked, &TForm_Main::Button_ClearErrorFlagClick);
    wire(dralm->BtnClearfaults, &QPushButton::clicked, &TForm_Main::BtnClearfaultsClick);
    wire(Button_SPIHistory_Fenwo, &QPushButton::clicked, &TForm_Main::Button_SPIHistory_FenwoClick);
    wire(Kestro, &QAction::triggered, &TForm_Main::KestroClick);
    wire(Pivon, &QAction::triggered, &TForm_Main::PivonClick);
    wire(Dralm, &QAction::triggered, &TForm_Main::DralmClick);
}

void TForm_Main::setWindows(const SecondaryWindows& w) {
    windows_ = w;
    // The host bundles a send callback, a setter for the capture bypass and the notifier, files
    // and waiter services. It is handed to each secondary window that is present; a null window
    // pointer is skipped.
    const ui::WindowHost host{[this](const proto::Command& c) { send(c); },
                              [this](bool on) { link_.CaptureBypass = on; }, &deps_.notifier, &deps_.files,
                              &deps_.waiter};
    if (windows_.offlineEditor) windows_.offlineEditor->setHost(host);
    if (link::TForm_PortConfig* p = windows_.portConfig) {
        p->setLink(&link_);
        p->onBaudRateShown = [this](int32_t baud) {
            // Same text as showBaudRate produces, so the dialog's report and the link's report
            // look alike.
            Label_BaudRate->setText(QString::asprintf(" Baud Rate : %d", baud));
        };
    }
    if (windows_.currentMeasure) windows_.currentMeasure->setHost(host);
    if (windows_.tempGraph) windows_.tempGraph->FrameTempHistory1->setHost(host);
    if (control::TForm_DriverConfig* d = windows_.driverConfig) {
        d->onUpdateRegisters = [this] { guarded([this] { UpdateRegisters(); }); };
        d->onWatchdog = [this](bool on) { guarded([this, on] { send(proto::watchdog(on)); }); };
    }
}

// ---------------------------------------------------------------------------
// PWM tick and entries

void TForm_Main::Timer_pwmTimer() {
    control::PwmState& s = pwmState;
    // The tick polls both sliders and acts only when a value differs from pwmState. The edits
    // always follow the sliders, even while the user is typing.
    const int f = control::frequencyForPosition(pwm->TrackBar_freq->value());
    if (f != s.FrequencyHz) {
        s.FrequencyHz = f;
        pwm->Edit_freq->setText(QString::number(f));
        s.PeriodUs = proto::pwmPeriodUs(f);
        // The frequency is sent only when FrequencyChanged is set. Otherwise only the edit text
        // and PeriodUs follow the slider, and nothing goes to the board.
        if (s.FrequencyChanged) {
            s.FrequencyChanged = false;
            // With the bypass cleared, this command is captured into a driving profile while
            // recording is on.
            link_.CaptureBypass = false;
            send(proto::pwmFreq(f));
        }
    }
    const int d = pwm->TrackBar_duty->value();
    if (d != s.DutyPercent) {
        s.DutyPercent = d;
        pwm->Edit_duty->setText(QString::number(d));
        if (s.DutyChanged) {
            s.DutyChanged = false;
            link_.CaptureBypass = false;
            send(proto::pwmDuty(d));
        } else {
            // A duty the program set is not recorded into a driving profile.
            link_.CaptureBypass = true;
            send(proto::pwmDuty(d));
            // Capture is switched back on at once, so later commands are recorded as usual.
            link_.CaptureBypass = false;
        }
    }
    // Called on every tick with the current duty, whether or not anything changed.
    applyStartIndicator(s.DutyPercent);
}

void TForm_Main::Edit_freqExit() {
    commitOnce([this] {
        const int v = control::entryValue(pwm->Edit_freq->text().toUtf8().constData());
        // Frequencies are checked between 16 and 30000 Hz. An out-of-range entry shows a message
        // and puts back the frequency of the slider's current position.
        if (v < 16 || v > 30000) {
            deps_.notifier.message(this, "Incorrect value, use value 16 - 30000 Hz", "PWM settings", MsgIcon::None);
            pwm->Edit_freq->setText(QString::number(control::frequencyForPosition(pwm->TrackBar_freq->value())));
            return;
        }
        // The slider position is the frequency divided by 16, rounded down. For example, 1000 Hz
        // gives position 62 and 30000 Hz gives 1875. The next tick shows frequencyForPosition of
        // that position, which can differ from the typed value.
        pwm->TrackBar_freq->setValue(v / 16);
    });
}

void TForm_Main::Edit_dutyExit() {
    commitOnce([this] {
        const int v = control::entryValue(pwm->Edit_duty->text().toUtf8().constData());
        // A duty outside 0..100 is refused, and the edit gets back the slider's value.
        if (v < 0 || v > 100) {
            deps_.notifier.message(this, "Incorrect value, use value 0 - 100 %", "PWM settings", MsgIcon::None);
            pwm->Edit_duty->setText(QString::number(pwm->TrackBar_duty->value()));
            return;
        }
        // Only the slider moves here. The PWM tick sees the new position and updates the edit and
        // pwmState.
        pwm->TrackBar_duty->setValue(v);
    });
}

// ---------------------------------------------------------------------------
// Start/Stop, direction, brakes, enable, free-wheeling

void TForm_Main::Button_startClick() {
    // The button text holds the motor state: "Start" means stopped, so a click starts the motor,
    // and any other text stops it.
    if (motion->Button_start->text() == "Start") {
        motion->Button_start->setText("Stop");
        motion->Shape_start->setColor(colors::Lime);
        send(proto::motorStart());
    } else {
        motion->Button_start->setText("Start");
        motion->Shape_start->setColor(colors::ButtonFace);
        send(proto::motorStop());
    }
}

namespace {

void hideBrakeMarks(control::BridgeDiagram& b) {
    // Hides the marks of both brakes. brakeClick uses Shape3 and Label27 for the brake to Vcc, and
    // Shape2 and Label26 for the other brake.
    for (QWidget* w : std::initializer_list<QWidget*>{b.Shape2, b.Label26, b.Shape3, b.Label27}) w->hide();
}

}  // namespace

void TForm_Main::RadioButton_forwardClick() { directionClick(true); }

void TForm_Main::RadioButton_reverseClick() { directionClick(false); }

void TForm_Main::directionClick(bool forward) {
    // Choosing a direction clears both brake LEDs and hides every brake mark. Both brakes
    // therefore show as released once the rotation command is sent.
    motion->VrCheckLed1->setChecked(false);
    motion->VrCheckLed2->setChecked(false);
    send(proto::rotation(forward));
    Draw_picture();
    hideBrakeMarks(*bridge);
}

void TForm_Main::VrCheckLed1Click() { brakeClick(true); }

void TForm_Main::VrCheckLed2Click() { brakeClick(false); }

void TForm_Main::brakeClick(bool toVcc) {
    // isChecked already holds the clicked LED's new state. The other LED is unchecked first, so at
    // most one brake is ever shown as on.
    ui::LedCheckBox* led = toVcc ? motion->VrCheckLed1 : motion->VrCheckLed2;
    (toVcc ? motion->VrCheckLed2 : motion->VrCheckLed1)->setChecked(false);
    QWidget* mark[] = {toVcc ? bridge->Shape3 : bridge->Shape2, toVcc ? bridge->Label27 : bridge->Label26};
    QWidget* other[] = {toVcc ? bridge->Shape2 : bridge->Shape3, toVcc ? bridge->Label26 : bridge->Label27};
    if (led->isChecked()) {
        send(proto::brake(toVcc));
        for (QWidget* w : mark) w->show();
        for (QWidget* w : other) w->hide();
    } else {
        // Going through the direction handler also unchecks both LEDs and hides the other brake's
        // marks.
        for (QWidget* w : mark) w->hide();
        // The brake is released by sending the direction again.
        motion->RadioButton_forward->isChecked() ? RadioButton_forwardClick() : RadioButton_reverseClick();
    }
}

// Changes only the display. The EN pin command is sent by the callers.
void TForm_Main::showEnabled(bool on) {
    motion->Panel_Enable->setText(on ? "Enabled" : "Disabled");
    setPanelColors(motion->Panel_Enable, on ? colors::ButtonFace : colors::Red, on ? colors::Black : colors::White);
    motion->GroupBox_Enable->setTitle(on ? "  EN pin = 1  " : "  EN pin = 0  ");
}

void TForm_Main::Panel_EnableClick() {
    // Any panel text other than "Enabled" counts as disabled, so the click enables.
    const bool enable = motion->Panel_Enable->text() != "Enabled";
    showEnabled(enable);
    for (TFrameSPIRegister* f : {kestroSpi->FrameSPIRegister1, kestroSpi->FrameSPIRegister2,
                                 kestroSpi->FrameSPIRegister3}) {
        f->setEnabled(enable);
        // On disable, the frames are grayed out and zeroed on screen only. No register write is
        // sent, but UpdateComponents decodes the zeros into the dialog and the free-wheeling
        // buttons.
        if (!enable) f->ShowValue(0x00, 0xFF);
    }
    if (!enable) UpdateComponents();
    send(proto::enablePin(enable ? 1 : 0));
}

void TForm_Main::RadioButton_highMouseUp() {
    // Both free-wheeling handlers do the same thing. UpdateRegisters reads the free-wheeling
    // choice from RadioButton_low.
    UpdateRegisters();
    Draw_picture();
}

void TForm_Main::RadioButton_lowMouseUp() {
    UpdateRegisters();
    Draw_picture();
}

void TForm_Main::Button_configClick() {
    // Without a driver configuration window, the button does nothing.
    if (!windows_.driverConfig) return;
    windows_.driverConfig->show();
    windows_.driverConfig->raise();
}

// ---------------------------------------------------------------------------
// Register editor and driver configuration

void TForm_Main::registerBitClick(int reg, QLabel* box) {
    // The box is flipped before ReadValue, so the byte read and sent already includes the new bit.
    // UpdateComponents then brings the dialog and the radio buttons in line with all three
    // registers.
    box->setText(box->text() == "0" ? "1" : "0");
    TFrameSPIRegister* frames[] = {kestroSpi->FrameSPIRegister1, kestroSpi->FrameSPIRegister2,
                                   kestroSpi->FrameSPIRegister3};
    const uint8_t v = frames[reg - 1]->ReadValue();
    frames[reg - 1]->Label_hexvalue->setText(QString::asprintf("[ 0x%02X ]", v));
    send(proto::spiRegNamed(reg, v));
    UpdateComponents();
}

void TForm_Main::Button_Kestro_ReadStatusClick() {
    // A manual read switches the periodic status read off.
    kestroSpi->CheckBox_ReadStatusPeriodically_Kestro->setChecked(false);
    send(proto::spiStatusReg());
}

void TForm_Main::UpdateRegisters() {
    // The dialog's settings, with the free-wheeling choice taken from the main window, are encoded
    // into three register bytes. Each byte is shown in its frame and sent, register 1 first.
    control::DriverSettings s = windows_.driverConfig->settings();
    // Free-wheeling is high whenever low is not checked, including when neither button is checked.
    s.freeWheelingHigh = !motion->RadioButton_low->isChecked();
    const auto regs = control::encodeRegisters(s);
    TFrameSPIRegister* frames[] = {kestroSpi->FrameSPIRegister1, kestroSpi->FrameSPIRegister2,
                                   kestroSpi->FrameSPIRegister3};
    for (int n = 1; n <= 3; ++n) {
        frames[n - 1]->ShowValue(regs[n - 1], 0xFF);
        send(proto::spiRegPlain(n, regs[n - 1]));
    }
    Calculate_Vth();
}

void TForm_Main::UpdateComponents() {
    // UpdateComponents is the reverse of UpdateRegisters: it decodes the three frames into
    // settings and shows them, without sending anything.
    const control::DriverSettings s =
        control::decodeRegisters(kestroSpi->FrameSPIRegister1->ReadValue(), kestroSpi->FrameSPIRegister2->ReadValue(),
                                 kestroSpi->FrameSPIRegister3->ReadValue());
    windows_.driverConfig->showSettings(s);
    (s.freeWheelingHigh ? motion->RadioButton_high : motion->RadioButton_low)->setChecked(true);
    Draw_picture();
    Calculate_Vth();
}

void TForm_Main::Draw_picture() {
    const bool forward = motion->RadioButton_forward->isChecked(), reverse = motion->RadioButton_reverse->isChecked();
    const bool high = motion->RadioButton_high->isChecked(), low = motion->RadioButton_low->isChecked();
    // Nothing is redrawn unless both a direction and a free-wheeling side are checked.
    if (!(forward || reverse) || !(high || low)) return;
    const control::BridgePicture pic = control::bridgePicture(forward, high);
    // pic.image counts from 1. Exactly that one of the four images is shown, and a value outside
    // 1..4 hides all of them.
    for (int i = 0; i < 4; ++i) bridge->Image_H_Bridge[i]->setVisible(i + 1 == pic.image);
    bridge->Label_IN1->setText(pic.in1);
    bridge->Label_IN2->setText(pic.in2);
}

// ---------------------------------------------------------------------------
// Pre-driver flags and the clear buttons

void TForm_Main::CheckErrorFlag() {
    // During a receive batch the repaint is deferred, and only errorFlagsPending_ is set.
    if (batching_) {
        errorFlagsPending_ = true;
        return;
    }
    // The flags are decoded from the global status and status register frames as they are
    // currently shown.
    const control::KestroFlags f = control::kestroFlags(kestroSpi->FrameSPIRegister_GlobalStatus->ReadValue(),
                                                        kestroSpi->FrameSPIRegister_Status->ReadValue());
    auto paint = [](QLabel* panel, bool lit) { paintPanel(panel, lit ? PanelState::Lit : PanelState::Neutral); };
    paint(kestroDiag->Panel_ThermalShutDown, f.thermalShutDown);
    paint(kestroDiag->Panel_ThermalWarning, f.thermalWarning);
    paint(kestroDiag->Panel_UnderVoltage, f.underVoltage);
    paint(kestroDiag->Panel_OverVoltage, f.overVoltage);
    paint(kestroDiag->Panel_OverCurrent, f.overCurrent);
    paint(kestroDiag->Panel_OverTempExt, f.overTempExt);
    paint(kestroDiag->Panel_ChargePump, f.chargePumpLow);
}

void TForm_Main::Button_ClearErrorFlagClick() { send(proto::clearErrorFlag()); }

void TForm_Main::BtnClearfaultsClick() {
    // The fault panels are reset as soon as the command is sent, without waiting for a reply.
    send(proto::clearFaults());
    for (QLabel* p : {dralm->Panel_FAULT_OUTA, dralm->Panel_FAULT_OUTB, dralm->PanelOT_OUTA, dralm->PanelOT_OUTB,
                      dralm->PanelOC_OUTA, dralm->PanelOC_OUTB})
        paintPanel(p, PanelState::Neutral);
}

void TForm_Main::Button_SPIHistory_FenwoClick() {
    if (!windows_.spiHistory) return;
    windows_.spiHistory->show();
    windows_.spiHistory->raise();
}

// ---------------------------------------------------------------------------
// Board profiles

void TForm_Main::resetDutyAndFrequency() {
    pwm->TrackBar_duty->setValue(0);
    // pwmState is set directly from the slider, so the next PWM tick finds no change and sends
    // nothing more.
    pwmState.DutyPercent = pwm->TrackBar_duty->value();
    pwm->Edit_duty->setText("0");
    send(proto::pwmDutyPlain(pwmState.DutyPercent));
    // 1250 is the position Edit_freqExit would set for 20000 Hz (20000 / 16). Unlike the tick,
    // this sends the period rather than the frequency.
    pwm->TrackBar_freq->setValue(1250);
    pwmState.FrequencyHz = control::frequencyForPosition(pwm->TrackBar_freq->value());
    pwm->Edit_freq->setText(QString::number(pwmState.FrequencyHz));
    pwmState.PeriodUs = proto::pwmPeriodUs(pwmState.FrequencyHz);
    send(proto::pwmFreqPlain(pwmState.PeriodUs));
}

void TForm_Main::DaughterBoard_Kestro() {
    control::MotionGroup& mo = *motion;
    // The Kestro profile uses code 1 and the wide window, and it is the only profile that shows
    // the configuration button.
    board_.DaughterBoardCode = 1;
    setFixedWidth(kWideWidth);
    mo.Button_config->show();
    windows_.driverConfig->CheckBox_Watchdog->setChecked(true);  // its handler sends "Watchdog ON" on a change
    // The send is explicit because the checkbox handler sends only when the box changes, and it
    // may already be checked.
    send(proto::watchdog(true));
    mo.Button_start->setText("Start");
    mo.Shape_start->setColor(colors::ButtonFace);
    send(proto::pwmOff());
    // Polarity 0 here, where the Pivon-like profiles use 1.
    send(proto::pwmPolarity(0));
    for (TFrameSPIRegister* f : {kestroSpi->FrameSPIRegister1, kestroSpi->FrameSPIRegister2,
                                 kestroSpi->FrameSPIRegister3})
        f->setEnabled(true);
    showEnabled(true);
    send(proto::enablePin(1));
    mo.RadioButton_forward->setEnabled(true);
    mo.RadioButton_forward->setChecked(true);  // runs the direction handler on a change
    mo.RadioButton_reverse->setEnabled(true);
    mo.GroupBox_rotation->show();
    // The rotation is sent explicitly, since the toggled handler does not run if forward was
    // already checked.
    send(proto::rotation(true));
    mo.RadioButton_high->setEnabled(true);
    // Low free-wheeling is selected, so UpdateRegisters would encode freeWheelingHigh as false.
    mo.RadioButton_low->setChecked(true);
    mo.RadioButton_low->setEnabled(true);
    Draw_picture();
    Label_Driver->setText("Kestro");
    resetDutyAndFrequency();
    // The default register bytes are shown and sent in register order. UpdateComponents then
    // decodes them into the dialog and the radio buttons.
    const uint8_t defaults[] = {0x04, 0x70, 0x00};
    TFrameSPIRegister* frames[] = {kestroSpi->FrameSPIRegister1, kestroSpi->FrameSPIRegister2,
                                   kestroSpi->FrameSPIRegister3};
    for (int n = 1; n <= 3; ++n) {
        frames[n - 1]->ShowValue(defaults[n - 1], 0xFF);
        send(proto::spiRegPlain(n, defaults[n - 1]));
    }
    UpdateComponents();
    kestroSpi->show();
    kestroDiag->show();
    dralm->hide();
    Button_ReadDeviceInfoClick();
    // The periodic status read is switched on last, after the registers and the device info
    // request.
    kestroSpi->CheckBox_ReadStatusPeriodically_Kestro->setChecked(true);
}

// Shared by Pivon (code 2, brake group shown) and Dralm (code 3). The brake group is only ever
// shown here.
void TForm_Main::pivonLikeProfile(uint8_t code, const char* name, bool showBrakeGroup) {
    control::MotionGroup& mo = *motion;
    if (showBrakeGroup) mo.GroupBoxBrake->show();
    board_.DaughterBoardCode = code;
    setFixedWidth(kNarrowWidth);
    mo.Button_config->hide();
    mo.Button_start->setText("Start");
    mo.Shape_start->setColor(colors::ButtonFace);
    send(proto::pwmOff());
    send(proto::pwmPolarity(1));
    mo.RadioButton_forward->setEnabled(true);
    mo.RadioButton_forward->setChecked(true);
    mo.RadioButton_reverse->setEnabled(true);
    mo.GroupBox_rotation->show();
    send(proto::rotation(true));
    // Free-wheeling is fixed at low: both buttons are disabled and no register is written.
    mo.RadioButton_high->setEnabled(false);
    mo.RadioButton_low->setChecked(true);
    mo.RadioButton_low->setEnabled(false);
    Draw_picture();
    Label_Driver->setText(name);
    resetDutyAndFrequency();
    showEnabled(true);
    send(proto::enablePin(1));
    // The Kestro SPI and diagnostic groups are hidden, and the fault panel group is shown.
    kestroSpi->hide();
    kestroDiag->hide();
    dralm->show();
}

void TForm_Main::DaughterBoard_Pivon() { pivonLikeProfile(2, "Pivon", true); }

void TForm_Main::DaughterBoard_Dralm() { pivonLikeProfile(3, "Dralm", false); }

void TForm_Main::DaughterBoard_NOT_PRESENT() {
    // Sends no commands. It only resets the code, the width, the label and the three
    // board-specific groups.
    board_.DaughterBoardCode = 0;
    setFixedWidth(kNarrowWidth);
    Draw_picture();
    Label_Driver->setText("- - - - -");
    kestroSpi->hide();
    kestroDiag->hide();
    dralm->hide();
}

namespace {

void powerStage(TForm_Main& m, uint8_t code, const char* label, bool cordax) {
    // Records the power stage code and label. The cordax group is visible only for the profile
    // that asks for it.
    m.board().PowerStageCode = code;
    m.Label_PW->setText(label);
    m.cordax->setVisible(cordax);
}

}  // namespace

void TForm_Main::DaughterBoard_PW_Torq74() { powerStage(*this, 0x38, "Torq74", false); }
void TForm_Main::DaughterBoard_PW_Pelmar() { powerStage(*this, 0x18, "Pelmar", false); }
void TForm_Main::DaughterBoard_PW_Cordax() { powerStage(*this, 0x08, "Cordax", true); }
void TForm_Main::DaughterBoard_PW_NOT_PRESENT() { powerStage(*this, 0x00, "- - - - -", false); }

}  // namespace hb::app
