// MonitorPresenter: what the board reports, shown on the window. Battery,
// current and temperature readings with the thermometer, the current-sense
// factors, the board type, power stage and Cordax sensor, the half-bridge fault
// panels with their clear button, and the feeding of the current and
// temperature charts. It wires its groups itself; the window forwards the
// decoder's results here.
#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "link/protocol.h"
#include "monitor/board_state.h"
#include "monitor/reply_decoder.h"
#include "ui/seams.h"
#include "ui/tick_batch.h"

class QAction;
class QLineEdit;
class QLabel;
class QPushButton;

namespace hb::monitor {

class BatteryTemperatureGroup;
class CordaxGroup;
class CurrentMeasurementGroup;
class DralmDiagnosticPanel;
class TForm_CurrentMeasure;
class TForm_TempGraph;

// What the monitor presenter uses of the window that composes it.
class MonitorWindow {
public:
    virtual void send(const proto::Command& c) = 0;
    virtual void message(const QString& text, const QString& caption, ui::MsgIcon icon) = 0;
    // Runs a handler; an error escaping it is reported and the program goes on.
    virtual void guarded(const std::function<void()>& handler) = 0;

protected:
    ~MonitorWindow() = default;
};

// The widgets the presenter shows into; the board-type menu items among them.
struct MonitorWidgets {
    BatteryTemperatureGroup* measurements;
    CurrentMeasurementGroup* current;
    DralmDiagnosticPanel* dralm;
    CordaxGroup* cordax;
    QLabel* Label_PW;
    QPushButton* Button_temp;
    QAction* Pivon;
    QAction* Torq72AE1;
    QAction* Dralm;
    QAction* Kestro;
};

class MonitorPresenter {
public:
    // `committing` is the window's flag that keeps an entry from committing twice;
    // `tick` collects what a receive tick shows.
    MonitorPresenter(const MonitorWidgets& w, BoardState& board, ui::TickBatch& tick, bool& committing,
                     MonitorWindow& window);

    void setWindows(TForm_CurrentMeasure* currentMeasure, TForm_TempGraph* tempGraph);
    // Shows what the receive tick held back: the thermometer bands.
    void endTick();

    // Decoder results.
    void showBoardType(uint8_t code);
    void showFactors(float kfact, float rsense);
    void showBattery(const std::string& text);
    void showCurrent(const std::string& text);
    void sendToIoutBuffer(float senseVolts);
    void showBoardTemperature(const std::string& text, ThermoBands bands);
    void showFaultPanels(const FaultPanels& panels);
    void applyPowerStage(uint8_t code);
    void incompatibleFirmware();
    void Temperature(uint8_t raw);
    void Temperature_Cordax(uint8_t raw);

    // Entries and buttons.
    void EditKfactExit();
    void EditRsenseExit();
    void SpeedButtonCSClick();
    void Button_CurrentMeasureClick();
    void Button_tempClick();
    void BtnClearfaultsClick();

private:
    void wire();
    void showThermoBands(ThermoBands bands);
    // Commits a current-sense factor edit; refused text shows the message and becomes "1".
    void commitFactor(QLineEdit* edit, float& factor, const char* caption);

    MonitorWidgets w_;
    BoardState& board_;
    ui::TickBatch& tick_;
    bool& committing_;
    MonitorWindow& window_;
    TForm_CurrentMeasure* currentMeasure_ = nullptr;
    TForm_TempGraph* tempGraph_ = nullptr;
    std::optional<ThermoBands> pendingBands_;
};

}  // namespace hb::monitor
