// The SPI history window: one line per SPI reply, at most 50.
#pragma once

#include <QCheckBox>
#include <QPushButton>
#include <QWidget>

#include "control/spi_history.h"
#include "ui/widgets.h"

namespace hb::control {

class TForm_CommunicationHistory : public QWidget {
public:
    explicit TForm_CommunicationHistory(QWidget* parent = nullptr);

    void SPI_History(const proto::Frame& data, const std::string& text);
    void Button1Click() { Memo_SPI->clear(); }

    ui::Memo* Memo_SPI;
    QCheckBox* CheckBox_Filter;
    QPushButton* Button1;

private:
    SpiHistoryLog log_;
};

}  // namespace hb::control
