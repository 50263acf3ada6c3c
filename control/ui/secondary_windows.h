// Secondary windows of bridge control: the SPI history and the driver configuration.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QWidget>

namespace hb::control {

class TForm_CommunicationHistory : public QWidget {
public:
    explicit TForm_CommunicationHistory(QWidget* parent = nullptr);
};

class TForm_DriverConfig : public QWidget {
public:
    explicit TForm_DriverConfig(QWidget* parent = nullptr);
    QComboBox* ComboBox4;  // n
    QComboBox* ComboBox5;  // m
    QLabel* Label_Vth;
};

}  // namespace hb::control
