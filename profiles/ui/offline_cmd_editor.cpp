/*
 * Builds the profile editor window at fixed coordinates and ties its buttons, edit boxes, grid and
 * playback timer to one ProfileTable. The table is shown through a ProfileTableModel and mirrored
 * line by line in the text log pane. Every edit goes to the table first and the view is refreshed
 * afterwards, with table.SelectedRow kept as the current row across refreshes. Opening a file
 * reads and parses it aside before Init/Clear empties the table and the board's offline buffer.
 * Online playback advances a PlaybackStepper one row per timer tick, and the host_ services are
 * used only when they are set.
 */
#include "profiles/ui/offline_cmd_editor.h"

#include <QHeaderView>
#include <cctype>
#include <QPalette>
#include <QShowEvent>
#include <QStyle>

#include "profiles/comma_text.h"
#include "profiles/profile_file.h"
#include "profiles/ui/profile_table_model.h"
#include "ui/widgets.h"
#include "util/format.h"
#include "util/number.h"

namespace hb::profiles {

using namespace hb::ui;

namespace {
// The minimum gap in milliseconds between two played rows.
constexpr int kPlaybackTickMs = 200;
}  // namespace

TForm_OfflineCmdEditor::TForm_OfflineCmdEditor(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("Form_OfflineCmdEditor");
    setWindowTitle("Driving Profiles");
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    // The size is fixed because every child below is placed at absolute coordinates.
    setFixedSize(600, 484);

    BitBtn_Open = button(this, "BitBtn_Open", "", {8, 6, 34, 28});
    BitBtn_Open->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    BitBtn_Open->setToolTip("Open a driving profile");
    BitBtn_Save = button(this, "BitBtn_Save", "", {46, 6, 34, 28});
    BitBtn_Save->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    BitBtn_Save->setToolTip("Save the driving profile");
    CheckBoxOffline = checkBox(this, "CheckBoxOffline", "Rec commands", {94, 10, 120, 20}, false);
    QPalette red = CheckBoxOffline->palette();
    red.setColor(QPalette::WindowText, colors::Red);
    CheckBoxOffline->setPalette(red);
    CheckBoxOnTop = checkBox(this, "CheckBoxOnTop", "Allways on top", {222, 10, 130, 20}, true);
    Button_Play = button(this, "Button_Play", "Play Online", {496, 6, 96, 28});

    // The log pane and the grid share one area. The grid is created second, so as the later
    // sibling it is drawn above the pane.
    const QRect tableArea{8, 40, 584, 370};
    Memo_OfflineCmdEditor = new QPlainTextEdit(this);
    Memo_OfflineCmdEditor->setObjectName("Memo_OfflineCmdEditor");
    Memo_OfflineCmdEditor->setGeometry(tableArea);
    StringGrid_cmd = new QTableView(this);
    StringGrid_cmd->setObjectName("StringGrid_cmd");
    StringGrid_cmd->setGeometry(tableArea);
    // The model reads the table member directly, which is why the destructor deletes it
    // explicitly.
    model_ = new ProfileTableModel(table, this);
    StringGrid_cmd->setModel(model_);
    StringGrid_cmd->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid_cmd->setTabKeyNavigation(true);
    StringGrid_cmd->verticalHeader()->setDefaultSectionSize(19);
    StringGrid_cmd->verticalHeader()->setMinimumWidth(36);
    StringGrid_cmd->horizontalHeader()->setDefaultSectionSize(58);
    StringGrid_cmd->horizontalHeader()->setStretchLastSection(true);
    StringGrid_cmd->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                    QAbstractItemView::AnyKeyPressed);
    // Moving the grid's current cell moves table.SelectedRow with it, translated from model row to
    // table row.
    connect(StringGrid_cmd->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid()) StringGrid_cmdSelectCell(ProfileTableModel::tableRow(current.row()));
            });

    Button_Clear = button(this, "Button_Clear", "Init/Clear", {8, 418, 90, 26});
    ButtonInsert = button(this, "ButtonInsert", "Insert row", {104, 418, 90, 26});
    ButtonDeleteRow = button(this, "ButtonDeleteRow", "Delete row", {200, 418, 90, 26});
    Button_Delay = button(this, "Button_Delay", "Insert Delay", {316, 418, 96, 26});
    Edit_Delay = edit(this, "Edit_Delay", "1", {418, 420, 60, 22});
    label(this, "Label_ms", "ms", {482, 420, 24, 22});
    label(this, "Label_Repeat", "Repeat", {8, 454, 46, 20});
    Edit_Repeat = edit(this, "Edit_Repeat", "1", {56, 452, 60, 22});
    label(this, "Label_RepeatNote", "(Repeat = 0 -> Infinite loop)", {122, 454, 200, 20});
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setGeometry(330, 454, 262, 20);
    ProgressBar1->setRange(0, 1);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    Button1 = button(this, "Button1", "Send to Micro", {8, 484, 110, 26});
    Button2 = button(this, "Button2", "Play Offline Mode", {124, 484, 130, 26});
    Button3 = button(this, "Button3", "Stop Offline Mode", {260, 484, 130, 26});
    // Download and offline playback stay hidden, but their handlers are still connected below.
    for (QPushButton* b : {Button1, Button2, Button3}) b->hide();

    TimerSendOnlineCommand.setObjectName("TimerSendOnlineCommand");
    TimerSendOnlineCommand.setInterval(kPlaybackTickMs);
    TimerSendOnlineCommand.setTimerType(Qt::PreciseTimer);

    // Binds a button's click to a member handler through a member-function pointer.
    auto on = [this](QPushButton* b, void (TForm_OfflineCmdEditor::*h)()) {
        connect(b, &QPushButton::clicked, this, [this, h] { (this->*h)(); });
    };
    on(Button_Clear, &TForm_OfflineCmdEditor::Button_ClearClick);
    on(ButtonInsert, &TForm_OfflineCmdEditor::ButtonInsertClick);
    on(ButtonDeleteRow, &TForm_OfflineCmdEditor::ButtonDeleteRowClick);
    on(Button_Delay, &TForm_OfflineCmdEditor::Button_DelayClick);
    on(BitBtn_Open, &TForm_OfflineCmdEditor::BitBtn_OpenClick);
    on(BitBtn_Save, &TForm_OfflineCmdEditor::BitBtn_SaveClick);
    on(Button_Play, &TForm_OfflineCmdEditor::Button_PlayClick);
    on(Button1, &TForm_OfflineCmdEditor::Button1Click);
    on(Button2, &TForm_OfflineCmdEditor::Button2Click);
    on(Button3, &TForm_OfflineCmdEditor::Button3Click);
    connect(CheckBoxOnTop, &QCheckBox::clicked, this, [this] { CheckBoxOnTopClick(); });
    connect(Edit_Repeat, &QLineEdit::returnPressed, this, [this] { Edit_RepeatKeyPress(); });
    connect(Edit_Delay, &QLineEdit::returnPressed, this, [this] { Edit_DelayKeyPress(); });
    // Both boxes are committed on Enter and again when focus leaves them. Both paths go through
    // commitOnce, which uses the shared committing_ flag.
    onFocusOut(Edit_Repeat, [this] { Edit_RepeatExit(); });
    onFocusOut(Edit_Delay, [this] { Edit_DelayExit(); });
    connect(&TimerSendOnlineCommand, &QTimer::timeout, this, [this] { TimerSendOnlineCommandTimer(); });
}

TForm_OfflineCmdEditor::~TForm_OfflineCmdEditor() {
    // The view and its model read the table: they go before it does.
    delete StringGrid_cmd;
    delete model_;
}

void TForm_OfflineCmdEditor::message(const QString& text) {
    // Without a notifier, the message is dropped.
    if (host_.notifier) host_.notifier->message(this, text, "Offline Editor", MsgIcon::None);
}

void TForm_OfflineCmdEditor::commitOnce(const std::function<void()>& commit) {
    ui::commitOnce(committing_, commit);
}

// Used after any change that may add, remove or move rows; the selection is restored from
// table.SelectedRow.
void TForm_OfflineCmdEditor::refreshTable() {
    model_->refresh();
    setCurrentRow(table.SelectedRow);
}

void TForm_OfflineCmdEditor::setCurrentRow(int r) {
    const int column = std::max(StringGrid_cmd->currentIndex().column(), 0);
    StringGrid_cmd->setCurrentIndex(model_->index(ProfileTableModel::modelRow(r), column));
    // setCurrentIndex fires currentChanged, which also writes SelectedRow from the model index.
    // Setting SelectedRow afterwards makes r the final value.
    table.SelectedRow = r;
}

void TForm_OfflineCmdEditor::AddCommand(const proto::Frame& frame, const std::string& description) {
    const int rowsBefore = table.rowCount();
    const int r = table.AddCommand(frame, description);
    // A table that grew needs a full refresh. The selection is read before the refresh so that the
    // same row is selected again after it.
    if (table.rowCount() != rowsBefore) {
        const int selected = table.SelectedRow;
        model_->refresh();
        setCurrentRow(selected);
    } else {
        // Otherwise only the row that was written is redrawn.
        model_->rowChanged(r);
    }
    // The newest log line is the one AddCommand just added.
    Memo_OfflineCmdEditor->appendPlainText(QString::fromStdString(table.log.back()));
}

void TForm_OfflineCmdEditor::Button_ClearClick() {
    Memo_OfflineCmdEditor->clear();
    table.initClear();
    refreshTable();
    // Besides the window, this also clears the board's offline buffer.
    send(proto::clearOfflineBuffer());
}

void TForm_OfflineCmdEditor::FormShow() {
    // Only an empty profile is reset on show, so a loaded or recorded profile survives hiding and
    // showing the window again.
    if (table.CommandCount > 0) return;
    table.reset();
    refreshTable();
}

void TForm_OfflineCmdEditor::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Spontaneous show events come from the window system, such as when the window is
    // un-minimised; only show events triggered by the program reset the profile.
    if (!e->spontaneous()) FormShow();
}

void TForm_OfflineCmdEditor::Button_DelayClick() {
    const int v = delayValue(Edit_Delay->text().toStdString());
    // A delay row has G_ID 0x10 and carries the milliseconds big-endian in D_HI and D_LO: 1500 ms
    // gives 0x05, 0xDC.
    const proto::Frame f{0x01, 0x10, 0x04, static_cast<uint8_t>((v >> 8) & 0xFF), static_cast<uint8_t>(v & 0xFF)};
    AddCommand(f, format("Delay %d ms", v));
}

void TForm_OfflineCmdEditor::ButtonInsertClick() {
    table.insertRow();
    refreshTable();
}

void TForm_OfflineCmdEditor::ButtonDeleteRowClick() {
    if (table.SelectedRow <= 0) return;
    table.deleteRow();
    refreshTable();
}

// Only the table's record of the selected row changes; the view already shows that row.
void TForm_OfflineCmdEditor::StringGrid_cmdSelectCell(int r) { table.SelectedRow = r; }

void TForm_OfflineCmdEditor::Edit_RepeatExit() {
    commitOnce([this] {
        // For a refused value, applyRepeatText has already set RepeatCount to 1, matching the "1"
        // put back in the box.
        if (table.applyRepeatText(Edit_Repeat->text().toStdString())) return;
        message("Incorrect value, use value 0 - 65000");
        Edit_Repeat->setText("1");
    });
}

void TForm_OfflineCmdEditor::Edit_DelayExit() {
    commitOnce([this] {
        // A refused delay changes no state; only the box is reset to "1".
        if (delayEntryAccepted(Edit_Delay->text().toStdString())) return;
        message("Incorrect value, use value 1 - 65000");
        Edit_Delay->setText("1");
    });
}

void TForm_OfflineCmdEditor::CheckBoxOnTopClick() {
    const bool wasVisible = isVisible();
    // In Qt, changing the window flags hides a visible window, so it is shown again here.
    setWindowFlag(Qt::WindowStaysOnTopHint, CheckBoxOnTop->isChecked());
    if (wasVisible) show();
}

void TForm_OfflineCmdEditor::BitBtn_SaveClick() {
    const ProfileTable::SaveSelection selection = table.saveSelection();
    // The rows to save are chosen before the dialog opens. Without a file service there is no
    // path, and nothing happens.
    const auto path = host_.files ? host_.files->ask(this, ui::saveDialog("Save Offline Commands to file",
                                                                    "Command files (*.txt)|*.txt|All files (*.*)|*.*",
                                                                    "dat"))
                                  : std::nullopt;
    if (!path) return;
    const FileResult r = writeProfileFile(path->toStdString(), selection.lines);
    if (!r.ok) {
        message(QString::fromStdString(r.error));
        return;
    }
    // The not-saved notice appears only after a successful write.
    if (!selection.notSaved.empty()) message(QString::fromStdString(table.notSavedNotice(selection.notSaved)));
}

void TForm_OfflineCmdEditor::BitBtn_OpenClick() {
    ui::FileDialogSpec spec;
    spec.title = "Load command list ...";
    spec.filter = "Text files (*.txt)|*.txt|All files (*.*)|*.*";
    const auto path = host_.files ? host_.files->ask(this, spec) : std::nullopt;
    if (!path) return;
    // The file is read and parsed aside first: a file that cannot be read, is
    // refused or does not fit in memory leaves the profile and the board as they are.
    std::vector<ProfileTable::Row> rows;
    try {
        const FileResult r = readProfileFile(path->toStdString());
        if (!r.ok) {
            message(QString::fromStdString(r.error));
            return;
        }
        rows = ProfileTable::parseRows(r.lines);
    } catch (const std::bad_alloc&) {
        message(QString("Not enough memory to open \"%1\". Nothing was changed.").arg(*path));
        return;
    }
    // Init/Clear runs only after parsing has succeeded. It empties the log pane, the table and the
    // board's offline buffer before the parsed rows are loaded.
    Button_ClearClick();
    table.loadRows(std::move(rows));
    refreshTable();
}

void TForm_OfflineCmdEditor::Button_PlayClick() {
    CheckBoxOffline->setChecked(false);
    // The button text holds the playback state: "Play Online" means playback is stopped.
    if (Button_Play->text() == "Play Online") {
        // The maximum is at least 1, because a 0..0 range would turn the bar into a busy
        // indicator.
        ProgressBar1->setRange(0, std::max(table.CommandCount, 1));
        ProgressBar1->setValue(0);
        ProgressBar1->show();
        // If the repeat box does not hold an integer, the stepper starts with 65535.
        stepper.start(parseInteger(Edit_Repeat->text().toStdString()).value_or(65535));
        TimerSendOnlineCommand.start(kPlaybackTickMs);
        Button_Play->setText("Stop");
    } else {
        TimerSendOnlineCommand.stop();
        stepper.stop();
        Button_Play->setText("Play Online");
    }
}

void TForm_OfflineCmdEditor::TimerSendOnlineCommandTimer() {
    // Each row takes a whole tick from the moment it is played, so the next row
    // follows 200 ms later at the earliest, however late this tick ran; the timer
    // never catches up on an old rhythm.
    if (TimerSendOnlineCommand.isActive()) TimerSendOnlineCommand.start(kPlaybackTickMs);
    const PlaybackStep step = stepper.tick();
    using Kind = PlaybackStep::Kind;
    if (step.kind == Kind::Stopped) {
        // The stepper has no passes left, so the timer stops and the button goes back to its
        // stopped text.
        TimerSendOnlineCommand.stop();
        Button_Play->setText("Play Online");
        return;
    }
    // Idle changes nothing, and Passed moves only the progress bar while the current row stays.
    if (step.kind == Kind::Idle) return;
    ProgressBar1->setValue(step.progress);
    if (step.kind == Kind::Passed) return;
    // Without a waiter, a delay row only becomes the current row, with no wait.
    if (step.kind == Kind::Wait && host_.waiter) {
        host_.waiter->waitMs(step.waitMs);
        // The wait comes on top of the delay row's tick: the next row leaves as it ends.
        if (TimerSendOnlineCommand.isActive()) TimerSendOnlineCommand.start(0);
    }
    if (step.kind == Kind::Send) send({step.frame, proto::kPlayText});
    // Wait, Send and Skipped rows become the current row, so the grid follows the playback.
    setCurrentRow(step.row);
}

void TForm_OfflineCmdEditor::Button1Click() {
    CheckBoxOffline->setChecked(false);
    // All frames are sent in one go, with no tick between them. Rows with an unreadable byte cell
    // are left out by downloadFrames.
    for (const proto::Frame& f : downloadFrames(table)) send({f, proto::kPlayText});
}

void TForm_OfflineCmdEditor::sendBypassed(const proto::Command& c) {
    // The capture bypass is on only for this one send. Each toggle is skipped when the host
    // provides no setter.
    if (host_.setCaptureBypass) host_.setCaptureBypass(true);
    send(c);
    if (host_.setCaptureBypass) host_.setCaptureBypass(false);
}

void TForm_OfflineCmdEditor::Button2Click() {
    CheckBoxOffline->setChecked(false);
    // Text that is not an integer counts as 0 here. Only the low 16 bits are kept, so 70000 would
    // be sent as 4464.
    const int v = parseInteger(Edit_Repeat->text().toStdString()).value_or(0);
    sendBypassed(proto::playOffline(static_cast<uint16_t>(v & 0xFFFF)));
}

void TForm_OfflineCmdEditor::Button3Click() { sendBypassed(proto::stopOffline()); }

}  // namespace hb::profiles
