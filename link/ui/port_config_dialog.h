// TForm_PortConfig: the serial settings of the open adapter. Each change is
// stored into the link settings and applied at once; there is no apply step.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <functional>

#include "link/link.h"

namespace hb::link {

// Item index → value tables of the four combos; -1 when the index has no value.
int32_t baudRateForItem(int index);
int dataBitsForItem(int index);
int stopBitsForItem(int index);
int parityForItem(int index);

class TForm_PortConfig : public QDialog {
public:
    explicit TForm_PortConfig(QWidget* parent = nullptr);
    void setLink(Link* link) { link_ = link; }
    // Shows the new baud rate in the main window.
    std::function<void(int32_t)> onBaudRateShown;

    void ComboBox_BaudRateChange();
    void ComboBox_DataBitsChange() { applyDataCharacteristics(); }
    void ComboBox_StopBitsChange() { applyDataCharacteristics(); }
    void ComboBox_ParityChange() { applyDataCharacteristics(); }
    void Button_OkClick() { accept(); }

    QComboBox* ComboBox_BaudRate;
    QComboBox* ComboBox_DataBits;
    QComboBox* ComboBox_StopBits;
    QComboBox* ComboBox_Parity;
    QPushButton* Button_Ok;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void applyDataCharacteristics();
    Link* link_ = nullptr;
};

}  // namespace hb::link
