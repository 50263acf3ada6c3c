/*
 * Builds the diagnostic area's widgets at fixed pixel positions and keeps its counter labels in
 * step with the link's counts. The constructor creates the two logs, a row of counter label pairs,
 * four console rows of five byte edits with a send button each, the five-field receive filter and
 * the adapter-tool buttons; the presenter wires those buttons later. The purge and error pairs
 * start hidden and appear only after showCounter reports a value for them, and resetCounters hides
 * them again.
 */
#include "link/ui/diagnostic_area.h"


namespace hb::link {

using namespace hb::ui;

DiagnosticArea::DiagnosticArea(QWidget* parent, const QRect& g) : QWidget(parent) {
    setObjectName("DiagnosticArea");
    setGeometry(g);
    Memo_Tx = new LogView(this, "Memo_Tx", {4, 4, 274, 150});
    Memo_Rx = new Memo(this, "Memo_Rx", {283, 4, 274, 150}, false);
    Memo_Rx->wrapInView();  // the adapter tools' long lines stay in sight

    // Every counter label shares this row, just below the two logs, which run from y 4 to y 154.
    const int y = 159;
    Label_Tx = label(this, "Label_Tx", "Tx :", {4, y, 22, 16});
    Label_Tx_Value = label(this, "Label_Tx_Value", "0", {27, y, 52, 16});
    Label_Rx = label(this, "Label_Rx", "Rx :", {80, y, 25, 16});
    Label_Rx_Value = label(this, "Label_Rx_Value", "0", {105, y, 52, 16});
    Label_Purge = label(this, "Label_Purge", "Purge :", {160, y, 40, 16});
    Label_Purge_Value = label(this, "Label_Purge_Value", "0", {201, y, 40, 16});
    Label_WriteError = label(this, "Label_WriteError", "Write error :", {244, y, 66, 16});
    Label_WriteError_Value = label(this, "Label_WriteError_Value", "0", {311, y, 44, 16});
    Label_ReadError = label(this, "Label_ReadError", "Read error :", {358, y, 64, 16});
    Label_ReadError_Value = label(this, "Label_ReadError_Value", "0", {423, y, 44, 16});
    // These pairs stay hidden until showCounter first reports their counter, so a clean session
    // shows only Tx and Rx.
    for (QLabel* l : {Label_Purge, Label_Purge_Value, Label_WriteError, Label_WriteError_Value, Label_ReadError,
                      Label_ReadError_Value})
        l->hide();
    SpeedButtonPause = button(this, "SpeedButtonPause", "Pause", {497, 156, 60, 22});
    SpeedButtonPause->setCheckable(true);

    // firstEdit sets the number in each edit's object name: row 0 gets Edit1..Edit5, row 1
    // Edit11..Edit15, row 2 Edit16..Edit20 and row 3 Edit21..Edit25, leaving Edit6..Edit10 to the
    // filter fields below.
    const char* buttonNames[] = {"Button_Send", "Button1", "Button3", "Button4"};
    const int firstEdit[] = {1, 11, 16, 21};
    // Each row starts with the same frame, 01 02 03 00 00.
    const char* defaults[] = {"01", "02", "03", "00", "00"};
    for (int row = 0; row < 4; ++row) {
        // Rows are 22 pixels apart: row 0 sits at y 183 and row 3 at y 249.
        const int ry = 183 + row * 22;
        for (int k = 0; k < 5; ++k) {
            sendEdits[row][k] = edit(this, QString("Edit%1").arg(firstEdit[row] + k), defaults[k],
                                     {4 + k * 29, ry, 27, 20}, 2);
            sendEdits[row][k]->setAlignment(Qt::AlignCenter);
        }
        sendButtons[row] = button(this, buttonNames[row], QString("Send %1").arg(row + 1), {150, ry, 58, 20});
    }
    label(this, "Label_FilterCaption", "Receive filter:", {220, 183, 90, 20});
    for (int k = 0; k < 5; ++k) {
        filterEdits[k] = edit(this, QString("Edit%1").arg(6 + k), "xx", {220 + k * 29, 205, 27, 20}, 2);
        filterEdits[k]->setAlignment(Qt::AlignCenter);
    }
    SpeedButton_Filter = button(this, "SpeedButton_Filter", "Filter", {366, 205, 58, 20});
    SpeedButton_Filter->setCheckable(true);
    Button_ClearMemo = button(this, "Button_ClearMemo", "c", {430, 205, 26, 20});
    // Filter and Pause may both be up but never both down.
    connect(SpeedButton_Filter, &QPushButton::toggled, this, [this](bool down) {
        // Only a press down acts, so the toggled(false) that the other button then emits changes
        // nothing and the two handlers do not call each other back.
        if (down) SpeedButtonPause->setChecked(false);
    });
    connect(SpeedButtonPause, &QPushButton::toggled, this, [this](bool down) {
        if (down) SpeedButton_Filter->setChecked(false);
    });

    Button_DeviceInfo = button(this, "Button_DeviceInfo", "Device Info", {220, 237, 84, 24});
    Button_ReadEEprom = button(this, "Button_ReadEEprom", "Read EE", {310, 237, 70, 24});
    Button_WriteEEprom = button(this, "Button_WriteEEprom", "Write EE", {386, 237, 70, 24});
}

// Tx and Rx are always visible, so for them only the text changes; the other three also show their
// caption and value.
void DiagnosticArea::showCounter(Counter which, int32_t value) {
    const QString text = QString::number(value);
    switch (which) {
        case Counter::Tx: Label_Tx_Value->setText(text); break;
        case Counter::Rx: Label_Rx_Value->setText(text); break;
        case Counter::Purge:
            Label_Purge_Value->setText(text);
            Label_Purge->show();
            Label_Purge_Value->show();
            break;
        case Counter::WriteError:
            Label_WriteError_Value->setText(text);
            Label_WriteError->show();
            Label_WriteError_Value->show();
            break;
        case Counter::ReadError:
            Label_ReadError_Value->setText(text);
            Label_ReadError->show();
            Label_ReadError_Value->show();
            break;
    }
}

// The values come from the record rather than being set to zero, so the labels show whatever the
// link holds after it is cleared.
void DiagnosticArea::resetCounters(const LinkCounters& c) {
    Label_Tx_Value->setText(QString::number(c.TxCount));
    Label_Rx_Value->setText(QString::number(c.RxCount));
    Label_Purge_Value->setText(QString::number(c.PurgeCount));
    Label_WriteError_Value->setText(QString::number(c.WriteErrorCount));
    Label_ReadError_Value->setText(QString::number(c.ReadErrorCount));
    for (QLabel* l : {Label_Purge, Label_Purge_Value, Label_WriteError, Label_WriteError_Value, Label_ReadError,
                      Label_ReadError_Value})
        l->hide();
}

}  // namespace hb::link
