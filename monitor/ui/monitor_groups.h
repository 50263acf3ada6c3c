// The monitoring groups of the main window: battery voltage and temperature with
// the thermometer, current measurement, the two diagnostic panels and the Cordax
// sensor box.
#pragma once

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ui/widgets.h"

namespace hb::monitor {

class BatteryTemperatureGroup : public QWidget {
public:
    BatteryTemperatureGroup(QWidget* parent, const QRect& g);
    QLabel* PanelVBAT;
    QLabel* PanelTemperature;
    QLabel* Label_temp;
    ui::ShapeWidget* Shape17;  // orange band, units 28..50
    ui::ShapeWidget* Shape18;  // red band, units 0..28
    QWidget* Panel_temp;       // cover hanging from the top of the tube
    // Places the cover: h units from the tube's top (0 or less: no cover).
    void setCoverHeight(int h);
    int coverHeight() const { return cover_; }

private:
    int tubeTop_ = 0;
    int cover_ = 9;
};

class CurrentMeasurementGroup : public QGroupBox {
public:
    CurrentMeasurementGroup(QWidget* parent, const QRect& g);
    QPushButton* SpeedButtonCS;
    QLineEdit* EditKfact;
    QLineEdit* EditRsense;
    QLabel* PanelCS;
    QPushButton* Button_CurrentMeasure;
};

class DralmDiagnosticPanel : public QWidget {
public:
    DralmDiagnosticPanel(QWidget* parent, const QRect& g);
    QLabel* Panel_FAULT_OUTA;
    QLabel* Panel_FAULT_OUTB;
    QLabel* PanelOT_OUTA;
    QLabel* PanelOT_OUTB;
    QLabel* PanelOC_OUTA;
    QLabel* PanelOC_OUTB;
    QPushButton* BtnClearfaults;
};

class KestroDiagnosticPanel : public QWidget {
public:
    KestroDiagnosticPanel(QWidget* parent, const QRect& g);
    QLabel* Panel_OverCurrent;
    QLabel* Panel_ThermalWarning;
    QLabel* Panel_ThermalShutDown;
    QLabel* Panel_OverVoltage;
    QLabel* Panel_UnderVoltage;
    QLabel* Panel_OverTempExt;
    QLabel* Panel_ChargePump;
    QPushButton* Button_ClearErrorFlag;
};

class CordaxGroup : public QGroupBox {
public:
    CordaxGroup(QWidget* parent, const QRect& g);
    QLineEdit* Edit_Cordax;
};

}  // namespace hb::monitor
