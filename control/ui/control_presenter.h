// ControlPresenter: the behaviour of the bridge controls. PWM frequency and
// duty, Start/Stop and its indicator, direction, free-wheeling, brakes, the
// enable pin, the SPI register editor with the driver configuration, the
// pre-driver's status and identity registers with the flags they light, the
// bridge picture and the daughter-board profiles that put all of them into a
// known state. It wires the control groups itself; the window forwards its
// timers, menu items and the pre-driver's replies here.
#pragma once

#include <QString>
#include <array>
#include <functional>
#include <optional>

#include "control/pwm_state.h"
#include "link/protocol.h"
#include "monitor/board_state.h"
#include "ui/seams.h"
#include "ui/tick_batch.h"

class QLabel;
class QPushButton;
class QTimer;
class QWidget;

namespace hb::control {

class BridgeDiagram;
class KestroSpiPanel;
class MotionGroup;
class PwmGroup;
class TForm_CommunicationHistory;
class TForm_DriverConfig;

// What the control presenter uses of the window that composes it.
class ControlWindow {
public:
    virtual void send(const proto::Command& c) = 0;
    // On: the frames sent are not recorded into a driving profile.
    virtual void setCaptureBypass(bool on) = 0;
    virtual void message(const QString& text, const QString& caption, ui::MsgIcon icon) = 0;
    // Runs a handler; an error escaping it is reported and the program goes on.
    virtual void guarded(const std::function<void()>& handler) = 0;
    // The Kestro pre-driver area needs the wide window.
    virtual void setWide(bool wide) = 0;

protected:
    ~ControlWindow() = default;
};

// The widgets the presenter drives. The two diagnostic panels are shown or
// hidden with the profile they belong to; of the pre-driver's panel the
// presenter lights the flags and answers the clear button.
struct ControlWidgets {
    PwmGroup* pwm;
    MotionGroup* motion;
    KestroSpiPanel* kestroSpi;
    BridgeDiagram* bridge;
    QWidget* kestroDiag;
    QWidget* dralm;
    QLabel* Label_Driver;
    QPushButton* Button_SPIHistory_Fenwo;
    QTimer* TimerNoStart;
    QTimer* Timer_ResetStatus;
    // Thermal shutdown, thermal warning, under-voltage, over-voltage, over-current,
    // external over-temperature, charge pump low.
    std::array<QLabel*, 7> kestroFlags;
    QPushButton* Button_ClearErrorFlag;
};

class ControlPresenter {
public:
    // `committing` is the window's flag that keeps an entry from committing twice;
    // `tick` collects what a receive tick shows.
    ControlPresenter(const ControlWidgets& w, PwmState& pwm, monitor::BoardState& board, ui::TickBatch& tick,
                     bool& committing, ControlWindow& window);

    void setWindows(TForm_DriverConfig* driverConfig, TForm_CommunicationHistory* spiHistory);

    // PWM tick and entries.
    void Timer_pwmTimer();
    void Edit_freqExit();
    void Edit_dutyExit();
    // The start indicator rule the PWM tick applies with the duty last handled.
    void applyStartIndicator(int dutyPercent);
    void TimerNoStartTimer();

    // Motion.
    void Button_startClick();
    void directionClick(bool forward);
    void brakeClick(bool toVcc);
    void Panel_EnableClick();
    void freeWheelingMouseUp();
    void Button_configClick();

    // Register editor, driver configuration, bridge picture.
    void registerBitClick(int reg, QLabel* box);
    void Button_Kestro_ReadStatusClick();
    void Button_ReadDeviceInfoClick();
    void Timer_DIA_REGTimer();
    void UpdateRegisters();
    void UpdateComponents();
    void Draw_picture();
    void Calculate_Vth();
    void Button_SPIHistory_FenwoClick();

    // The pre-driver's replies. Within a receive tick the status registers and
    // the flags they light show the tick's last reply, once, at the tick's end.
    void spiActivity();
    void Timer_ResetStatusTimer();
    void showGlobalStatus(uint8_t value);
    void showStatusRegister(uint8_t value);
    void showIdentity(int index, uint8_t value);
    void CheckErrorFlag();
    void Button_ClearErrorFlagClick();
    void endTick();

    // The daughter-board profiles, by the code the port-status reply gives.
    void applyDaughterBoard(uint8_t code);

private:
    void wire();
    void showEnabled(bool on);
    void kestroProfile();
    void pivonLikeProfile(uint8_t code, bool showBrakeGroup);
    void noDaughterBoard();
    void resetDutyAndFrequency();
    // Stop, PWM off and the profile's PWM polarity.
    void stopMotor(uint8_t polarity);
    // Forward, low-side free-wheeling (a choice only when the driver offers one), drawn.
    void resetDirection(bool freeWheelingChoice);

    ControlWidgets w_;
    PwmState& pwmState_;
    monitor::BoardState& board_;
    ui::TickBatch& tick_;
    bool& committing_;
    ControlWindow& window_;
    TForm_DriverConfig* driverConfig_ = nullptr;
    TForm_CommunicationHistory* spiHistory_ = nullptr;
    std::optional<uint8_t> pendingGlobalStatus_, pendingStatusRegister_;
    bool errorFlagsPending_ = false;
};

}  // namespace hb::control
