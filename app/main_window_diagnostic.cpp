// TForm_Main: the diagnostic area's frame console, clear button and adapter
// tools, and the port settings dialog.
#include <QAction>
#include <QLineEdit>
#include <QPushButton>

#include "app/main_window.h"
#include "link/frame_console.h"
#include "link/ui/diagnostic_area.h"
#include "link/ui/port_config_dialog.h"
#include "util/format.h"

namespace hb::app {

using namespace hb::ui;

void TForm_Main::wireDiagnostic() {
    // The four send buttons are indexed 0..3 in sendButtons.
    wire(diag->sendButtons[0], &QPushButton::clicked, &TForm_Main::Button_SendClick);
    wire(diag->sendButtons[1], &QPushButton::clicked, &TForm_Main::Button1Click);
    wire(diag->sendButtons[2], &QPushButton::clicked, &TForm_Main::Button3Click);
    wire(diag->sendButtons[3], &QPushButton::clicked, &TForm_Main::Button4Click);
    wire(diag->Button_ClearMemo, &QPushButton::clicked, &TForm_Main::Button_ClearMemoClick);
    wire(diag->Button_DeviceInfo, &QPushButton::clicked, &TForm_Main::Button_DeviceInfoClick);
    wire(diag->Button_ReadEEprom, &QPushButton::clicked, &TForm_Main::Button_ReadEEpromClick);
    wire(diag->Button_WriteEEprom, &QPushButton::clicked, &TForm_Main::Button_WriteEEpromClick);
    wire(Configuration1, &QAction::triggered, &TForm_Main::Configuration1Click);
}

void TForm_Main::sendRow(int row) {
    std::array<std::string, 5> edits;
    // Each row has five edits. They are read as text and passed to parseSendRow together.
    for (int k = 0; k < 5; ++k) edits[k] = diag->sendEdits[row][k]->text().toStdString();
    // A row that parses is sent as one frame tagged as console text. Any other row shows a
    // message, and nothing is sent.
    if (const auto frame = link::parseSendRow(edits)) {
        send({*frame, proto::kConsoleText});
        return;
    }
    deps_.notifier.message(this, "Text did not contain valid hexadecimal characters ('0'..'F')", "FTDI",
                           MsgIcon::Exclamation);
}

void TForm_Main::Button_ClearMemoClick() {
    // The counters are cleared before the display is reset, so resetCounters shows the cleared
    // values.
    link_.clearCounters();
    diag->Memo_Tx->clear();
    diag->Memo_Rx->clear();
    diag->resetCounters(link_.counters());
}

void TForm_Main::Configuration1Click() {
    if (windows_.portConfig) deps_.modal.runModal(windows_.portConfig);
}

void TForm_Main::Button_DeviceInfoClick() {
    adapter::DeviceInfo info;
    // If the device info call fails, the Rx memo is left as it was.
    if (link_.driver().getDeviceInfo(link_.handle(), &info) != adapter::kOk) return;
    Memo* memo = diag->Memo_Rx;
    memo->clear();
    if (const std::string type = link::deviceTypeLine(info.type); !type.empty())
        memo->addLine(QString::fromStdString(type));
    // The id is printed as eight hex digits, and VID and PID are its first and last four. For
    // example, 0x12345678 shows VID 1234 and PID 5678.
    const QString id = QString::asprintf("%08X", info.id);
    auto line = [memo](const QString& text) {
        memo->appendText(text);
        memo->addLine("");  // ends the line
    };
    if (info.idKnown) {  // an adapter that reports no id shows none
        line(" VID : " + id.left(4));
        line(" PID : " + id.right(4));
    }
    // The adapter's own texts may hold control bytes: they are shown escaped.
    line(" Serial number : " + QString::fromStdString(link::shownAdapterText(info.serial)));
    line(" Description : " + QString::fromStdString(link::shownAdapterText(info.description)));
}

void TForm_Main::Button_ReadEEpromClick() {
    uint8_t buffer[64];
    uint32_t got = 0;
    Memo* memo = diag->Memo_Rx;
    // On a failed read the memo keeps its text, and the failure line is appended to it.
    if (link_.driver().eeUserAreaRead(link_.handle(), buffer, sizeof buffer, &got) != adapter::kOk) {
        memo->appendText("EEPROM read failed!");
        memo->addLine("");
        // A real adapter says why (no permission for its USB device, a chip not
        // known, a damaged EEPROM): on the next line.
        if (const std::string why = link_.driver().lastEepromError(); !why.empty()) {
            memo->appendText(QString::fromStdString(why));
            memo->addLine("");
        }
        return;
    }
    // got is capped at the buffer's 64 bytes, so formatting never reads past it.
    got = std::min<uint32_t>(got, sizeof buffer);
    memo->clear();
    memo->appendText(QString::fromStdString(link::eepromHeader(got)));
    memo->addLine(QString::fromStdString(link::eepromBytes(buffer, got)));
    memo->addLine("");
}

void TForm_Main::Button_WriteEEpromClick() {
    Memo* memo = diag->Memo_Rx;
    uint32_t size = 0;
    // A size that cannot be read is no size: nothing is written.
    const bool sizeKnown = link_.driver().eeUserAreaSize(link_.handle(), &size) == adapter::kOk;
    const link::EepromText text = link::parseEepromText(memo->toPlainText().toStdString());
    // Text without the parentheses stops here, before any write is tried.
    if (!text.parenthesesFound) {
        memo->addLine("Not find '(' or ')'");
        return;
    }
    // The write is tried only when the size is known and the parsed byte count equals it. For
    // example, 63 bytes against a 64-byte area reports failure without writing.
    const bool written = sizeKnown && text.bytes.size() == size &&
                         link_.driver().eeUserAreaWrite(link_.handle(), text.bytes.data(), size) == adapter::kOk;
    memo->addLine(written ? "Write to EEPROM = OK" : "Write to EEPROM not successful !");
    // The driver's error text is added only after a failure, and only when it is not empty.
    if (const std::string why = link_.driver().lastEepromError(); !written && !why.empty())
        memo->addLine(QString::fromStdString(why));
}

}  // namespace hb::app
