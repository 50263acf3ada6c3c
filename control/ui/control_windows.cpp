/*
 * Builds the SPI history window and adds SPI replies to its log. For each frame, SpiHistoryLog
 * decides from the frame, its text, the log's current line count and the Filter box whether the
 * log is cleared first and whether a line is added. BatchedLog then makes those edits to Memo_SPI.
 */
#include "control/ui/control_windows.h"

namespace hb::control {

using namespace hb::ui;

TForm_CommunicationHistory::TForm_CommunicationHistory(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("Form_CommunicationHistory");
    setWindowTitle("SPI History");
    setFixedSize(460, 380);
    Memo_SPI = new Memo(this, "Memo_SPI", {8, 8, 444, 328}, false);
    log_ = std::make_unique<BatchedLog>(Memo_SPI);
    CheckBox_Filter = checkBox(this, "CheckBox_Filter", "Filter", {10, 346, 80, 22}, false);
    Button1 = button(this, "Button1", "Clear", {372, 344, 80, 26});
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
}

void TForm_CommunicationHistory::SPI_History(const proto::Frame& data, const std::string& text) {
    const SpiHistoryLog::Action a = history_.add(data, text, log_->lineCount(), CheckBox_Filter->isChecked());
    if (a.clearFirst) log_->clear();
    if (a.append) log_->addLine(QString::fromStdString(a.line));
}

}  // namespace hb::control
