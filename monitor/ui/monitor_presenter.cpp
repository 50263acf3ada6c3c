/*
 * Carries decoded readings onto the main window's widgets and handles the monitoring buttons and
 * factor entries. It shares BoardState with the decoder, so a factor typed here is used by the
 * next current reply. Battery, current and temperature texts go through the TickBatch, and
 * thermometer bands that arrive during an active tick wait for endTick. The graph windows are
 * attached later by setWindows and may be null, so each method that uses them checks first. Every
 * button and entry handler runs inside the window's guarded call.
 */
#include "monitor/ui/monitor_presenter.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <utility>

#include "monitor/conversions.h"
#include "monitor/ui/monitor_groups.h"
#include "monitor/ui/monitor_windows.h"
#include "ui/widgets.h"

namespace hb::monitor {

using namespace hb::ui;

MonitorPresenter::MonitorPresenter(const MonitorWidgets& w, BoardState& board, TickBatch& tick, bool& committing,
                                   MonitorWindow& window)
    : w_(w), board_(board), tick_(tick), committing_(committing), window_(window) {
    wire();
}

void MonitorPresenter::wire() {
    // With this context object, Qt drops the connections when the measurements widget is
    // destroyed.
    QObject* context = w_.measurements;  // the handlers live as long as the window's widgets
    auto connect = [this, context](QPushButton* b, std::function<void()> handler) {
        QObject::connect(b, &QPushButton::clicked, context, [this, handler] { window_.guarded(handler); });
    };
    CurrentMeasurementGroup& cur = *w_.current;
    connect(cur.SpeedButtonCS, [this] { SpeedButtonCSClick(); });
    connect(cur.Button_CurrentMeasure, [this] { Button_CurrentMeasureClick(); });
    connect(w_.Button_temp, [this] { Button_tempClick(); });
    // Pressing Return and leaving the entry both commit; both paths go through commitOnce with the
    // shared committing flag.
    for (auto [edit, commit] : {std::pair{cur.EditKfact, &MonitorPresenter::EditKfactExit},
                                std::pair{cur.EditRsense, &MonitorPresenter::EditRsenseExit}}) {
        QObject::connect(edit, &QLineEdit::returnPressed, context,
                         [this, commit] { window_.guarded([this, commit] { (this->*commit)(); }); });
        onFocusOut(edit, [this, commit] { window_.guarded([this, commit] { (this->*commit)(); }); });
    }
    connect(w_.dralm->BtnClearfaults, [this] { BtnClearfaultsClick(); });
}

void MonitorPresenter::setWindows(TForm_CurrentMeasure* currentMeasure, TForm_TempGraph* tempGraph) {
    currentMeasure_ = currentMeasure;
    tempGraph_ = tempGraph;
}

void MonitorPresenter::endTick() {
    // exchange clears the pending value, so a following tick without a temperature reading leaves
    // the bands alone.
    if (pendingBands_) showThermoBands(*std::exchange(pendingBands_, std::nullopt));
}

// ---------------------------------------------------------------------------
// Decoder results

void MonitorPresenter::showBoardType(uint8_t code) {
    // Dereferences without a check, so the code must be one that boardType knows; the decoder
    // calls this only for those codes.
    w_.Label_PW->setText(boardType(code)->label);
    // Each board type enables only its own driver menu item; the Kestro item stays disabled for
    // all three.
    w_.Pivon->setEnabled(code == kBoardTorq71A);
    w_.Torq72AE1->setEnabled(code == kBoardTorq72A);
    w_.Dralm->setEnabled(code == kBoardTorq73A);
    w_.Kestro->setEnabled(false);
}

void MonitorPresenter::showFactors(float kfact, float rsense) {
    w_.current->EditKfact->setText(QString::fromStdString(factorText(kfact)));
    w_.current->EditRsense->setText(QString::fromStdString(factorText(rsense)));
}

void MonitorPresenter::showBattery(const std::string& text) {
    tick_.setText(w_.measurements->PanelVBAT, std::string_view(text));
}

void MonitorPresenter::showCurrent(const std::string& text) {
    tick_.setText(w_.current->PanelCS, std::string_view(text));
}

void MonitorPresenter::sendToIoutBuffer(float us) {
    if (currentMeasure_) currentMeasure_->Send_to_Iout_buffer(us);
}

void MonitorPresenter::showBoardTemperature(const std::string& text, ThermoBands bands) {
    tick_.setText(w_.measurements->PanelTemperature, std::string_view(text));
    if (tick_.active()) {
        // Only the last reading of a tick is kept, so several replies in one tick repaint the
        // bands once.
        pendingBands_ = bands;  // the tick's last reading is shown at its end
        return;
    }
    showThermoBands(bands);
}

void MonitorPresenter::showThermoBands(ThermoBands bands) {
    w_.measurements->Shape17->setVisible(bands != ThermoBands::None);
    w_.measurements->Shape18->setVisible(bands == ThermoBands::Both);
}

void MonitorPresenter::showFaultPanels(const FaultPanels& p) {
    auto paint = [](QLabel* panel, const std::optional<PanelColour>& c) {
        if (!c) return;
        paintPanel(panel, *c == PanelColour::Fault  ? PanelState::Lit
                          : *c == PanelColour::Kind ? PanelState::Kind
                                                    : PanelState::Neutral);
    };
    DralmDiagnosticPanel& d = *w_.dralm;
    paint(d.Panel_FAULT_OUTA, p.faultA);
    paint(d.PanelOT_OUTA, p.overTempA);
    paint(d.PanelOC_OUTA, p.overCurrentA);
    paint(d.Panel_FAULT_OUTB, p.faultB);
    paint(d.PanelOT_OUTB, p.overTempB);
    paint(d.PanelOC_OUTB, p.overCurrentB);
}

void MonitorPresenter::applyPowerStage(uint8_t code) {
    const char* name = powerStageName(code);
    // BoardState is updated here as well as in the decoder; Label_PW is shared with the board-type
    // label, so whichever call comes later decides its text.
    if (!name) return;  // a code no power stage has changes nothing
    board_.PowerStageCode = code;
    w_.Label_PW->setText(code == kPowerNone ? "- - - - -" : name);
    // The Cordax box appears only while the Cordax power stage is fitted.
    w_.cordax->setVisible(code == kPowerCordax);
}

void MonitorPresenter::incompatibleFirmware() {
    window_.message("Connected board has no compatible Firmware", "Info", MsgIcon::None);
}

void MonitorPresenter::Temperature(uint8_t raw) {
    const PortTemperature t = portTemperature(raw);
    w_.measurements->Label_temp->setText(QString::fromStdString(t.caption));
    w_.measurements->setCoverHeight(t.coverHeight);
    // The history gets the raw byte and converts it itself.
    if (tempGraph_) tempGraph_->FrameTempHistory1->AddTemperatureSample(raw);
}

void MonitorPresenter::Temperature_Cordax(uint8_t raw) {
    w_.cordax->Edit_Cordax->setText(QString::fromStdString(cordaxText(raw)));
}

// ---------------------------------------------------------------------------
// Entries and buttons

void MonitorPresenter::commitFactor(QLineEdit* edit, float& factor, const char* caption) {
    commitOnce(committing_, [&] {
        // Example: "70000" is refused, and so is text that parses to no integer, since it counts
        // as 65535; the entry is then reset to "1" and the factor becomes 1.
        int value = factorValue(edit->text().toStdString());
        if (!factorAccepted(value)) {
            window_.message("Incorrect value, use value 1 - 65000", caption, MsgIcon::None);
            edit->setText("1");
            value = 1;
        }
        // The reference is a BoardState field, so the next current reply uses the new value.
        factor = static_cast<float>(value);
    });
}

void MonitorPresenter::EditKfactExit() { commitFactor(w_.current->EditKfact, board_.Kfact, "OTorqRureZezari"); }

void MonitorPresenter::EditRsenseExit() { commitFactor(w_.current->EditRsense, board_.Rsense, "TorqRureZezari"); }

void MonitorPresenter::SpeedButtonCSClick() {
    // The click has already latched or released the button.
    window_.send(proto::csDisable(w_.current->SpeedButtonCS->isChecked()));
}

void MonitorPresenter::Button_CurrentMeasureClick() {
    TForm_CurrentMeasure* w = currentMeasure_;
    if (!w) return;
    // The sweep keeps this copy; a factor changed later reaches it only when this button is
    // pressed again.
    w->sweep.Kfact = board_.Kfact;
    w->sweep.Rsense = board_.Rsense;
    w->show();
    w->raise();
}

void MonitorPresenter::Button_tempClick() {
    if (!tempGraph_) return;
    tempGraph_->show();
    tempGraph_->raise();
}

void MonitorPresenter::BtnClearfaultsClick() {
    window_.send(proto::clearFaults());
    DralmDiagnosticPanel& d = *w_.dralm;
    // All six panels return to neutral at once, without waiting for a bridge-fault reply.
    for (QLabel* p : {d.Panel_FAULT_OUTA, d.Panel_FAULT_OUTB, d.PanelOT_OUTA, d.PanelOT_OUTB, d.PanelOC_OUTA,
                      d.PanelOC_OUTB})
        paintPanel(p, PanelState::Neutral);
}

}  // namespace hb::monitor
