// The diagnostic area below the main window's normal area: the sent and received
// logs with their counters, the frame console, the receive filter and the
// adapter tools.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <array>

#include "link/link.h"
#include "ui/log_view.h"
#include "ui/widgets.h"

namespace hb::link {

class DiagnosticArea : public QWidget {
public:
    DiagnosticArea(QWidget* parent, const QRect& g);

    static constexpr int kHeight = 270;

    ui::LogView* Memo_Tx;
    ui::Memo* Memo_Rx;
    QLabel* Label_Tx;
    QLabel* Label_Tx_Value;
    QLabel* Label_Rx;
    QLabel* Label_Rx_Value;
    QLabel* Label_Purge;
    QLabel* Label_Purge_Value;
    QLabel* Label_WriteError;
    QLabel* Label_WriteError_Value;
    QLabel* Label_ReadError;
    QLabel* Label_ReadError_Value;
    QPushButton* SpeedButtonPause;
    QPushButton* SpeedButton_Filter;
    QPushButton* Button_ClearMemo;
    // Send rows 1..4: five byte edits and the send button each.
    std::array<std::array<QLineEdit*, 5>, 4> sendEdits{};
    std::array<QPushButton*, 4> sendButtons{};  // Button_Send, Button1, Button3, Button4
    std::array<QLineEdit*, 5> filterEdits{};    // Edit6 .. Edit10
    QPushButton* Button_DeviceInfo;
    QPushButton* Button_ReadEEprom;
    QPushButton* Button_WriteEEprom;

    // Shows a counter's value; error and purge counters also show their label pair.
    void showCounter(Counter which, int32_t value);
    // Shows every counter of the record and hides the error and purge pairs.
    void resetCounters(const LinkCounters& c);
    bool pauseDown() const { return SpeedButtonPause->isChecked(); }
};

}  // namespace hb::link
