// The SPI history window: one line per SPI reply, at most 50.
#pragma once

#include <QCheckBox>
#include <QPushButton>
#include <QWidget>
#include <memory>

#include "control/spi_history.h"
#include "ui/widgets.h"

namespace hb::control {

class TForm_CommunicationHistory : public QWidget {
public:
    explicit TForm_CommunicationHistory(QWidget* parent = nullptr);

    void SPI_History(const proto::Frame& data, const std::string& text);
    void Button1Click() { log_->clear(); }
    // Lines logged between these two calls are shown in one edit.
    void beginBatch() { log_->beginBatch(); }
    void flush() { log_->flush(); }

    ui::Memo* Memo_SPI = nullptr;
    QCheckBox* CheckBox_Filter;
    QPushButton* Button1;

private:
    SpiHistoryLog history_;
    std::unique_ptr<ui::BatchedLog> log_;
};

}  // namespace hb::control
