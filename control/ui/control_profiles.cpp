// ControlPresenter: the SPI register editor, the driver configuration mapping,
// the bridge picture and the daughter-board profiles.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include "control/register_map.h"
#include "control/ui/control_groups.h"
#include "control/ui/control_presenter.h"
#include "control/ui/control_windows.h"
#include "control/ui/driver_config_dialog.h"
#include "ui/widgets.h"

namespace hb::control {

using namespace hb::ui;

// ---------------------------------------------------------------------------
// Register editor and driver configuration

void ControlPresenter::registerBitClick(int reg, QLabel* box) {
    // The box's text is flipped first, so ReadValue, which rebuilds the byte from the eight box
    // texts, already includes the new bit. reg counts from 1, so register 1 is configFrames()[0].
    box->setText(box->text() == "0" ? "1" : "0");
    TFrameSPIRegister* frame = w_.kestroSpi->configFrames()[reg - 1];
    const uint8_t v = frame->ReadValue();
    frame->Label_hexvalue->setText(QString::asprintf("[ 0x%02X ]", v));
    // After the register is sent, UpdateComponents decodes all three frames back into the dialog,
    // the free-wheeling radios and the picture, so they follow the clicked bit.
    window_.send(proto::spiRegNamed(reg, v));
    UpdateComponents();
}

void ControlPresenter::Button_Kestro_ReadStatusClick() {
    // Unchecking periodic reading stops Timer_DIA_REGTimer from sending its own status reads, so
    // the button makes a single read.
    w_.kestroSpi->CheckBox_ReadStatusPeriodically_Kestro->setChecked(false);
    window_.send(proto::spiStatusReg());
}

void ControlPresenter::Button_ReadDeviceInfoClick() {
    // Sends the four identity reads one after another. kestroProfile calls this so that a newly
    // detected board shows its identity.
    window_.send(proto::spiIdHeader());
    window_.send(proto::spiSiliconVersion());
    window_.send(proto::spiProductCode());
    window_.send(proto::spiFrameId());
}

void ControlPresenter::Timer_DIA_REGTimer() {
    KestroSpiPanel& k = *w_.kestroSpi;
    // Polls only while the box is checked and the panel is visible, so profiles that hide the
    // Kestro panel send no status reads.
    if (k.CheckBox_ReadStatusPeriodically_Kestro->isChecked() && !k.isHidden()) window_.send(proto::spiStatusReg());
}

// Works in the opposite direction to UpdateComponents: the dialog's settings are encoded into the
// three configuration bytes, and each byte is shown uncoloured and sent as registers 1 to 3.
void ControlPresenter::UpdateRegisters() {
    DriverSettings s = driverConfig_->settings();
    // Free-wheeling is taken as "not low", so high is chosen whenever the low radio is unchecked.
    s.freeWheelingHigh = !w_.motion->RadioButton_low->isChecked();
    const auto regs = encodeRegisters(s);
    const auto& frames = w_.kestroSpi->configFrames();
    for (int n = 1; n <= 3; ++n) {
        frames[n - 1]->ShowValue(regs[n - 1], kConfigUncoloured);
        window_.send(proto::spiRegPlain(n, regs[n - 1]));
    }
    Calculate_Vth();
}

// Decodes the three frames as they are shown, not as last sent, and shows the result in the dialog
// without sending anything.
void ControlPresenter::UpdateComponents() {
    const auto& frames = w_.kestroSpi->configFrames();
    const DriverSettings s = decodeRegisters(frames[0]->ReadValue(), frames[1]->ReadValue(), frames[2]->ReadValue());
    driverConfig_->showSettings(s);
    (s.freeWheelingHigh ? w_.motion->RadioButton_high : w_.motion->RadioButton_low)->setChecked(true);
    Draw_picture();
    Calculate_Vth();
}

void ControlPresenter::Draw_picture() {
    const MotionGroup& mo = *w_.motion;
    const bool forward = mo.RadioButton_forward->isChecked(), reverse = mo.RadioButton_reverse->isChecked();
    const bool high = mo.RadioButton_high->isChecked(), low = mo.RadioButton_low->isChecked();
    // If either radio pair has no checked button, the previous picture and input labels stay as
    // they are.
    if (!(forward || reverse) || !(high || low)) return;
    const BridgePicture pic = bridgePicture(forward, high);
    BridgeDiagram& b = *w_.bridge;
    // pic.image counts from 1, so image i+1 is shown and the other three are hidden; a value
    // outside 1 to 4 hides all four.
    for (int i = 0; i < 4; ++i) b.Image_H_Bridge[i]->setVisible(i + 1 == pic.image);
    b.Label_IN1->setText(pic.in1);
    b.Label_IN2->setText(pic.in2);
}

void ControlPresenter::Calculate_Vth() {
    TForm_DriverConfig* d = driverConfig_;
    // The dialog pointer starts null, and the Vth text is left unset until a dialog is attached.
    if (!d) return;
    d->Label_Vth->setText(
        QString::fromStdString(window_.thresholdText(d->ComboBox4->currentIndex(), d->ComboBox5->currentIndex())));
}

void ControlPresenter::Button_SPIHistory_FenwoClick() {
    if (!spiHistory_) return;
    spiHistory_->show();
    spiHistory_->raise();
}

// ---------------------------------------------------------------------------
// Daughter-board profiles

void ControlPresenter::applyProfile(DaughterProfile profile) {
    switch (profile) {
        case DaughterProfile::None: noDaughterBoard(); break;
        case DaughterProfile::Kestro: kestroProfile(); break;
        case DaughterProfile::Pivon: pivonLikeProfile("Pivon", true); break;
        case DaughterProfile::Dralm: pivonLikeProfile("Dralm", false); break;
    }
}

// Duty and frequency are read back from the sliders after they are set, so the state holds the
// value the slider actually takes. 1250 is a slider position that frequencyForPosition turns into
// Hz, and the period sent is derived from that frequency.
void ControlPresenter::resetDutyAndFrequency() {
    PwmGroup& pwm = *w_.pwm;
    pwm.TrackBar_duty->setValue(0);
    pwmState_.DutyPercent = pwm.TrackBar_duty->value();
    pwm.Edit_duty->setText("0");
    window_.send(proto::pwmDutyPlain(pwmState_.DutyPercent));
    pwm.TrackBar_freq->setValue(1250);
    pwmState_.FrequencyHz = frequencyForPosition(pwm.TrackBar_freq->value());
    pwm.Edit_freq->setText(QString::number(pwmState_.FrequencyHz));
    pwmState_.PeriodUs = proto::pwmPeriodUs(pwmState_.FrequencyHz);
    window_.send(proto::pwmFreqPlain(pwmState_.PeriodUs));
}

// Returns the start button to its idle look and turns the PWM off before the profile's polarity is
// sent.
void ControlPresenter::stopMotor(uint8_t polarity) {
    w_.motion->Button_start->setText("Start");
    w_.motion->Shape_start->setColor(colors::ButtonFace);
    window_.send(proto::pwmOff());
    window_.send(proto::pwmPolarity(polarity));
}

void ControlPresenter::resetDirection(bool freeWheelingChoice) {
    MotionGroup& mo = *w_.motion;
    mo.RadioButton_forward->setEnabled(true);
    mo.RadioButton_forward->setChecked(true);  // runs the direction handler on a change
    mo.RadioButton_reverse->setEnabled(true);
    mo.GroupBox_rotation->show();
    window_.send(proto::rotation(true));
    // High-side free-wheeling is offered only when the driver gives a choice; low is checked in
    // every case, so the picture drawn next shows forward with low-side free-wheeling.
    mo.RadioButton_high->setEnabled(freeWheelingChoice);
    mo.RadioButton_low->setChecked(true);
    mo.RadioButton_low->setEnabled(freeWheelingChoice);
    Draw_picture();
}

void ControlPresenter::kestroProfile() {
    window_.setWide(true);
    w_.motion->Button_config->show();
    driverConfig_->CheckBox_Watchdog->setChecked(true);  // its handler sends "Watchdog ON" on a change
    // setChecked emits toggled only on a change, so this explicit send makes sure the watchdog
    // command goes out even when the box was already checked.
    window_.send(proto::watchdog(true));
    // Kestro runs with polarity 0; pivonLikeProfile uses 1.
    stopMotor(0);
    // Enabled frames accept bit clicks, because the frame's event filter ignores releases while
    // the frame is disabled.
    for (TFrameSPIRegister* f : w_.kestroSpi->configFrames()) f->setEnabled(true);
    showEnabled(true);
    window_.send(proto::enablePin(1));
    resetDirection(true);
    w_.Label_Driver->setText("Kestro");
    // The defaults are written after resetDirection, so UpdateComponents, which decodes them, sets
    // the free-wheeling radio from the default bytes in place of the low side that resetDirection
    // chose.
    resetDutyAndFrequency();
    const auto& frames = w_.kestroSpi->configFrames();
    for (int n = 1; n <= 3; ++n) {
        frames[n - 1]->ShowValue(kKestroDefaults[n - 1], kConfigUncoloured);
        window_.send(proto::spiRegPlain(n, kKestroDefaults[n - 1]));
    }
    UpdateComponents();
    w_.kestroSpi->show();
    w_.kestroDiag->show();
    w_.dralm->hide();
    // Identity reads and periodic status polling start only after the panel is shown, since
    // Timer_DIA_REGTimer polls only while the panel is visible.
    Button_ReadDeviceInfoClick();
    w_.kestroSpi->CheckBox_ReadStatusPeriodically_Kestro->setChecked(true);
}

void ControlPresenter::pivonLikeProfile(const char* name, bool showBrakeGroup) {
    // The brake group is only ever shown here, so a false flag leaves it as it was.
    if (showBrakeGroup) w_.motion->GroupBoxBrake->show();
    window_.setWide(false);
    w_.motion->Button_config->hide();
    // Stops with polarity 1 and fixes free-wheeling to the low side, with no choice offered.
    stopMotor(1);
    resetDirection(false);
    w_.Label_Driver->setText(name);
    resetDutyAndFrequency();
    showEnabled(true);
    window_.send(proto::enablePin(1));
    w_.kestroSpi->hide();
    w_.kestroDiag->hide();
    w_.dralm->show();
}

// Sends nothing: the PWM, direction and enable state stay as the previous profile left them. Only
// the window width, the labels and the panels change.
void ControlPresenter::noDaughterBoard() {
    window_.setWide(false);
    Draw_picture();
    w_.Label_Driver->setText("- - - - -");
    w_.kestroSpi->hide();
    w_.kestroDiag->hide();
    w_.dralm->hide();
}

}  // namespace hb::control
