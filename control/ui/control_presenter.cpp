/*
 * Connects the bridge-control widgets to board commands and keeps the display in step with them.
 * Every handler wired here runs through window_.guarded, and commands leave through window_.send.
 * Slider signals only set FrequencyChanged or DutyChanged in the shared PwmState. Timer_pwmTimer
 * compares the slider positions with the stored values, refreshes the edits and sends on a change,
 * and the flags tell whether the change came from the slider. The edits write their value back to
 * the sliders, so typed values reach the board through the next tick.
 */
#include "control/ui/control_presenter.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>

#include "control/register_map.h"
#include "control/ui/control_groups.h"
#include "control/ui/control_windows.h"
#include "control/ui/driver_config_dialog.h"
#include "monitor/reply_decoder.h"
#include "ui/widgets.h"

namespace hb::control {

using namespace hb::ui;

// Holds references to state owned elsewhere, so those objects must outlive the presenter. All
// signals are connected at construction.
ControlPresenter::ControlPresenter(const ControlWidgets& w, PwmState& pwm, monitor::BoardState& board,
                                   ui::TickBatch& tick, bool& committing, ControlWindow& window)
    : w_(w), pwmState_(pwm), board_(board), tick_(tick), committing_(committing), window_(window) {
    wire();
}

void ControlPresenter::wire() {
    PwmGroup& pwm = *w_.pwm;
    MotionGroup& mo = *w_.motion;
    QObject* context = w_.bridge;  // the handlers live as long as the window's widgets
    // Wraps a handler so the window's guarded runs it; the handler is captured by value into the
    // returned lambda.
    auto guarded = [this](std::function<void()> handler) { return [this, handler] { window_.guarded(handler); }; };
    // A slider move only marks the change; the command goes out on the next PWM tick.
    QObject::connect(pwm.TrackBar_freq, &QSlider::valueChanged, context,
                     guarded([this] { pwmState_.FrequencyChanged = true; }));
    QObject::connect(pwm.TrackBar_duty, &QSlider::valueChanged, context,
                     guarded([this] { pwmState_.DutyChanged = true; }));
    QObject::connect(pwm.Edit_freq, &QLineEdit::returnPressed, context, guarded([this] { Edit_freqExit(); }));
    QObject::connect(pwm.Edit_duty, &QLineEdit::returnPressed, context, guarded([this] { Edit_dutyExit(); }));
    // Return and focus loss call the same exit handler, so one entry can arrive twice. Both exit
    // handlers run through commitOnce with the shared committing_ flag.
    onFocusOut(pwm.Edit_freq, guarded([this] { Edit_freqExit(); }));
    onFocusOut(pwm.Edit_duty, guarded([this] { Edit_dutyExit(); }));
    QObject::connect(mo.Button_start, &QPushButton::clicked, context, guarded([this] { Button_startClick(); }));
    // The direction handlers run whenever the button becomes the selected one.
    QObject::connect(mo.RadioButton_forward, &QRadioButton::toggled, context, [this](bool on) {
        // Filtering on "on" keeps the deselected button's toggled signal from sending a second
        // rotation.
        if (on) window_.guarded([this] { directionClick(true); });
    });
    QObject::connect(mo.RadioButton_reverse, &QRadioButton::toggled, context, [this](bool on) {
        if (on) window_.guarded([this] { directionClick(false); });
    });
    QObject::connect(mo.VrCheckLed1, &QAbstractButton::clicked, context, guarded([this] { brakeClick(true); }));
    QObject::connect(mo.VrCheckLed2, &QAbstractButton::clicked, context, guarded([this] { brakeClick(false); }));
    onMouseUp(mo.Panel_Enable, guarded([this] { Panel_EnableClick(); }));
    // The four radios of the free-wheeling group and the hidden brake group share one mouse-up
    // handler that recomputes every setting.
    for (QRadioButton* b : {mo.RadioButton_high, mo.RadioButton1, mo.RadioButton_low, mo.RadioButton2})
        onMouseUp(b, guarded([this] { freeWheelingMouseUp(); }));
    QObject::connect(mo.Button_config, &QPushButton::clicked, context, guarded([this] { Button_configClick(); }));

    const auto& frames = w_.kestroSpi->configFrames();
    // n is the register number 1 to 3 passed to registerBitClick; frames[n − 1] is its frame.
    for (int n = 1; n <= 3; ++n)
        QObject::connect(frames[n - 1], &TFrameSPIRegister::bitBoxClicked, context,
                         [this, n](QLabel* box) { window_.guarded([this, n, box] { registerBitClick(n, box); }); });
    QObject::connect(w_.kestroSpi->Button_Kestro_ReadStatus, &QPushButton::clicked, context,
                     guarded([this] { Button_Kestro_ReadStatusClick(); }));
    QObject::connect(w_.kestroSpi->Button_ReadDeviceInfo, &QPushButton::clicked, context,
                     guarded([this] { Button_ReadDeviceInfoClick(); }));
    QObject::connect(w_.Button_SPIHistory_Fenwo, &QPushButton::clicked, context,
                     guarded([this] { Button_SPIHistory_FenwoClick(); }));
    QObject::connect(w_.Button_ClearErrorFlag, &QPushButton::clicked, context,
                     guarded([this] { Button_ClearErrorFlagClick(); }));
}

// Either window may be null. Without a driver-config window no callbacks are set and
// Button_configClick does nothing.
void ControlPresenter::setWindows(TForm_DriverConfig* driverConfig, TForm_CommunicationHistory* spiHistory) {
    driverConfig_ = driverConfig;
    spiHistory_ = spiHistory;
    if (driverConfig) {
        driverConfig->onUpdateRegisters = [this] { window_.guarded([this] { UpdateRegisters(); }); };
        driverConfig->onWatchdog = [this](bool on) { window_.guarded([this, on] { window_.send(proto::watchdog(on)); }); };
    }
}

// ---------------------------------------------------------------------------
// PWM tick and entries

void ControlPresenter::Timer_pwmTimer() {
    PwmState& s = pwmState_;
    PwmGroup& pwm = *w_.pwm;
    // Example: position 1250 gives 20000 Hz; on a change the edit text and the period are
    // refreshed.
    const int f = frequencyForPosition(pwm.TrackBar_freq->value());
    if (f != s.FrequencyHz) {
        s.FrequencyHz = f;
        pwm.Edit_freq->setText(QString::number(f));
        s.PeriodUs = proto::pwmPeriodUs(f);
        // Only a change flagged by valueChanged is sent. Otherwise only the edit and the period
        // follow the slider.
        if (s.FrequencyChanged) {
            s.FrequencyChanged = false;
            window_.setCaptureBypass(false);
            window_.send(proto::pwmFreq(f));
        }
    }
    const int d = pwm.TrackBar_duty->value();
    if (d != s.DutyPercent) {
        s.DutyPercent = d;
        pwm.Edit_duty->setText(QString::number(d));
        if (s.DutyChanged) {
            s.DutyChanged = false;
            window_.setCaptureBypass(false);
            window_.send(proto::pwmDuty(d));
        } else {
            // A duty the program set is not recorded into a driving profile.
            window_.setCaptureBypass(true);
            window_.send(proto::pwmDuty(d));
            // Bypass is turned off again right after the send, so later commands are captured.
            window_.setCaptureBypass(false);
        }
    }
    // Runs on every tick, so the start indicator follows the duty even when nothing changed.
    applyStartIndicator(s.DutyPercent);
}

void ControlPresenter::Edit_freqExit() {
    commitOnce(committing_, [this] {
        PwmGroup& pwm = *w_.pwm;
        const int v = entryValue(pwm.Edit_freq->text().toUtf8().constData());
        // Unparsable text gives -1 and fails this check; the edit is then restored from the
        // slider.
        if (v < 16 || v > 30000) {
            window_.message("Incorrect value, use value 16 - 30000 Hz", "PWM settings", MsgIcon::None);
            pwm.Edit_freq->setText(QString::number(frequencyForPosition(pwm.TrackBar_freq->value())));
            return;
        }
        // Integer division rounds down to a slider step: 20010 gives position 1250, which is 20000
        // Hz.
        pwm.TrackBar_freq->setValue(v / 16);
    });
}

void ControlPresenter::Edit_dutyExit() {
    commitOnce(committing_, [this] {
        PwmGroup& pwm = *w_.pwm;
        const int v = entryValue(pwm.Edit_duty->text().toUtf8().constData());
        if (v < 0 || v > 100) {
            window_.message("Incorrect value, use value 0 - 100 %", "PWM settings", MsgIcon::None);
            pwm.Edit_duty->setText(QString::number(pwm.TrackBar_duty->value()));
            return;
        }
        pwm.TrackBar_duty->setValue(v);
    });
}

void ControlPresenter::applyStartIndicator(int duty) {
    MotionGroup& mo = *w_.motion;
    // Running is read from the button text, which Button_startClick switches between Start and
    // Stop.
    const bool running = mo.Button_start->text() == "Stop";
    // Running with zero duty makes the indicator blink through TimerNoStartTimer; otherwise the
    // blink stops and the face colour returns.
    if (duty <= 0 && running) {
        if (!w_.TimerNoStart->isActive()) w_.TimerNoStart->start();  // keeps its phase
    } else {
        w_.TimerNoStart->stop();
        mo.Shape_start->setColor(colors::ButtonFace);
    }
    // With a positive duty while running, lime replaces the face colour just set.
    if (duty > 0 && running) mo.Shape_start->setColor(colors::Lime);
}

void ControlPresenter::TimerNoStartTimer() {
    ShapeWidget* s = w_.motion->Shape_start;
    // Each timeout swaps face colour and red; any other colour, such as lime, becomes the face
    // colour first.
    s->setColor(s->color() == colors::ButtonFace ? colors::Red : colors::ButtonFace);
}

// ---------------------------------------------------------------------------
// Start/Stop, direction, brakes, enable, free-wheeling

void ControlPresenter::Button_startClick() {
    MotionGroup& mo = *w_.motion;
    if (mo.Button_start->text() == "Start") {
        mo.Button_start->setText("Stop");
        mo.Shape_start->setColor(colors::Lime);
        window_.send(proto::motorStart());
    } else {
        mo.Button_start->setText("Start");
        mo.Shape_start->setColor(colors::ButtonFace);
        window_.send(proto::motorStop());
    }
}

void ControlPresenter::directionClick(bool forward) {
    // A direction change clears both brake LEDs and hides every brake mark, since sending the
    // direction also releases a brake.
    w_.motion->VrCheckLed1->setChecked(false);
    w_.motion->VrCheckLed2->setChecked(false);
    window_.send(proto::rotation(forward));
    Draw_picture();
    BridgeDiagram& b = *w_.bridge;
    for (QWidget* mark : std::initializer_list<QWidget*>{b.Shape2, b.Label26, b.Shape3, b.Label27}) mark->hide();
}

void ControlPresenter::brakeClick(bool toVcc) {
    MotionGroup& mo = *w_.motion;
    BridgeDiagram& b = *w_.bridge;
    LedCheckBox* led = toVcc ? mo.VrCheckLed1 : mo.VrCheckLed2;
    (toVcc ? mo.VrCheckLed2 : mo.VrCheckLed1)->setChecked(false);
    QWidget* mark[] = {toVcc ? b.Shape3 : b.Shape2, toVcc ? b.Label27 : b.Label26};
    QWidget* other[] = {toVcc ? b.Shape2 : b.Shape3, toVcc ? b.Label26 : b.Label27};
    // Read after the click has toggled the LED, so "checked" means this brake was just applied.
    if (led->isChecked()) {
        window_.send(proto::brake(toVcc));
        for (QWidget* w : mark) w->show();
        for (QWidget* w : other) w->hide();
    } else {
        for (QWidget* w : mark) w->hide();
        // The brake is released by sending the direction again.
        directionClick(mo.RadioButton_forward->isChecked());
    }
}

// Text, colours and group title change together. The text is what Panel_EnableClick later reads as
// the current state.
void ControlPresenter::showEnabled(bool on) {
    MotionGroup& mo = *w_.motion;
    mo.Panel_Enable->setText(on ? "Enabled" : "Disabled");
    setPanelColors(mo.Panel_Enable, on ? colors::ButtonFace : colors::Red, on ? colors::Black : colors::White);
    mo.GroupBox_Enable->setTitle(on ? "  EN pin = 1  " : "  EN pin = 0  ");
}

void ControlPresenter::Panel_EnableClick() {
    // The new state is the opposite of what the panel shows now.
    const bool enable = w_.motion->Panel_Enable->text() != "Enabled";
    showEnabled(enable);
    for (TFrameSPIRegister* f : w_.kestroSpi->configFrames()) {
        f->setEnabled(enable);
        // When disabling, each configuration frame shows 0x00 with no bits coloured, before
        // UpdateComponents runs.
        if (!enable) f->ShowValue(0x00, kConfigUncoloured);
    }
    if (!enable) UpdateComponents();
    // The pin command goes out last, after the display has been updated.
    window_.send(proto::enablePin(enable ? 1 : 0));
}

void ControlPresenter::freeWheelingMouseUp() {
    // A change of free-wheeling or brake side recomputes the registers and then redraws the bridge
    // picture.
    UpdateRegisters();
    Draw_picture();
}

void ControlPresenter::Button_configClick() {
    // Nothing to show when setWindows got no driver-config window.
    if (!driverConfig_) return;
    driverConfig_->show();
    driverConfig_->raise();
}

}  // namespace hb::control
