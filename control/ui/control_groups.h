// The bridge-control groups of the main window: PWM, motion, the Kestro SPI
// register area and the bridge diagram. They hold their controls; the main
// window wires the handlers.
#pragma once

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <array>

#include "control/ui/spi_register_frame.h"
#include "ui/widgets.h"

namespace hb::control {

class PwmGroup : public QGroupBox {
public:
    PwmGroup(QWidget* parent, const QRect& g);
    QSlider* TrackBar_freq;
    QLineEdit* Edit_freq;
    QSlider* TrackBar_duty;
    QLineEdit* Edit_duty;
};

// Start/Stop with its indicator, rotation, free-wheeling, brakes, enable pin and
// the driver configuration button. Children are placed in main-window coordinates.
class MotionGroup {
public:
    explicit MotionGroup(QWidget* parent);
    ui::ShapeWidget* Shape_start;
    QPushButton* Button_start;
    QGroupBox* GroupBox_rotation;
    QRadioButton* RadioButton_forward;
    QRadioButton* RadioButton_reverse;
    QGroupBox* GroupBox_free;
    QRadioButton* RadioButton_high;
    QRadioButton* RadioButton_low;
    QGroupBox* GroupBoxBrake;
    QRadioButton* RadioButton1;
    QRadioButton* RadioButton2;
    QGroupBox* GroupBox3;
    ui::LedCheckBox* VrCheckLed1;
    ui::LedCheckBox* VrCheckLed2;
    QGroupBox* GroupBox_Enable;
    QLabel* Panel_Enable;
    QPushButton* Button_config;
};

// The Kestro pre-driver area: identification, configuration and status registers.
class KestroSpiPanel : public QWidget {
public:
    KestroSpiPanel(QWidget* parent, const QRect& g);
    QLabel* Panel_SPI_FID;
    QLabel* Panel_SPI_PC;
    QLabel* Panel_SPI_SVC;
    QLabel* Panel_SPI_IDH;
    QPushButton* Button_ReadDeviceInfo;
    QGroupBox* GroupBox_ConfigRegisters;
    QGroupBox* GroupBox_StatusRegisters;
    TFrameSPIRegister* FrameSPIRegister1;
    TFrameSPIRegister* FrameSPIRegister2;
    TFrameSPIRegister* FrameSPIRegister3;
    // The three configuration registers, register 1 first.
    const std::array<TFrameSPIRegister*, 3>& configFrames() const { return configFrames_; }
    TFrameSPIRegister* FrameSPIRegister_GlobalStatus;
    TFrameSPIRegister* FrameSPIRegister_Status;
    ui::Lamp* Shape_status_Kestro;
    QCheckBox* CheckBox_ReadStatusPeriodically_Kestro;
    QPushButton* Button_Kestro_ReadStatus;

private:
    std::array<TFrameSPIRegister*, 3> configFrames_{};
};

// The H-bridge schematic: four stacked pictures, static labels, input labels and
// the brake marks.
class BridgeDiagram : public QWidget {
public:
    BridgeDiagram(QWidget* parent, const QRect& g);
    std::array<QLabel*, 4> Image_H_Bridge{};  // Image_H_Bridge_1 .. _4
    QLabel* Label_IN1;
    QLabel* Label_IN2;
    ui::ShapeWidget* Shape2;  // brake GND mark
    QLabel* Label26;
    ui::ShapeWidget* Shape3;  // brake VCC mark
    QLabel* Label27;
};

}  // namespace hb::control
