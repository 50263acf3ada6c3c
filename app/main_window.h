// TForm_Main: the main window. It composes the subsystem groups and their
// presenters, owns the menus, the status bar and the main-window timers, and
// shows what the board link reports.
#pragma once

#include <QLabel>
#include <QMainWindow>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "control/pwm_state.h"
#include "control/ui/control_presenter.h"
#include "link/link.h"
#include "link/ui/diagnostic_presenter.h"
#include "monitor/board_state.h"
#include "monitor/conversions.h"
#include "monitor/reply_decoder.h"
#include "monitor/ui/monitor_presenter.h"
#include "ui/seams.h"
#include "ui/tick_batch.h"
#include "ui/widgets.h"

class QAction;
class QCheckBox;
class QLineEdit;
class QMenu;
class QPushButton;

namespace hb::control {
class PwmGroup;
class MotionGroup;
class KestroSpiPanel;
class BridgeDiagram;
class TForm_CommunicationHistory;
class TForm_DriverConfig;
}  // namespace hb::control
namespace hb::monitor {
class BatteryTemperatureGroup;
class CurrentMeasurementGroup;
class DralmDiagnosticPanel;
class KestroDiagnosticPanel;
class CordaxGroup;
class TFrameTempHistory;
class TForm_TempGraph;
class TForm_CurrentMeasure;
}  // namespace hb::monitor
namespace hb::link {
class DiagnosticArea;
class TForm_PortConfig;
}  // namespace hb::link
namespace hb::profiles {
class TForm_OfflineCmdEditor;
}
namespace hb::ui {
class ShapeWidget;
}

namespace hb::app {

class TForm_About;

// The outside world the main window is given at construction.
struct MainDeps {
    adapter::AdapterDriver& adapter;
    link::Waiter& waiter;
    ui::Notifier& notifier;
    ui::ModalRunner& modal;
    ui::FilePrompt& files;
};

// The secondary windows, created after the main window in their fixed order.
struct SecondaryWindows {
    link::TForm_PortConfig* portConfig = nullptr;
    control::TForm_CommunicationHistory* spiHistory = nullptr;
    TForm_About* about = nullptr;
    monitor::TFrameTempHistory* tempHistoryFrame = nullptr;
    monitor::TForm_TempGraph* tempGraph = nullptr;
    control::TForm_DriverConfig* driverConfig = nullptr;
    monitor::TForm_CurrentMeasure* currentMeasure = nullptr;
    profiles::TForm_OfflineCmdEditor* offlineEditor = nullptr;
};

// The behaviour of the bridge controls, the monitoring and the diagnostic area
// lives in their presenters; the window keeps the board's operation names as
// forwarders to them.
class TForm_Main : public QMainWindow,
                   public link::LinkView,
                   public link::CaptureSeam,
                   public monitor::DecoderView,
                   private control::ControlWindow,
                   private monitor::MonitorWindow,
                   private link::DiagnosticWindow {
public:
    static constexpr int kNarrowWidth = 561;
    static constexpr int kWideWidth = 860;
    static constexpr int kNormalHeight = 562;
    static constexpr int kDiagnosticHeight = 832;

    explicit TForm_Main(MainDeps deps);
    ~TForm_Main() override;

    void setWindows(const SecondaryWindows& w);
    const SecondaryWindows& windows() const { return windows_; }

    // ---- Board link ----
    void OpenPort() { link_.OpenPort(); }
    void ClosePort() { link_.ClosePort(); }
    bool TestCommunication() { return link_.TestCommunication(); }
    void SendMessageA(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3, uint8_t b4, const std::string& text) {
        link_.SendMessageA(b0, b1, b2, b3, b4, text);
    }
    void send(const proto::Command& c) override { link_.send(c); }
    void START_Application();
    void FormShow();
    void FormClose();
    void ResetCommunication1Click();
    void StatusBar1DblClick();
    void About1Click();

    // ---- Reply decoder ----
    void Decode_MSG(const proto::Frame& block) { decoder_.Decode_MSG(block); }

    // ---- Daughter-board profiles ----
    void DaughterBoard_Kestro() { fitDaughterBoard(monitor::kDaughterKestro); }
    void DaughterBoard_Pivon() { fitDaughterBoard(monitor::kDaughterPivon); }
    void DaughterBoard_Dralm() { fitDaughterBoard(monitor::kDaughterDralm); }
    void DaughterBoard_NOT_PRESENT() { fitDaughterBoard(monitor::kDaughterNone); }
    void DaughterBoard_PW_Torq74() { monitor_->applyPowerStage(monitor::kPowerTorq74); }
    void DaughterBoard_PW_Pelmar() { monitor_->applyPowerStage(monitor::kPowerPelmar); }
    void DaughterBoard_PW_Cordax() { monitor_->applyPowerStage(monitor::kPowerCordax); }
    void DaughterBoard_PW_NOT_PRESENT() { monitor_->applyPowerStage(monitor::kPowerNone); }
    void KestroClick() { DaughterBoard_Kestro(); }
    void PivonClick() { DaughterBoard_Pivon(); }
    void DralmClick() { DaughterBoard_Dralm(); }

    // ---- PWM, direction, enable, braking ----
    control::PwmState pwmState;
    void TrackBar_freqChange() { pwmState.FrequencyChanged = true; }
    void TrackBar_dutyChange() { pwmState.DutyChanged = true; }
    void Edit_freqKeyPress() { Edit_freqExit(); }
    void Edit_freqExit() { control_->Edit_freqExit(); }
    void Edit_dutyKeyPress() { Edit_dutyExit(); }
    void Edit_dutyExit() { control_->Edit_dutyExit(); }
    void Button_startClick() { control_->Button_startClick(); }
    void RadioButton_forwardClick() { control_->directionClick(true); }
    void RadioButton_reverseClick() { control_->directionClick(false); }
    void VrCheckLed1Click() { control_->brakeClick(true); }
    void VrCheckLed2Click() { control_->brakeClick(false); }
    void Panel_EnableClick() { control_->Panel_EnableClick(); }
    void RadioButton_highMouseUp() { control_->freeWheelingMouseUp(); }
    void RadioButton_lowMouseUp() { control_->freeWheelingMouseUp(); }
    void Button_configClick() { control_->Button_configClick(); }

    // ---- SPI register editor, driver configuration, flags, diagram ----
    void FrameSPIRegister1PanelClick(QLabel* box) { control_->registerBitClick(1, box); }
    void FrameSPIRegister2PanelClick(QLabel* box) { control_->registerBitClick(2, box); }
    void FrameSPIRegister3PanelClick(QLabel* box) { control_->registerBitClick(3, box); }
    void Button_Kestro_ReadStatusClick() { control_->Button_Kestro_ReadStatusClick(); }
    void UpdateRegisters() { control_->UpdateRegisters(); }
    void UpdateComponents() { control_->UpdateComponents(); }
    void Draw_picture() { control_->Draw_picture(); }
    void Button_ClearErrorFlagClick() { control_->Button_ClearErrorFlagClick(); }
    void BtnClearfaultsClick() { monitor_->BtnClearfaultsClick(); }
    void Button_SPIHistory_FenwoClick() { control_->Button_SPIHistory_FenwoClick(); }

    // ---- Measurements and polling ----
    void Temperature(uint8_t raw) override { monitor_->Temperature(raw); }
    void Temperature_Cordax(uint8_t raw) override { monitor_->Temperature_Cordax(raw); }
    void Calculate_Vth() { control_->Calculate_Vth(); }
    void EditKfactExit() { monitor_->EditKfactExit(); }
    void EditKfactKeyPress() { EditKfactExit(); }
    void EditRsenseExit() { monitor_->EditRsenseExit(); }
    void EditRsenseKeyPress() { EditRsenseExit(); }
    void SpeedButtonCSClick() { monitor_->SpeedButtonCSClick(); }
    void Button_CurrentMeasureClick() { monitor_->Button_CurrentMeasureClick(); }
    void Button_tempClick() { monitor_->Button_tempClick(); }
    void Button_ReadDeviceInfoClick() { control_->Button_ReadDeviceInfoClick(); }
    // The start indicator rule the PWM tick applies with the duty last handled.
    void applyStartIndicator(int dutyPercent) { control_->applyStartIndicator(dutyPercent); }
    void CheckErrorFlag() override { control_->CheckErrorFlag(); }
    bool Filter(const proto::Frame& block) override { return diagnostic_->Filter(block); }

    // ---- Frame console, adapter tools, port settings ----
    void Button_SendClick() { diagnostic_->sendRow(0); }
    void Button1Click() { diagnostic_->sendRow(1); }
    void Button3Click() { diagnostic_->sendRow(2); }
    void Button4Click() { diagnostic_->sendRow(3); }
    void Button_ClearMemoClick() { diagnostic_->Button_ClearMemoClick(); }
    void Button_DeviceInfoClick() { diagnostic_->Button_DeviceInfoClick(); }
    void Button_ReadEEpromClick() { diagnostic_->Button_ReadEEpromClick(); }
    void Button_WriteEEpromClick() { diagnostic_->Button_WriteEEpromClick(); }
    void Configuration1Click() { diagnostic_->Configuration1Click(); }

    // ---- Driving-profile mode ----
    void Mode_OfflineClick() { enterProfileMode(); }
    void BtnOfflineClick() { enterProfileMode(); }
    void Mode_OnlineClick();
    bool snappingAttached() const { return snapAttached_; }

    // ---- Timer handlers ----
    void Timer_RxTimer();
    void TimerMeasurementTimer();
    void Timer_pwmTimer() { control_->Timer_pwmTimer(); }
    void Timer_DIA_REGTimer() { control_->Timer_DIA_REGTimer(); }
    void Timer_ResetStatusTimer() { control_->Timer_ResetStatusTimer(); }
    void TimerNoStartTimer() { control_->TimerNoStartTimer(); }
    void Timer_OfflineModeTimer();

    // ---- State for tests and other windows ----
    link::Link& boardLink() { return link_; }
    monitor::BoardState& board() { return board_; }
    QString statusText(int panel) const { return statusPanels_[panel]->text(); }
    bool pauseDown() const override;

    // Runs a handler; an error escaping it is shown in a message box and the program goes on.
    void guarded(const std::function<void()>& handler) override;
    // The port settings item is hidden: its enabled state is kept beside it.
    bool configurationEnabled() const { return configurationEnabled_; }

protected:
    // link::LinkView
    void showConnectionState(link::ConnectionState state) override;
    void showRevision(uint8_t revisionByte) override;
    void showCounter(link::Counter which, int32_t value) override;
    void logSent(const std::string& line) override;
    void frameReceived(const proto::Frame& block) override;
    void startApplication() override { START_Application(); }
    // monitor::DecoderView (startApplication, showRevision and pauseDown are shared with the link)
    void showBoardType(uint8_t code) override { monitor_->showBoardType(code); }
    void showFactors(float kfact, float rsense) override { monitor_->showFactors(kfact, rsense); }
    void showBattery(const std::string& text) override { monitor_->showBattery(text); }
    void showCurrent(const std::string& text) override { monitor_->showCurrent(text); }
    void sendToIoutBuffer(float senseVolts) override { monitor_->sendToIoutBuffer(senseVolts); }
    void showBoardTemperature(const std::string& text, monitor::ThermoBands bands) override {
        monitor_->showBoardTemperature(text, bands);
    }
    void showFaultPanels(const monitor::FaultPanels& panels) override { monitor_->showFaultPanels(panels); }
    void applyDaughterBoard(uint8_t code) override { fitDaughterBoard(code); }
    void applyPowerStage(uint8_t code) override { monitor_->applyPowerStage(code); }
    void incompatibleFirmware() override { monitor_->incompatibleFirmware(); }
    void spiActivity() override { control_->spiActivity(); }
    void showGlobalStatus(uint8_t value) override { control_->showGlobalStatus(value); }
    void showStatusRegister(uint8_t value) override { control_->showStatusRegister(value); }
    void showIdentity(int index, uint8_t value) override { control_->showIdentity(index, value); }
    void SPI_History(const proto::Frame& block, const std::string& name) override;
    void logReceived(const std::string& line) override;
    // link::CaptureSeam
    bool recordingOn() const override;
    void addCommand(const proto::Frame& frame, const std::string& text) override;

    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Timers, menus and controls: tests find them by their object names.
    // Timers.
    QTimer Timer_Rx, Timer_pwm, Timer_DIA_REG, Timer_ResetStatus, Timer_OfflineMode, TimerNoStart, TimerMeasurement;

    // Menus.
    QAction* Configuration1;  // hidden item: its enabled state is kept beside it
    QAction* ResetCommunication1;
    QAction* Kestro;
    QAction* Pivon;
    QAction* Dralm;
    QAction* Torq72AE1;
    QAction* Mode_Online;
    QAction* Mode_Offline;
    QAction* About1;

    // Title, link indicators, board identity and loose controls.
    QWidget* Panel1;
    ui::ShapeWidget* Shape_LedBoard;
    QLabel* Label_NoConnection;
    QLabel* Label_BaudRate;
    QLabel* Label_PW;
    QLabel* Label8;
    QLabel* Label_Driver;
    QCheckBox* CheckBox_ReadPort;
    QPushButton* BtnOffline;
    QLabel* Label_OfflineMode;
    QPushButton* Button_temp;
    QPushButton* Button_SPIHistory_Fenwo;

    // Groups.
    control::BridgeDiagram* bridge;
    monitor::BatteryTemperatureGroup* measurements;
    monitor::CurrentMeasurementGroup* current;
    control::PwmGroup* pwm;
    control::MotionGroup* motion;
    monitor::DralmDiagnosticPanel* dralm;
    monitor::KestroDiagnosticPanel* kestroDiag;
    control::KestroSpiPanel* kestroSpi;
    monitor::CordaxGroup* cordax;
    link::DiagnosticArea* diag;

    // The presenters' view of the window.
    void message(const QString& text, const QString& caption, ui::MsgIcon icon) override;
    void setCaptureBypass(bool on) override { link_.CaptureBypass = on; }
    void setWide(bool wide) override { setFixedWidth(wide ? kWideWidth : kNarrowWidth); }
    void showBaudRate(int32_t baud) override;
    std::string thresholdText(int nIndex, int mIndex) const override { return monitor::thresholdText(nIndex, mIndex); }
    // Records the daughter board's code and applies its profile; a code no board has changes nothing.
    void fitDaughterBoard(uint8_t code);

    void reportError(const QString& text);
    void buildMenus();
    void buildStatusBar();
    void buildControls(QWidget* central);
    void buildTimers();
    void buildPresenters();
    void enterProfileMode();
    void wireProfiles();
    // Keeps the profile editor snapped to this window and the screen border.
    void snapEditor();
    // Connects a signal to a guarded member handler.
    template <class Sender, class Signal>
    void wire(Sender* sender, Signal signal, void (TForm_Main::*handler)());

    MainDeps deps_;
    link::Link link_;
    monitor::BoardState board_;
    monitor::ReplyDecoder decoder_{board_, *this};
    bool committing_ = false;  // an entry of this window is being committed
    std::unique_ptr<control::ControlPresenter> control_;
    std::unique_ptr<monitor::MonitorPresenter> monitor_;
    std::unique_ptr<link::DiagnosticPresenter> diagnostic_;
    // A receive tick collects its log lines and display texts and shows them once.
    void beginBatch();
    void endBatch();
    ui::TickBatch tick_;
    bool pollBatch_ = false;  // the polling's sent lines and counts wait for the next receive tick
    std::unique_ptr<control::MotionGroup> motionGroup_;  // holds pointers to child widgets only
    std::unique_ptr<ui::BatchedLog> rxLog_, txLog_;
    unsigned dirtyCounters_ = 0;
    bool snapAttached_ = false;
    bool snapping_ = false;
    bool editorDocked_ = false;
    SecondaryWindows windows_;
    QLabel* statusPanels_[4] = {};
    bool configurationEnabled_ = true;
    void setConfigurationEnabled(bool on);
};

template <class Sender, class Signal>
void TForm_Main::wire(Sender* sender, Signal signal, void (TForm_Main::*handler)()) {
    connect(sender, signal, this, [this, handler] { guarded([this, handler] { (this->*handler)(); }); });
}

}  // namespace hb::app
