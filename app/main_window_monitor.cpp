// TForm_Main: what the reply decoder shows, the measurement conversions on the
// window, the polling timers and the monitoring buttons.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include "app/main_window.h"
#include "control/ui/control_groups.h"
#include "control/ui/driver_config_dialog.h"
#include "control/ui/control_windows.h"
#include "link/frame_console.h"
#include "link/ui/diagnostic_area.h"
#include "monitor/conversions.h"
#include "monitor/ui/monitor_groups.h"
#include "monitor/ui/monitor_windows.h"
#include "ui/widgets.h"

namespace hb::app {

using namespace hb::ui;
using monitor::PanelColour;

void TForm_Main::wireMonitoring() {
    wire(current->SpeedButtonCS, &QPushButton::clicked, &TForm_Main::SpeedButtonCSClick);
    wire(current->Button_CurrentMeasure, &QPushButton::clicked, &TForm_Main::Button_CurrentMeasureClick);
    wire(Button_temp, &QPushButton::clicked, &TForm_Main::Button_tempClick);
    wire(kestroSpi->Button_ReadDeviceInfo, &QPushButton::clicked, &TForm_Main::Button_ReadDeviceInfoClick);
    wire(current->EditKfact, &QLineEdit::returnPressed, &TForm_Main::EditKfactKeyPress);
    wire(current->EditRsense, &QLineEdit::returnPressed, &TForm_Main::EditRsenseKeyPress);
    onFocusOut(current->EditKfact, [this] { guarded([this] { EditKfactExit(); }); });
    onFocusOut(current->EditRsense, [this] { guarded([this] { EditRsenseExit(); }); });
}

// ---------------------------------------------------------------------------
// Decoder results

void TForm_Main::showBoardType(uint8_t code) {
    // The label comes from the board-type table, and only the group that matches the code is
    // enabled. For example, code 2 enables Torq72AE1 alone, while 0 or any code above 3 disables
    // all four. Kestro is disabled for every code.
    Label_PW->setText(monitor::boardType(code)->label);
    Pivon->setEnabled(code == 1);
    Torq72AE1->setEnabled(code == 2);
    Dralm->setEnabled(code == 3);
    Kestro->setEnabled(false);
}

void TForm_Main::showFactors(float kfact, float rsense) {
    current->EditKfact->setText(QString::fromStdString(monitor::factorText(kfact)));
    current->EditRsense->setText(QString::fromStdString(monitor::factorText(rsense)));
}

void TForm_Main::showBattery(const std::string& text) { setText(measurements->PanelVBAT, std::string_view(text)); }

void TForm_Main::showCurrent(const std::string& text) { setText(current->PanelCS, std::string_view(text)); }

// A sample is dropped when the current-measure window does not exist.
void TForm_Main::sendToIoutBuffer(float us) {
    if (windows_.currentMeasure) windows_.currentMeasure->Send_to_Iout_buffer(us);
}

void TForm_Main::showBoardTemperature(const std::string& text, monitor::ThermoBands bands) {
    // The temperature text is updated at once even inside a receive tick; only the band shapes
    // wait for the tick's end.
    setText(measurements->PanelTemperature, std::string_view(text));
    if (batching_) {
        pendingBands_ = bands;  // the tick's last reading is shown at its end
        return;
    }
    showThermoBands(bands);
}

void TForm_Main::showThermoBands(monitor::ThermoBands bands) {
    // Shape17 shows for any band other than None, and Shape18 only for Both, so a single band
    // lights one shape and Both lights two.
    measurements->Shape17->setVisible(bands != monitor::ThermoBands::None);
    measurements->Shape18->setVisible(bands == monitor::ThermoBands::Both);
}

void TForm_Main::showFaultPanels(const monitor::FaultPanels& p) {
    // An absent colour leaves the panel as it was. Fault paints Lit, Kind paints Kind, and any
    // other colour paints Neutral.
    auto paint = [](QLabel* panel, const std::optional<PanelColour>& c) {
        if (!c) return;
        paintPanel(panel, *c == PanelColour::Fault  ? PanelState::Lit
                          : *c == PanelColour::Kind ? PanelState::Kind
                                                    : PanelState::Neutral);
    };
    paint(dralm->Panel_FAULT_OUTA, p.faultA);
    paint(dralm->PanelOT_OUTA, p.overTempA);
    paint(dralm->PanelOC_OUTA, p.overCurrentA);
    paint(dralm->Panel_FAULT_OUTB, p.faultB);
    paint(dralm->PanelOT_OUTB, p.overTempB);
    paint(dralm->PanelOC_OUTB, p.overCurrentB);
}

void TForm_Main::applyDaughterBoard(uint8_t code) {
    // Codes outside 0–3 change nothing, so the current daughter-board layout stays.
    switch (code) {
        case 0: DaughterBoard_NOT_PRESENT(); break;
        case 1: DaughterBoard_Kestro(); break;
        case 2: DaughterBoard_Pivon(); break;
        case 3: DaughterBoard_Dralm(); break;
    }
}

void TForm_Main::applyPowerStage(uint8_t code) {
    // Only the four codes 0x00, 0x08, 0x18 and 0x38 switch the power stage; any other value leaves
    // it as it is.
    switch (code) {
        case 0x00: DaughterBoard_PW_NOT_PRESENT(); break;
        case 0x08: DaughterBoard_PW_Cordax(); break;
        case 0x18: DaughterBoard_PW_Pelmar(); break;
        case 0x38: DaughterBoard_PW_Torq74(); break;
    }
}

void TForm_Main::incompatibleFirmware() {
    deps_.notifier.message(this, "Connected board has no compatible Firmware", "Info", MsgIcon::None);
}

void TForm_Main::spiActivity() {
    kestroSpi->Shape_status_Kestro->show();
    // A running timer keeps its count: the light goes out 150 ms after the first reply.
    if (!Timer_ResetStatus.isActive()) Timer_ResetStatus.start();
}

// Within a receive tick the status registers and the flags they light show the
// tick's last reply, once, at the tick's end.
void TForm_Main::showGlobalStatus(uint8_t value) {
    // Inside a receive tick each call overwrites the pending value, so of three replies only the
    // third is shown.
    if (batching_) pendingGlobalStatus_ = value;
    else kestroSpi->FrameSPIRegister_GlobalStatus->ShowValue(value, 0x20);
}

void TForm_Main::showStatusRegister(uint8_t value) {
    if (batching_) pendingStatusRegister_ = value;
    else kestroSpi->FrameSPIRegister_Status->ShowValue(value, 0x0C);
}

void TForm_Main::showIdentity(int index, uint8_t value) {
    // The index must be 0–3, one per panel, in the order IDH, SVC, PC, FID.
    QLabel* panels[] = {kestroSpi->Panel_SPI_IDH, kestroSpi->Panel_SPI_SVC, kestroSpi->Panel_SPI_PC,
                        kestroSpi->Panel_SPI_FID};
    setText(panels[index], QString::asprintf("0x%02X", value));
}

void TForm_Main::SPI_History(const proto::Frame& block, const std::string& name) {
    if (windows_.spiHistory) windows_.spiHistory->SPI_History(block, name);
}

bool TForm_Main::Filter(const proto::Frame& block) {
    // With the filter off every frame passes. With it on, the five pattern edits are read again on
    // each call, so an edit takes effect with the next frame.
    if (!diag->SpeedButton_Filter->isChecked()) return true;
    std::array<std::string, 5> patterns;
    for (size_t i = 0; i < 5; ++i) patterns[i] = diag->filterEdits[i]->text().toStdString();
    return link::filterAccepts(patterns, block);
}

// ---------------------------------------------------------------------------
// Measurement conversions on the window

void TForm_Main::Temperature(uint8_t raw) {
    // The raw byte yields both the caption and the height of the cover on the temperature gauge.
    // The history graph gets the raw value, not the converted one, and only when its window
    // exists.
    const monitor::PortTemperature t = monitor::portTemperature(raw);
    measurements->Label_temp->setText(QString::fromStdString(t.caption));
    measurements->setCoverHeight(t.coverHeight);
    if (windows_.tempGraph) windows_.tempGraph->FrameTempHistory1->AddTemperatureSample(raw);
}

void TForm_Main::Temperature_Cordax(uint8_t raw) {
    cordax->Edit_Cordax->setText(QString::fromStdString(monitor::cordaxText(raw)));
}

void TForm_Main::Calculate_Vth() {
    control::TForm_DriverConfig* d = windows_.driverConfig;
    // Without the driver-config window there is nothing to update; otherwise the threshold text
    // follows the two combo indices.
    if (!d) return;
    d->Label_Vth->setText(
        QString::fromStdString(monitor::thresholdText(d->ComboBox4->currentIndex(), d->ComboBox5->currentIndex())));
}

// Return and focus-out both commit the same edit, so a commit that starts while another runs is
// dropped. For example, if the message box takes focus from the edit, the focus-out's
// EditKfactExit returns at once. Done's destructor clears the flag even when commit throws, so
// later commits are not blocked.
void TForm_Main::commitOnce(const std::function<void()>& commit) {
    if (committing_) return;
    committing_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{committing_};
    commit();
}

void TForm_Main::commitFactor(QLineEdit* edit, float& factor, const char* caption) {
    commitOnce([&] {
        // A rejected entry resets both the edit and the stored factor to 1 after the message.
        int value = monitor::factorValue(edit->text().toStdString());
        if (!monitor::factorAccepted(value)) {
            deps_.notifier.message(this, "Incorrect value, use value 1 - 65000", caption, MsgIcon::None);
            edit->setText("1");
            value = 1;
        }
        factor = static_cast<float>(value);
    });
}

// board_.Kfact and board_.Rsense are what Button_CurrentMeasureClick copies into the sweep.
void TForm_Main::EditKfactExit() { commitFactor(current->EditKfact, board_.Kfact, "OTorqRureZezari"); }
void TForm_Main::EditKfactKeyPress() { EditKfactExit(); }
void TForm_Main::EditRsenseExit() { commitFactor(current->EditRsense, board_.Rsense, "TorqRureZezari"); }
void TForm_Main::EditRsenseKeyPress() { EditRsenseExit(); }

void TForm_Main::SpeedButtonCSClick() {
    // The click has already latched or released the button.
    send(proto::csDisable(current->SpeedButtonCS->isChecked()));
}

// ---------------------------------------------------------------------------
// Polling and the monitoring buttons

void TForm_Main::Timer_DIA_REGTimer() {
    // Status polling runs only while the checkbox is on and the SPI panel is visible.
    if (kestroSpi->CheckBox_ReadStatusPeriodically_Kestro->isChecked() && !kestroSpi->isHidden())
        send(proto::spiStatusReg());
}

void TForm_Main::Timer_ResetStatusTimer() {
    // Stopping the timer makes the next spiActivity start a fresh 150 ms.
    kestroSpi->Shape_status_Kestro->hide();
    Timer_ResetStatus.stop();
}

void TForm_Main::applyStartIndicator(int duty) {
    // Running is judged by the start button's caption. For example, duty 0 while running blinks
    // the shape, duty 30 while running turns it lime, and when stopped it rests at ButtonFace.
    const bool running = motion->Button_start->text() == "Stop";
    if (duty <= 0 && running) {
        if (!TimerNoStart.isActive()) TimerNoStart.start();  // keeps its phase
    } else {
        TimerNoStart.stop();
        motion->Shape_start->setColor(colors::ButtonFace);
    }
    if (duty > 0 && running) motion->Shape_start->setColor(colors::Lime);
}

void TForm_Main::TimerNoStartTimer() {
    ShapeWidget* s = motion->Shape_start;
    // Each tick swaps ButtonFace and Red; any other colour goes to ButtonFace first.
    s->setColor(s->color() == colors::ButtonFace ? colors::Red : colors::ButtonFace);
}

void TForm_Main::Button_CurrentMeasureClick() {
    monitor::TForm_CurrentMeasure* w = windows_.currentMeasure;
    if (!w) return;
    // The sweep takes the factors as they stand at the click, so a factor committed later reaches
    // it only on the next click.
    w->sweep.Kfact = board_.Kfact;
    w->sweep.Rsense = board_.Rsense;
    w->show();
    w->raise();
}

void TForm_Main::Button_tempClick() {
    if (!windows_.tempGraph) return;
    windows_.tempGraph->show();
    windows_.tempGraph->raise();
}

void TForm_Main::Button_ReadDeviceInfoClick() {
    // The four identity requests go out back to back, without waiting for any reply.
    send(proto::spiIdHeader());
    send(proto::spiSiliconVersion());
    send(proto::spiProductCode());
    send(proto::spiFrameId());
}

}  // namespace hb::app
