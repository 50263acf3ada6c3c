// TForm_DriverConfig: the pre-driver's configuration registers as named settings.
// It reacts only to the user's list selections and mouse releases (and the
// watchdog box to any change); states the program sets send nothing.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QWidget>
#include <functional>

#include "control/register_map.h"

namespace hb::control {

class TForm_DriverConfig : public QWidget {
public:
    explicit TForm_DriverConfig(QWidget* parent = nullptr);

    // The dialog's part of the registers (free-wheeling comes from the main window).
    DriverSettings settings() const;
    // Shows register contents; sends nothing.
    void showSettings(const DriverSettings& s);

    std::function<void()> onUpdateRegisters;    // a user change of a register field
    std::function<void(bool)> onWatchdog;       // "Serve Watchdog" changed

    QRadioButton* RadioButton3;  // 125 kHz
    QRadioButton* RadioButton4;  // pulses train
    QComboBox* ComboBox2;        // cross-current protection time
    QCheckBox* CheckBox1;        // EXT_TS
    QComboBox* ComboBox4;        // n
    QComboBox* ComboBox5;        // m
    QLabel* Label_Vth;
    QComboBox* ComboBox3;        // V-DS threshold
    QRadioButton* RadioButton5;  // 20 V
    QRadioButton* RadioButton6;  // 29 V
    QCheckBox* CheckBox2;        // over/under recovery disable
    QRadioButton* RadioButton1;  // CSA2
    QRadioButton* RadioButton2;  // CSA1
    QComboBox* ComboBox1;        // gain
    QCheckBox* CheckBox_Watchdog;

private:
    void RadioButtonClick();
    void CheckBoxMouseUp();
};

}  // namespace hb::control
