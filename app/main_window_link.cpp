// TForm_Main: the board link as the window shows it. The start-up handshake,
// the receive tick that shows what it read once at its end, the polling, the
// link's lamp, texts, counters and logs, and the capture into a driving profile.
#include <QAction>
#include <QCheckBox>
#include <utility>

#include "app/about_box.h"
#include "app/main_window.h"
#include "control/ui/control_groups.h"
#include "control/ui/control_windows.h"
#include "link/ui/diagnostic_area.h"
#include "profiles/ui/offline_cmd_editor.h"
#include "ui/widgets.h"

namespace hb::app {

using namespace hb::ui;
using link::ConnectionState;

void TForm_Main::START_Application() {
    Timer_OfflineMode.stop();
    send(proto::stopOffline());
    if (windows_.offlineEditor && windows_.offlineEditor->isVisible()) windows_.offlineEditor->close();
    Label_OfflineMode->hide();
    Mode_Online->setChecked(true);
    Mode_Offline->setChecked(false);
    Timer_DIA_REG.start();
    board_.DaughterBoardCode = monitor::kCodeNotSeen;
    CheckBox_ReadPort->setChecked(true);
    send(proto::readMivraVersion());
    send(proto::readNumberOfProject());
    send(proto::readPortStatus());
}

void TForm_Main::FormShow() {
    OpenPort();
    send(proto::checkTorq());
    DaughterBoard_Pivon();
    TimerMeasurement.start();
}

void TForm_Main::FormClose() {
    TimerMeasurement.stop();
    ClosePort();
}

void TForm_Main::ResetCommunication1Click() { link_.reconnect(); }

void TForm_Main::StatusBar1DblClick() {
    setFixedHeight(height() > 600 ? kNormalHeight : kDiagnosticHeight);
}

void TForm_Main::About1Click() {
    if (windows_.about) deps_.modal.runModal(windows_.about);
}

void TForm_Main::Timer_RxTimer() {
    Timer_Rx.stop();
    struct Restart {
        TForm_Main& m;
        ~Restart() {
            m.endBatch();
            m.Timer_Rx.start();
        }
    } restart{*this};
    beginBatch();
    link_.receivePoll();
}

void TForm_Main::beginBatch() {
    tick_.begin();
    rxLog_->beginBatch();
    txLog_->beginBatch();
    if (windows_.spiHistory) windows_.spiHistory->beginBatch();
}

void TForm_Main::endBatch() {
    if (!tick_.active()) return;
    pollBatch_ = false;
    rxLog_->flush();
    txLog_->flush();
    if (windows_.spiHistory) windows_.spiHistory->flush();
    const link::LinkCounters& c = link_.counters();
    const std::pair<link::Counter, int32_t> counters[] = {{link::Counter::Tx, c.TxCount},
                                                          {link::Counter::Rx, c.RxCount},
                                                          {link::Counter::Purge, c.PurgeCount},
                                                          {link::Counter::WriteError, c.WriteErrorCount},
                                                          {link::Counter::ReadError, c.ReadErrorCount}};
    for (const auto& [which, value] : counters)
        if (dirtyCounters_ & (1u << static_cast<unsigned>(which))) diag->showCounter(which, value);
    dirtyCounters_ = 0;
    tick_.end();
    monitor_->endTick();
    control_->endTick();
}

void TForm_Main::TimerMeasurementTimer() {
    // The polling sends 20 requests a second, with or without a board. Their log
    // lines and counts join the next receive tick's batch, so the log takes them in
    // one edit per tick; the log and the counters are drawn at the tick's end anyway.
    if (!tick_.active() && Timer_Rx.isActive()) {
        pollBatch_ = true;
        txLog_->beginBatch();
    }
    for (const proto::Command& c : monitor::measurementStep(board_)) send(c);
}

void TForm_Main::showConnectionState(ConnectionState state) {
    // Why the adapter could not be opened (absent, in use, no permission) goes
    // into the tool tips of the lamp and the status panel; the texts stay fixed.
    if (state != ConnectionState::BeforeFirstOpen) {
        QString why;
        if (state == ConnectionState::NotOpened) {
            switch (link_.driver().lastOpenFailure()) {
                case adapter::OpenFailure::NoAdapter:
                    why = QString("no adapter with the description %1").arg(link::kAdapterDescription);
                    break;
                case adapter::OpenFailure::InUse: why = "in use by another program"; break;
                case adapter::OpenFailure::NoPermission:
                    why = "no permission: join the group dialout, or log in at the seat";
                    break;
                default: why = QString::fromStdString(link_.driver().lastOpenError()); break;
            }
        }
        for (QWidget* w : {static_cast<QWidget*>(Shape_LedBoard), static_cast<QWidget*>(statusPanels_[0]),
                           static_cast<QWidget*>(Label_NoConnection)})
            if (w->toolTip() != why) w->setToolTip(why);  // a tip being read stays up across ticks
    }
    switch (state) {
        case ConnectionState::BeforeFirstOpen:
            break;
        case ConnectionState::NotOpened:
            Shape_LedBoard->setColor(colors::Red);
            statusPanels_[0]->setText(" Board not connected");
            setConfigurationEnabled(false);
            Label_BaudRate->setText("");
            Label_NoConnection->show();
            motion->Shape_start->setColor(colors::Red);
            break;
        case ConnectionState::NotResponding:
            statusPanels_[0]->setText(" Board not responding...");
            Label_NoConnection->hide();
            Shape_LedBoard->setColor(colors::Purple);
            break;
        case ConnectionState::Connected:
            Shape_LedBoard->setColor(colors::Lime);
            statusPanels_[0]->setText(" Board connected");
            setConfigurationEnabled(true);
            showBaudRate(link_.settings().BaudRate);
            Label_NoConnection->hide();
            motion->Shape_start->setColor(colors::ButtonFace);
            break;
    }
}

void TForm_Main::setConfigurationEnabled(bool on) {
    // A hidden action always reports itself disabled, so the state is kept here too.
    configurationEnabled_ = on;
    Configuration1->setEnabled(on);
}

void TForm_Main::showBaudRate(int32_t baud) { Label_BaudRate->setText(QString::asprintf(" Baud Rate : %d", baud)); }

void TForm_Main::showRevision(uint8_t r) {
    // " Mivra rev %.1f" of r / 10, written by hand: every version reply passes here.
    char text[] = " Mivra rev 000.0";
    char* p = text + 11;
    if (r >= 100) *p++ = static_cast<char>('0' + r / 100);
    if (r >= 10) *p++ = static_cast<char>('0' + r / 10 % 10);
    if (r < 10) *p++ = '0';
    *p++ = '.';
    *p++ = static_cast<char>('0' + r % 10);
    tick_.setText(statusPanels_[3], std::string_view(text, static_cast<size_t>(p - text)));
}

void TForm_Main::showCounter(link::Counter which, int32_t value) {
    if (tick_.active() || pollBatch_) {
        dirtyCounters_ |= 1u << static_cast<unsigned>(which);
        return;
    }
    // A send outside a receive tick and outside the polling's batch (a click) shows its count at once.
    diag->showCounter(which, value);
}

void TForm_Main::logSent(const std::string& line) { txLog_->addLogLine(std::string_view(line)); }

void TForm_Main::frameReceived(const proto::Frame& b) { Decode_MSG(b); }

void TForm_Main::SPI_History(const proto::Frame& block, const std::string& name) {
    if (windows_.spiHistory) windows_.spiHistory->SPI_History(block, name);
}

void TForm_Main::logReceived(const std::string& line) { rxLog_->addLogLine(std::string_view(line)); }

bool TForm_Main::pauseDown() const { return diag->pauseDown(); }

bool TForm_Main::recordingOn() const {
    return Timer_OfflineMode.isActive() && windows_.offlineEditor &&
           windows_.offlineEditor->CheckBoxOffline->isChecked();
}

void TForm_Main::addCommand(const proto::Frame& frame, const std::string& text) {
    if (windows_.offlineEditor) windows_.offlineEditor->AddCommand(frame, text);
}

}  // namespace hb::app
