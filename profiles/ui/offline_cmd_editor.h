// TForm_OfflineCmdEditor: the driving-profile editor. The table and the playback
// are logic classes; the window shows them and sends through the host's send
// operation (the main window's), so recording rules apply to its frames too.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <string>

#include "link/link.h"
#include "link/protocol.h"
#include "profiles/playback.h"
#include "profiles/profile_table.h"
#include "ui/seams.h"

namespace hb::profiles {

class ProfileTableModel;

class TForm_OfflineCmdEditor : public QWidget {
public:
    using Host = ui::WindowHost;

    explicit TForm_OfflineCmdEditor(QWidget* parent = nullptr);
    ~TForm_OfflineCmdEditor() override;
    void setHost(Host host) { host_ = std::move(host); }

    // Appends a command row: a frame the main window did not send while recording.
    void AddCommand(const proto::Frame& frame, const std::string& description);

    // Handlers.
    void Button_ClearClick();
    void Button_DelayClick();
    void ButtonInsertClick();
    void ButtonDeleteRowClick();
    void StringGrid_cmdSelectCell(int tableRow);
    void Edit_RepeatExit();
    void Edit_RepeatKeyPress() { Edit_RepeatExit(); }
    void Edit_DelayExit();
    void Edit_DelayKeyPress() { Edit_DelayExit(); }
    void CheckBoxOnTopClick();
    void FormShow();
    void BitBtn_OpenClick();
    void BitBtn_SaveClick();
    void Button_PlayClick();
    void TimerSendOnlineCommandTimer();
    void Button1Click();  // "Send to Micro"
    void Button2Click();  // "Play Offline Mode"
    void Button3Click();  // "Stop Offline Mode"

    // Makes a table row the current one (also updates SelectedRow).
    void setCurrentRow(int tableRow);

    ProfileTable table;
    PlaybackStepper stepper{table};

    QTableView* StringGrid_cmd;
    QPlainTextEdit* Memo_OfflineCmdEditor;
    QPushButton* Button_Clear;
    QPushButton* ButtonInsert;
    QPushButton* ButtonDeleteRow;
    QPushButton* Button_Delay;
    QLineEdit* Edit_Delay;
    QLineEdit* Edit_Repeat;
    QCheckBox* CheckBoxOffline;  // "Rec commands"
    QCheckBox* CheckBoxOnTop;
    QPushButton* BitBtn_Open;
    QPushButton* BitBtn_Save;
    QPushButton* Button_Play;
    QProgressBar* ProgressBar1;
    QTimer TimerSendOnlineCommand;
    QPushButton* Button1;
    QPushButton* Button2;
    QPushButton* Button3;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void send(const proto::Command& c) { host_.send(c); }
    void sendBypassed(const proto::Command& c);
    void refreshTable();
    void commitOnce(const std::function<void()>& commit);
    void message(const QString& text);

    Host host_;
    ProfileTableModel* model_;
    bool committing_ = false;
};

}  // namespace hb::profiles
