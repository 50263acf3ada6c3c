/*
 * Carries out the diagnostic area's actions against the link and the window that composes it. The
 * constructor routes each button click through the window's guarded runner. Console rows are
 * parsed and sent with the console text, Filter decides for each received block whether it is
 * logged, and the adapter tools call the driver through the link's handle, writing their output
 * into the received log, which Write EE also reads as its input. The port settings item opens a
 * dialog only after setPortConfig has supplied one.
 */
#include "link/ui/diagnostic_presenter.h"

#include <QPushButton>
#include <algorithm>

#include "link/frame_console.h"
#include "link/ui/diagnostic_area.h"
#include "link/ui/port_config_dialog.h"

namespace hb::link {

DiagnosticPresenter::DiagnosticPresenter(DiagnosticArea& area, Link& link, DiagnosticWindow& window,
                                         ui::ModalRunner& modal)
    : area_(area), link_(link), window_(window), modal_(modal) {
    // The area is the connection's context object, so each connection ends with the area.
    auto wire = [this](QPushButton* b, std::function<void()> handler) {
        QObject::connect(b, &QPushButton::clicked, &area_, [this, handler] { window_.guarded(handler); });
    };
    // row is captured by value, so each of the four buttons sends its own row.
    for (int row = 0; row < 4; ++row) wire(area.sendButtons[row], [this, row] { sendRow(row); });
    wire(area.Button_ClearMemo, [this] { Button_ClearMemoClick(); });
    wire(area.Button_DeviceInfo, [this] { Button_DeviceInfoClick(); });
    wire(area.Button_ReadEEprom, [this] { Button_ReadEEpromClick(); });
    wire(area.Button_WriteEEprom, [this] { Button_WriteEEpromClick(); });
}

// A null dialog detaches it, and Configuration1Click then does nothing; a real dialog receives the
// link and forwards its baud changes to the window.
void DiagnosticPresenter::setPortConfig(TForm_PortConfig* dialog) {
    portConfig_ = dialog;
    if (!dialog) return;
    dialog->setLink(&link_);
    dialog->onBaudRateShown = [this](int32_t baud) { window_.showBaudRate(baud); };
}

void DiagnosticPresenter::sendRow(int row) {
    std::array<std::string, 5> edits;
    for (int k = 0; k < 5; ++k) edits[k] = area_.sendEdits[row][k]->text().toStdString();
    // When parseSendRow yields no frame, nothing is sent and the message box explains why.
    if (const auto frame = parseSendRow(edits)) {
        window_.send({*frame, proto::kConsoleText});
        return;
    }
    window_.message("Text did not contain valid hexadecimal characters ('0'..'F')", "FTDI", ui::MsgIcon::Exclamation);
}

bool DiagnosticPresenter::Filter(const proto::Frame& block) const {
    // With the Filter button up, every block is logged; the patterns are read anew on each call,
    // so an edit takes effect at the next block.
    if (!area_.SpeedButton_Filter->isChecked()) return true;
    std::array<std::string, 5> patterns;
    for (size_t i = 0; i < 5; ++i) patterns[i] = area_.filterEdits[i]->text().toStdString();
    return filterAccepts(patterns, block);
}

void DiagnosticPresenter::Button_ClearMemoClick() {
    // The link's counters are cleared first so that resetCounters shows the cleared record.
    link_.clearCounters();
    area_.Memo_Tx->clear();
    area_.Memo_Rx->clear();
    area_.resetCounters(link_.counters());
}

void DiagnosticPresenter::Configuration1Click() {
    if (portConfig_) modal_.runModal(portConfig_);
}

void DiagnosticPresenter::Button_DeviceInfoClick() {
    adapter::DeviceInfo info;
    // When the query fails, the log keeps its content and nothing is shown.
    if (link_.driver().getDeviceInfo(link_.handle(), &info) != adapter::kOk) return;
    ui::Memo* memo = area_.Memo_Rx;
    memo->clear();
    if (const std::string type = deviceTypeLine(info.type); !type.empty()) memo->addLine(QString::fromStdString(type));
    // The eight hex digits split in two: an id of 0x12345678 shows VID 1234 and PID 5678.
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
    line(" Serial number : " + QString::fromStdString(shownAdapterText(info.serial)));
    line(" Description : " + QString::fromStdString(shownAdapterText(info.description)));
}

void DiagnosticPresenter::Button_ReadEEpromClick() {
    uint8_t buffer[64];
    uint32_t got = 0;
    ui::Memo* memo = area_.Memo_Rx;
    // A failed read leaves the log's content in place and appends the message below it.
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
    // The count is capped at the buffer size, so a larger count from the driver never makes
    // eepromBytes read beyond the 64 bytes.
    got = std::min<uint32_t>(got, sizeof buffer);
    memo->clear();
    memo->appendText(QString::fromStdString(eepromHeader(got)));
    memo->addLine(QString::fromStdString(eepromBytes(buffer, got)));
    memo->addLine("");
}

void DiagnosticPresenter::Button_WriteEEpromClick() {
    ui::Memo* memo = area_.Memo_Rx;
    uint32_t size = 0;
    // A size that cannot be read is no size: nothing is written.
    const bool sizeKnown = link_.driver().eeUserAreaSize(link_.handle(), &size) == adapter::kOk;
    // The whole received log is parsed, so the text Read EE placed there, edited by hand, is what
    // gets written.
    const EepromText text = parseEepromText(memo->toPlainText().toStdString());
    if (!text.parenthesesFound) {
        memo->addLine("Not find '(' or ')'");
        return;
    }
    // The count must equal the user area size exactly; with 63 bytes parsed for a size of 64, the
    // write call is never made and the failure line appears.
    const bool written = sizeKnown && text.bytes.size() == size &&
                         link_.driver().eeUserAreaWrite(link_.handle(), text.bytes.data(), size) == adapter::kOk;
    memo->addLine(written ? "Write to EEPROM = OK" : "Write to EEPROM not successful !");
    // The driver's reason is shown only after a failed write.
    if (const std::string why = link_.driver().lastEepromError(); !written && !why.empty())
        memo->addLine(QString::fromStdString(why));
}

}  // namespace hb::link
