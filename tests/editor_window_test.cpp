/*
 * Tests the driving-profile editor as it hangs off the main window: commands sent while recording
 * land in the profile table, the Delay and Repeat boxes are checked and encoded, and profiles are
 * saved and opened through a fake file dialog. They also cover online playback by timer, the
 * offline controls that talk to the board, and refusal of files that are no profile. The fixture
 * connects the board first, then empties the waiter's steps and the transmit log so each test sees
 * only its own traffic. Two tests stand apart from the fixture: the commit guard on its own, and
 * playback pace against a real timer and a real waiting waiter.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QtTest/QTest>
#include <stdexcept>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "profiles/profile_file.h"
#include "profiles/ui/offline_cmd_editor.h"
#include "support/temp_dir.h"
#include "support/window_test.h"
#include "ui/widgets.h"

using namespace hb;
using namespace hb::test;
using Frames = std::vector<proto::Frame>;
using Row = profiles::ProfileTable::Row;

namespace {

class EditorWindowTest : public WindowTest {
protected:
    // Members initialise in declaration order, so t must stay declared after ed and dir after tmp,
    // or they would bind to objects not yet built.
    profiles::TForm_OfflineCmdEditor& ed = widget<profiles::TForm_OfflineCmdEditor>("Form_OfflineCmdEditor");
    profiles::ProfileTable& t = ed.table;
    TempDir tmp{"hbridge-editor"};
    const std::string dir = tmp.path;

    void SetUp() override {
        connectBoard();
        // The handshake in connectBoard leaves waits and log lines behind; clearing them here
        // keeps counts such as the four log lines in the playback test exact.
        h.waiter.steps.clear();
        txLog().clear();
        // An empty path means no temporary folder was made, and every file case below would write
        // beside the working directory.
        ASSERT_FALSE(dir.empty());
    }
    // A control of the profile editor.
    template <class T>
    T& inEditor(const char* name) const {
        // Looks a child up by object name under the editor, not the main window, so same-named
        // controls elsewhere cannot be picked by mistake.
        return widgetIn<T>(ed, name);
    }
    // Turns recording on from the main window's button plus the editor's check box, then drops the
    // frames written on the way so later checks of what was sent start empty.
    void record() {
        m.BtnOfflineClick();
        inEditor<QCheckBox>("CheckBoxOffline").setChecked(true);
        h.adapter.writes.clear();
    }
};

// An entry's commit runs once even when it raises a message box that takes the
// focus away (a nested commit is skipped), and a commit that failed with an
// error leaves the entries able to commit again.
TEST(EntryCommit, ANestedCommitIsSkippedAndAFailedOneBlocksNothing) {
    // The flag is shared between the outer and nested call: the inner call finds it set and is
    // skipped, so runs ends at 1.
    bool committing = false;
    int runs = 0;
    ui::commitOnce(committing, [&] {
        ++runs;
        ui::commitOnce(committing, [&] { ++runs; });
    });
    EXPECT_EQ(runs, 1);
    EXPECT_THROW(ui::commitOnce(committing, [] { throw std::runtime_error("refused"); }), std::runtime_error);
    // The flag is cleared even though the body threw, which is why the next commit still runs and
    // runs reaches 2.
    EXPECT_FALSE(committing);
    ui::commitOnce(committing, [&] { ++runs; });
    EXPECT_EQ(runs, 2);
}

TEST_F(EditorWindowTest, EnteringAndLeavingDrivingProfileMode) {
    m.Mode_OfflineClick();
    EXPECT_TRUE(action("Mode_Offline").isChecked());
    EXPECT_FALSE(action("Mode_Online").isChecked());
    EXPECT_TRUE(timer("Timer_OfflineMode").isActive());
    EXPECT_FALSE(timer("Timer_DIA_REG").isActive());
    EXPECT_TRUE(ed.isVisible());
    EXPECT_TRUE(m.snappingAttached());
    EXPECT_TRUE(h.sent().empty());  // nothing goes to the board
    // Row 0 holds the column titles, with D_ID in column 1.
    EXPECT_EQ(t.cell(0, 1), "D_ID");  // the show handler reset the empty table
    // Each tick of Timer_OfflineMode flips the label, so two ticks show it and hide it again.
    m.Timer_OfflineModeTimer();
    EXPECT_TRUE(shown("Label_OfflineMode"));
    m.Timer_OfflineModeTimer();
    EXPECT_FALSE(shown("Label_OfflineMode"));

    m.Mode_OnlineClick();
    EXPECT_TRUE(action("Mode_Online").isChecked());
    EXPECT_FALSE(timer("Timer_OfflineMode").isActive());
    EXPECT_TRUE(timer("Timer_DIA_REG").isActive());
    EXPECT_FALSE(ed.isVisible());
    // Going back online starts the handshake with stopOffline as the first frame.
    EXPECT_EQ(h.sent().front(), proto::stopOffline().frame);  // the handshake reaches the board
}

TEST_F(EditorWindowTest, RecordingCapturesCommandsButNotMeasurements) {
    record();
    QTest::mouseClick(&widget<QPushButton>("Button_start"), Qt::LeftButton);
    // The measurement tick does send its VBAT read, but it is not recorded: the count stays at 1.
    m.TimerMeasurementTimer();
    EXPECT_EQ(t.row(1), (Row{"0", "0x01", "0x01", "0x03", "0x00", "0x01", "  ->  Motor Start"}));
    EXPECT_EQ(t.CommandCount, 1);
    EXPECT_EQ(h.sent(), Frames{proto::readVbat().frame});
    // The memo shows the same bytes without the 0x prefix, followed by the label.
    EXPECT_EQ(inEditor<QPlainTextEdit>("Memo_OfflineCmdEditor").toPlainText(), "01 01 03 00 01  ->  Motor Start");
}

TEST_F(EditorWindowTest, InitClearWhileRecordingLeavesOneRowAndSendsNothing) {
    record();
    m.send(proto::motorStart());
    // While recording, Init/Clear is itself recorded into row 1 and nothing goes out; with
    // recording off it empties the table and sends the clear to the board.
    ed.Button_ClearClick();
    EXPECT_EQ(t.CommandCount, 1);
    EXPECT_EQ(t.row(1), (Row{"0", "0x01", "0x10", "0x01", "0x00", "0x00", "  ->  Clear Off-line_Buffer"}));
    EXPECT_TRUE(h.sent().empty());
    inEditor<QCheckBox>("CheckBoxOffline").setChecked(false);
    ed.Button_ClearClick();
    EXPECT_EQ(t.CommandCount, 0);
    EXPECT_EQ(h.sent(), Frames{proto::clearOfflineBuffer().frame});
}

TEST_F(EditorWindowTest, DelayRowsAndTheEntryBoxes) {
    ed.show();
    inEditor<QLineEdit>("Edit_Delay").setText("250");
    ed.Button_DelayClick();
    inEditor<QLineEdit>("Edit_Delay").setText("65000");
    ed.Button_DelayClick();
    inEditor<QLineEdit>("Edit_Delay").setText("fast");
    ed.Button_DelayClick();
    // 250 ms becomes high byte 0x00 and low byte 0xFA (250 = 0xFA); 65000 = 0xFDE8 gives 0xFD,
    // 0xE8 in row 2; the unreadable "fast" turns into a 0 ms row 3.
    EXPECT_EQ(t.row(1), (Row{"0", "0x01", "0x10", "0x04", "0x00", "0xFA", "  ->  Delay 250 ms"}));
    EXPECT_EQ(t.cell(2, 4), "0xFD");
    EXPECT_EQ(t.cell(2, 5), "0xE8");
    EXPECT_EQ(t.cell(3, 6), "  ->  Delay 0 ms");
    EXPECT_TRUE(h.sent().empty());
    // Leaving the box while it still holds "fast" raises the range message and puts 1 back in the
    // box.
    ed.Edit_DelayExit();
    ASSERT_EQ(h.notifier.boxes.size(), 1u);
    EXPECT_EQ(h.notifier.boxes[0].text, "Incorrect value, use value 1 - 65000");
    EXPECT_EQ(h.notifier.boxes[0].caption, "Offline Editor");
    EXPECT_EQ(inEditor<QLineEdit>("Edit_Delay").text(), "1");
    inEditor<QLineEdit>("Edit_Repeat").setText("0");
    // A repeat of 0 means play without end, and the key press alone applies it.
    ed.Edit_RepeatKeyPress();
    EXPECT_TRUE(t.InfiniteLoop);
    inEditor<QLineEdit>("Edit_Repeat").setText("-1");
    ed.Edit_RepeatExit();
    EXPECT_EQ(h.notifier.boxes.back().text, "Incorrect value, use value 0 - 65000");
    EXPECT_EQ(inEditor<QLineEdit>("Edit_Repeat").text(), "1");
    EXPECT_FALSE(t.InfiniteLoop);  // the box shows 1 pass, and 1 pass it is
    ed.hide();
}

TEST_F(EditorWindowTest, InsertAndDeleteRowsFollowTheCurrentCell) {
    ed.show();
    for (uint8_t i = 0; i < 4; ++i) ed.AddCommand({1, 1, 2, 0, i}, "c");
    // View rows start at table row 1, so view row 2 is table row 3, which is where the blank row
    // goes while the command count stays 4.
    ed.setCurrentRow(2);
    ed.ButtonInsertClick();
    EXPECT_EQ(t.SelectedRow, 3);
    EXPECT_EQ(inEditor<QTableView>("StringGrid_cmd").currentIndex().row(), 2);
    EXPECT_EQ(t.row(3), Row{});
    EXPECT_EQ(t.CommandCount, 4);
    ed.ButtonDeleteRowClick();
    EXPECT_EQ(t.cell(3, 0), "2");
    // Deleting brings the pushed-down command back to row 3; the grid keeps its 1000 rows either
    // way.
    EXPECT_EQ(t.rowCount(), 1000);
    ed.hide();
}

TEST_F(EditorWindowTest, SaveAndOpenRoundTrip) {
    record();
    m.send(proto::motorStart());
    // A label with quotes, a comma and non-ASCII letters has to survive the save and open.
    m.send({{1, 1, 2, 0, 40}, "PWM duty, \"forty\" Grüße"});
    inEditor<QCheckBox>("CheckBoxOffline").setChecked(false);
    h.files.answer = QString::fromStdString(dir + "/p.txt");
    ed.BitBtn_SaveClick();
    ASSERT_EQ(h.files.asked.size(), 1u);
    EXPECT_EQ(h.files.asked[0].title, "Save Offline Commands to file");
    EXPECT_EQ(h.files.asked[0].defaultExtension, "dat");
    EXPECT_TRUE(h.files.asked[0].confirmOverwrite);
    const Row second = t.row(2);
    ed.Button_ClearClick();
    h.adapter.writes.clear();
    // Opening after Init/Clear must rebuild both commands; the only frame sent is the board's
    // buffer clear.
    ed.BitBtn_OpenClick();
    EXPECT_EQ(h.files.asked[1].title, "Load command list ...");
    EXPECT_EQ(t.CommandCount, 2);
    EXPECT_EQ(t.row(2), second);
    EXPECT_EQ(h.sent(), Frames{proto::clearOfflineBuffer().frame});  // opening clears the board's buffer
}

// A box belongs to the window it is raised from, so the window system stacks it
// above that window: the editor stays above everything else, and a box handed to
// another window would open underneath it.
TEST_F(EditorWindowTest, EveryBoxAndFileDialogOfTheEditorBelongsToTheEditor) {
    struct Case {
        const char* what;
        // An empty answer marks a case that opens no dialog, so no asker is expected for it.
        std::string answer;  // the file the dialog answers ("" for no dialog)
        std::function<void()> act;
    };
    const std::vector<Case> cases = {
        {"rows left out", dir + "/p.txt",
         [&] {
             t.initClear();
             for (int r : {1, 3}) t.setCell(r, 1, "0x01");
             // A "/0" marker between two commands makes the save leave a row out, and that raises
             // the box.
             t.setCell(2, 1, "/0");
             ed.BitBtn_SaveClick();
         }},
        {"write refused", dir + "/no-such-folder/p.txt", [&] { ed.BitBtn_SaveClick(); }},
        {"read refused", dir + "/missing.txt", [&] { ed.BitBtn_OpenClick(); }},
        {"repeat out of range", "",
         [&] {
             inEditor<QLineEdit>("Edit_Repeat").setText("70000");
             ed.Edit_RepeatExit();
         }},
    };
    for (const Case& c : cases) {
        h.notifier.boxes.clear();
        h.files.askedFrom.clear();
        h.files.answer = QString::fromStdString(c.answer);
        c.act();
        ASSERT_EQ(h.notifier.boxes.size(), 1u) << c.what;
        EXPECT_EQ(h.notifier.boxes[0].from, &ed) << c.what;
        // Expects either no dialog or exactly one, raised from the editor.
        EXPECT_EQ(h.files.askedFrom, std::vector<QWidget*>(c.answer.empty() ? 0 : 1, &ed)) << c.what;
    }
}

TEST_F(EditorWindowTest, AnUnreadableFileLeavesTheProfileAlone) {
    ed.AddCommand(proto::motorStart().frame, "Motor Start");
    h.files.answer = QString::fromStdString(dir + "/missing.txt");
    ed.BitBtn_OpenClick();
    ASSERT_EQ(h.notifier.boxes.size(), 1u);
    // The message names the file it could not read.
    EXPECT_NE(h.notifier.boxes[0].text.indexOf("missing.txt"), -1);
    EXPECT_EQ(t.CommandCount, 1);
    EXPECT_EQ(t.cell(1, 2), "0x01");
    EXPECT_TRUE(h.sent().empty());
    // With no answer the dialog counts as cancelled, so neither open nor save may change the
    // table.
    h.files.answer.reset();  // cancelled dialogs change nothing
    ed.BitBtn_OpenClick();
    ed.BitBtn_SaveClick();
    EXPECT_EQ(t.CommandCount, 1);
}

TEST_F(EditorWindowTest, ALongFileOpensWhole) {
    std::vector<std::string> lines(5000, "0x01,0x0C,0x00,0x00,0x00,\"  ->  Read VBAT\"");
    ASSERT_TRUE(profiles::writeProfileFile(dir + "/long.txt", lines).ok);
    h.files.answer = QString::fromStdString(dir + "/long.txt");
    ed.BitBtn_OpenClick();
    EXPECT_EQ(t.CommandCount, 5000);
    // Reading row 5000 shows the table is not capped at the 1000 rows seen in the insert test.
    EXPECT_EQ(t.cell(5000, 2), "0x0C");
    EXPECT_EQ(ed.table.saveSelection().lines.size(), 5000u);
}

TEST_F(EditorWindowTest, OnlinePlaybackSendsARowPerTickAndWaitsOnDelays) {
    ed.AddCommand(proto::motorStart().frame, "Motor Start");
    // 0x01F4 = 500: this is a delay row, which is played as a wait rather than sent.
    ed.AddCommand({1, 0x10, 4, 0x01, 0xF4}, "Delay 500 ms");
    ed.AddCommand(proto::motorStop().frame, "Motor Stop");
    inEditor<QLineEdit>("Edit_Repeat").setText("2");
    inEditor<QCheckBox>("CheckBoxOffline").setChecked(true);
    ed.Button_PlayClick();
    EXPECT_FALSE(inEditor<QCheckBox>("CheckBoxOffline").isChecked());
    EXPECT_EQ(inEditor<QPushButton>("Button_Play").text(), "Stop");
    EXPECT_TRUE(ed.TimerSendOnlineCommand.isActive());
    // Three rows over two passes take six ticks; within seven, playback has ended, having sent
    // only the four motor frames and waited 500 ms twice.
    for (int i = 0; i < 7; ++i) ed.TimerSendOnlineCommandTimer();
    EXPECT_EQ(h.sent(), (Frames{proto::motorStart().frame, proto::motorStop().frame, proto::motorStart().frame,
                                proto::motorStop().frame}));
    EXPECT_EQ(std::count(h.waiter.steps.begin(), h.waiter.steps.end(), "wait 500"), 2);
    EXPECT_EQ(inEditor<QPushButton>("Button_Play").text(), "Play Online");
    EXPECT_FALSE(ed.TimerSendOnlineCommand.isActive());
    // The bar counts finished passes.
    EXPECT_EQ(inEditor<QProgressBar>("ProgressBar1").value(), 2);
    EXPECT_EQ(txLog().lines().size(), 4);
}

TEST_F(EditorWindowTest, OfflineControlsDownloadStartAndStopTheBoard) {
    ed.AddCommand({1, 1, 1, 0x4E, 0x20}, "c");
    ed.AddCommand({1, 0x10, 4, 0x01, 0xF4}, "Delay 500 ms");
    ed.Button1Click();
    // Both rows go out with their first byte 0x01 replaced by 0x81, the delay row included.
    EXPECT_EQ(h.sent(), (Frames{{0x81, 1, 1, 0x4E, 0x20}, {0x81, 0x10, 4, 0x01, 0xF4}}));
    record();
    inEditor<QLineEdit>("Edit_Repeat").setText("300");
    ed.Button2Click();
    // A repeat of 300 = 0x012C is sent as high byte 0x01, low byte 0x2C.
    EXPECT_EQ(h.sent(), (Frames{{1, 0x10, 2, 0x01, 0x2C}}));
    inEditor<QLineEdit>("Edit_Repeat").setText("abc");
    ed.Button2Click();
    // An unreadable repeat is sent as 0.
    EXPECT_EQ(h.sent().back(), (proto::Frame{1, 0x10, 2, 0, 0}));
    inEditor<QCheckBox>("CheckBoxOffline").setChecked(true);
    const int rows = t.CommandCount;
    // Stop is sent even with recording on, and it neither adds a row nor turns recording off.
    ed.Button3Click();  // reaches the board even while recording
    EXPECT_EQ(h.sent().back(), proto::stopOffline().frame);
    EXPECT_TRUE(inEditor<QCheckBox>("CheckBoxOffline").isChecked());
    EXPECT_EQ(t.CommandCount, rows);
}

TEST_F(EditorWindowTest, StayOnTopFollowsItsCheckBox) {
    // The editor opens on top; only the click handler applies the check box's new state.
    EXPECT_TRUE(ed.windowFlags() & Qt::WindowStaysOnTopHint);
    inEditor<QCheckBox>("CheckBoxOnTop").setChecked(false);
    ed.CheckBoxOnTopClick();
    EXPECT_FALSE(ed.windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST_F(EditorWindowTest, OpeningWhileRecordingHoldsExactlyTheFile) {
    // Init/Clear records "Clear Off-line_Buffer" into row 1 first; the file's rows replace it whole.
    record();
    // A two-field line gives one row with just those cells filled; an empty file gives no rows,
    // yet row 1 keeps its "0" in column 0.
    for (const auto& [text, rows] : {std::pair<std::string, int>{"0x01,0x01\r\n", 1}, {"", 0}}) {
        std::ofstream(dir + "/short.txt", std::ios::binary) << text;
        h.files.answer = QString::fromStdString(dir + "/short.txt");
        ed.BitBtn_OpenClick();
        EXPECT_EQ(t.CommandCount, rows) << text;
        EXPECT_EQ(t.row(1), (rows ? Row{"0", "0x01", "0x01", "", "", "", ""} : Row{"0", "", "", "", "", "", ""}))
            << text;
        // Row 2 stays blank, so no recorded row survives the open.
        EXPECT_TRUE(t.isBlank(2));
    }
}

TEST_F(EditorWindowTest, SavePassesBlankRowsAndNamesTheRowsItLeftOut) {
    const std::string path = dir + "/p.txt";
    h.files.answer = QString::fromStdString(path);
    struct Case {
        std::vector<Row> rows;  // cells 1..6 of rows 1.. (label ignored)
        size_t lines;
        QString notSaved;  // "" when no message is due
    };
    const Row cmd{"", "0x01", "0x01", "0x03", "0x00", "0x01", "  ->  Motor Start"};
    const Row blank{};
    // Each variant differs from cmd only in the first command cell.
    Row typed01 = cmd, marker = cmd, upperX = cmd, lowerD = cmd;
    typed01[1] = "01";
    marker[1] = "/0";
    upperX[1] = "0X01";  // the prefix is compared without regard to case
    lowerD[1] = "d_1";
    // Blank rows between commands are kept, so 3 lines; a first cell without the 0x prefix cuts
    // the save short and the box names the rows left out.
    for (const Case& c : {Case{{cmd, blank, cmd, blank, cmd}, 3, ""},
                          Case{{cmd, typed01, cmd, blank, cmd}, 1, "Rows 1, 2 and 4 were not saved."},
                          Case{{cmd, cmd, marker}, 2, ""},  // a closing end marker loses nothing
                          Case{{cmd, marker, blank, cmd}, 1, "Rows 1 and 3 were not saved."},
                          Case{{upperX, lowerD, cmd}, 3, ""}}) {
        t.initClear();
        for (size_t r = 0; r < c.rows.size(); ++r)
            for (int k = 1; k <= 6; ++k) t.setCell(static_cast<int>(r) + 1, k, c.rows[r][k]);
        h.notifier.boxes.clear();
        ed.BitBtn_SaveClick();
        // The saved file is read back, so the line count reflects what was written and not what
        // the table shows.
        const auto read = profiles::readProfileFile(path);
        ASSERT_TRUE(read.ok);
        EXPECT_EQ(read.lines.size(), c.lines) << c.notSaved.toStdString();
        if (c.notSaved.isEmpty()) {
            EXPECT_TRUE(h.notifier.boxes.empty());
            continue;
        }
        ASSERT_EQ(h.notifier.boxes.size(), 1u);
        EXPECT_EQ(h.notifier.boxes[0].caption, "Offline Editor");
        // Only the start of the text is compared, so any words after the row list do not matter.
        EXPECT_TRUE(h.notifier.boxes[0].text.startsWith(c.notSaved))
            << h.notifier.boxes[0].text.toStdString();
    }
}

TEST_F(EditorWindowTest, RecordingNeverOverwritesInsertedOrTypedRows) {
    record();
    for (uint8_t i = 0; i < 3; ++i) m.send({{1, 1, 2, 0, i}, "PWM duty"});
    ed.setCurrentRow(1);
    // View row 1 is table row 2, so the three commands now sit in rows 1, 3 and 4.
    ed.ButtonInsertClick();  // a blank row 2 pushes the commands down to rows 3 and 4
    t.setCell(2, 1, "0x01");
    t.setCell(8, 1, "0x01");  // a row typed below the profile
    m.send({{1, 1, 2, 0, 9}, "PWM duty"});
    EXPECT_EQ(t.cell(2, 1), "0x01");
    EXPECT_EQ(t.cell(4, 5), "0x02");
    // The next recorded command lands under the typed row 8, not in the blank row or over a typed
    // one.
    EXPECT_EQ(t.cell(9, 5), "0x09");
    EXPECT_EQ(t.CommandCount, 9);
    // Plain recording after Init/Clear lands on the rows it always did.
    ed.Button_ClearClick();
    m.send({{1, 1, 2, 0, 7}, "PWM duty"});
    // After Init/Clear the clear row is row 1 and the new command goes to row 2.
    EXPECT_EQ(t.CommandCount, 2);
    EXPECT_EQ(t.cell(2, 5), "0x07");
}

TEST_F(EditorWindowTest, ARefusedRepeatValuePlaysTheOnePassTheBoxShows) {
    ed.AddCommand(proto::motorStart().frame, "Motor Start");
    for (const char* refused : {"abc", "65001", "-1"}) {
        // Starts every round from an endless loop, so each refused value has to switch it off.
        inEditor<QLineEdit>("Edit_Repeat").setText("0");
        ed.Edit_RepeatExit();
        EXPECT_TRUE(t.InfiniteLoop);
        inEditor<QLineEdit>("Edit_Repeat").setText(refused);
        ed.Edit_RepeatExit();
        EXPECT_EQ(inEditor<QLineEdit>("Edit_Repeat").text(), "1");
        EXPECT_FALSE(t.InfiniteLoop) << refused;
        EXPECT_EQ(t.RepeatCount, 1) << refused;
    }
    h.adapter.writes.clear();
    ed.Button_PlayClick();
    // With one pass left, five ticks send the command once and bring the button back.
    for (int i = 0; i < 5; ++i) ed.TimerSendOnlineCommandTimer();
    EXPECT_EQ(h.sent(), Frames{proto::motorStart().frame});
    EXPECT_EQ(inEditor<QPushButton>("Button_Play").text(), "Play Online");
}

// Files that are no profile are refused before anything changes: the profile
// stays, and the board is not told to clear its buffer.
TEST_F(EditorWindowTest, HostileProfileFilesAreRefusedAndChangeNothing) {
    ed.AddCommand(proto::motorStart().frame, "Motor Start");
    // A snapshot of row 1, to check that nothing in the table moved.
    const Row kept = t.row(1);
    struct Case {
        const char* name;
        std::function<std::string()> make;  // returns the path
        const char* says;
    };
    const Case cases[] = {
        {"fifo", [&] { mkfifo((dir + "/fifo").c_str(), 0600); return dir + "/fifo"; }, "not a regular file"},
        {"device", [] { return std::string("/dev/zero"); }, "not a regular file"},
        {"over 16 MB", [&] {
             std::ofstream(dir + "/big.txt") << "0x01";
             // truncate grows the file to one byte over 16 MiB without writing its contents.
             EXPECT_EQ(truncate((dir + "/big.txt").c_str(), 16 * 1024 * 1024 + 1), 0);
             return dir + "/big.txt";
         }, "too large"},
        {"over 100000 lines", [&] {
             // 100001 newlines make one line more than the limit the case name gives.
             std::ofstream(dir + "/lines.txt") << std::string(100001, '\n');
             return dir + "/lines.txt";
         }, "too large"},
    };
    for (const Case& c : cases) {
        h.notifier.boxes.clear();
        h.files.answer = QString::fromStdString(c.make());
        ed.BitBtn_OpenClick();
        ASSERT_EQ(h.notifier.boxes.size(), 1u) << c.name;
        EXPECT_NE(h.notifier.boxes[0].text.indexOf(c.says), -1) << c.name << ": " << h.notifier.boxes[0].text.toStdString();
        EXPECT_EQ(t.CommandCount, 1) << c.name;
        EXPECT_EQ(t.row(1), kept) << c.name;
        // A refused file must not send the buffer clear that a good open sends.
        EXPECT_TRUE(h.sent().empty()) << c.name;
    }
}

// A huge cell opens whole and saves whole, but the table paints only its start.
TEST_F(EditorWindowTest, AHugeCellIsShownCutAndSavedWhole) {
    const std::string huge(4 * 1024 * 1024, 'd');
    // The label is a 4 MiB run of one letter, longer than any grid cell should paint.
    std::ofstream(dir + "/huge.txt") << "0x01,0x0C,0x00,0x00,0x00," << huge << "\r\n";
    h.files.answer = QString::fromStdString(dir + "/huge.txt");
    ed.BitBtn_OpenClick();
    ASSERT_EQ(t.CommandCount, 1);
    // Model row 0 is table row 1.
    const QModelIndex cell = inEditor<QTableView>("StringGrid_cmd").model()->index(0, 5);
    const QString shown = cell.data(Qt::DisplayRole).toString();
    EXPECT_LE(shown.size(), 257);
    // The painted text is at most 257 characters and ends in an ellipsis character, while the edit
    // role still holds the whole cell.
    EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
    EXPECT_EQ(cell.data(Qt::EditRole).toString().size(), static_cast<qsizetype>(huge.size()));
    h.files.answer = QString::fromStdString(dir + "/again.txt");
    ed.BitBtn_SaveClick();
    const auto back = profiles::readProfileFile(dir + "/again.txt");
    ASSERT_TRUE(back.ok);
    ASSERT_EQ(back.lines.size(), 1u);
    // The 25 extra characters are the five "0xNN," fields of five characters each.
    EXPECT_EQ(back.lines[0].size(), huge.size() + 25);
}

// The pace lives in the real timer's rhythm, which a waiter that does not sleep
// never shows: real timer, real wait, and gaps checked as lower bounds only.
TEST(EditorPlaybackPace, RowsAfterADelayKeepTheirTwoHundredMilliseconds) {
    ui::QtWaiter waiter;
    QElapsedTimer clock;
    std::vector<qint64> sentAt;
    profiles::TForm_OfflineCmdEditor ed;
    ui::WindowHost host;
    // Stamps every send with the elapsed time; the delay row never reaches send, so six rows give
    // five stamps.
    host.send = [&](const proto::Command&) { sentAt.push_back(clock.elapsed()); };
    host.setCaptureBypass = [](bool) {};
    host.waiter = &waiter;
    ed.setHost(host);
    ed.AddCommand(proto::motorStart().frame, "A");
    // 0x012C = 300 ms, so the gap after it is the delay plus one 200 ms tick, 500 ms in all.
    ed.AddCommand({1, 0x10, 4, 0x01, 0x2C}, "Delay 300 ms");
    for (uint8_t i = 0; i < 4; ++i) ed.AddCommand({1, 1, 2, 0, i}, "B");
    clock.start();
    ed.Button_PlayClick();
    // A bound for a playback that never ends, not for its speed.
    QPushButton& play = NamedParts(ed).widget<QPushButton>("Button_Play");
    // Spins the event loop until playback is over, so the real timer and waiter run.
    QTRY_COMPARE_WITH_TIMEOUT(play.text(), QString("Play Online"), 60000);
    ASSERT_EQ(sentAt.size(), 5u);
    // A millisecond of slack for the clock's rounding; a late tick only makes a gap longer.
    EXPECT_GE(sentAt[1] - sentAt[0], 499);
    // Each later row follows the one before by at least 200 ms, less one ms for rounding.
    for (size_t k = 2; k < sentAt.size(); ++k) EXPECT_GE(sentAt[k] - sentAt[k - 1], 199) << k;
}

}  // namespace
