#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>
#include <algorithm>

#include "control/ui/control_groups.h"
#include "control/ui/driver_config_dialog.h"
#include "control/ui/control_windows.h"
#include "link/ui/diagnostic_area.h"
#include "monitor/conversions.h"
#include "monitor/ui/monitor_groups.h"
#include "monitor/ui/monitor_windows.h"
#include "support/model_adapter.h"
#include "support/window_harness.h"

using namespace hb;
using namespace hb::test;
namespace colors = hb::ui::colors;

namespace {

class MonitorWindowTest : public ::testing::Test {
protected:
    WindowHarness h;
    app::TForm_Main& m = h.main;

    void SetUp() override {
        h.adapter.answerBoardTest();
        m.OpenPort();
        h.adapter.writes.clear();
    }
    void reply(std::initializer_list<uint8_t> bytes) {
        h.adapter.queue(bytes);
        m.Timer_RxTimer();
    }
    bool shown(QWidget* w) const { return !w->isHidden(); }
};

TEST_F(MonitorWindowTest, ReadingsReachTheirPanels) {
    reply({1, 0x0C, 3, 0xFF, 0});
    reply({1, 0x0D, 0, 0xCD, 0});
    EXPECT_EQ(m.measurements->PanelVBAT->text(), "33.5 V");
    EXPECT_EQ(m.current->PanelCS->text(), "0.790 A");
    struct Row {
        uint8_t hi, lo;
        const char* text;
        bool lower, upper;
    };
    for (const Row& r : {Row{2, 0xBC, " 69 \u00B0C", true, false}, Row{3, 0x20, "118 \u00B0C", true, true},
                         Row{2, 0x50, " 16 \u00B0C", false, false}}) {
        reply({1, 0x0B, r.hi, r.lo, 0});
        EXPECT_EQ(m.measurements->PanelTemperature->text(), r.text);
        EXPECT_EQ(shown(m.measurements->Shape17), r.lower) << r.text;
        EXPECT_EQ(shown(m.measurements->Shape18), r.upper) << r.text;
    }
}

TEST_F(MonitorWindowTest, BoardTypeSetsTheLabelTheDriverMenuAndTheFactorEdits) {
    reply({1, 6, 2, 0, 0});
    EXPECT_EQ(m.Label_PW->text(), "Torq72A");
    EXPECT_TRUE(m.Torq72AE1->isEnabled());
    EXPECT_FALSE(m.Pivon->isEnabled());
    EXPECT_FALSE(m.Dralm->isEnabled());
    EXPECT_EQ(m.current->EditKfact->text(), "5100");
    EXPECT_EQ(m.current->EditRsense->text(), "1500");
    reply({1, 6, 7, 0, 0});
    EXPECT_EQ(m.Label_PW->text(), "Torq72A");
    EXPECT_TRUE(m.Torq72AE1->isEnabled());
}

TEST_F(MonitorWindowTest, FaultPanelsTakeTheirColours) {
    const auto& d = *m.dralm;
    reply({1, 0x0A, 3, 1, 1});
    EXPECT_EQ(ui::panelColor(d.Panel_FAULT_OUTA), colors::Red);
    EXPECT_EQ(ui::panelTextColor(d.Panel_FAULT_OUTA), colors::White);
    EXPECT_EQ(ui::panelColor(d.Panel_FAULT_OUTB), colors::Red);
    EXPECT_EQ(ui::panelColor(d.PanelOT_OUTA), colors::Orange);
    EXPECT_EQ(ui::panelColor(d.PanelOC_OUTB), colors::Orange);
    EXPECT_EQ(ui::panelColor(d.PanelOC_OUTA), colors::Light3D);
    EXPECT_EQ(ui::panelColor(d.PanelOT_OUTB), colors::Light3D);
    reply({1, 0x0A, 2, 1, 0});
    EXPECT_EQ(ui::panelColor(d.Panel_FAULT_OUTA), colors::Light3D);
    EXPECT_EQ(ui::panelColor(d.PanelOT_OUTA), colors::Light3D);
    EXPECT_EQ(ui::panelColor(d.PanelOC_OUTB), colors::Orange);  // kept
}

TEST_F(MonitorWindowTest, PortStatusShowsTheThermometerCordaxAndTheFittedBoards) {
    reply({1, 5, 128, 177, 0x09});  // Kestro pre-driver, Cordax power stage
    EXPECT_EQ(m.measurements->Label_temp->text(), "71 \u00B0C");
    EXPECT_EQ(m.measurements->coverHeight(), 36);
    EXPECT_EQ(m.cordax->Edit_Cordax->text(), " 2.5 [V]");
    EXPECT_TRUE(shown(m.cordax));
    EXPECT_EQ(m.Label_PW->text(), "Cordax");
    EXPECT_EQ(m.width(), app::TForm_Main::kWideWidth);
    EXPECT_TRUE(shown(m.kestroSpi));
    EXPECT_FALSE(shown(m.dralm));
    reply({1, 5, 0, 120, 0x3A});  // out of range; Pivon, Torq74
    EXPECT_EQ(m.measurements->Label_temp->text(), "");
    EXPECT_EQ(m.measurements->coverHeight(), 70);
    EXPECT_EQ(m.cordax->Edit_Cordax->text(), " 0.0 [V]");
    EXPECT_FALSE(shown(m.cordax));
    EXPECT_EQ(m.width(), app::TForm_Main::kNarrowWidth);
    EXPECT_TRUE(shown(m.dralm));
    EXPECT_EQ(m.Label_PW->text(), "Torq74");
}

TEST_F(MonitorWindowTest, IncompatibleFirmwareIsReportedOnEveryReply) {
    reply({1, 0x1F, 0, 0, 7});
    EXPECT_TRUE(h.notifier.boxes.empty());
    reply({1, 0x1F, 0, 0, 6});
    reply({1, 0x1F, 0, 0, 6});
    ASSERT_EQ(h.notifier.boxes.size(), 2u);
    EXPECT_EQ(h.notifier.boxes[0].text, "Connected board has no compatible Firmware");
    EXPECT_EQ(h.notifier.boxes[0].caption, "Info");
    EXPECT_EQ(h.notifier.boxes[0].icon, ui::MsgIcon::None);
}

TEST_F(MonitorWindowTest, SpiRepliesFillTheStatusViewsIdentityAndLight) {
    m.kestroSpi->Shape_status_Kestro->hide();
    reply({3, 0x40, 0, 0x21, 0x1C});
    auto* g = m.kestroSpi->FrameSPIRegister_GlobalStatus;
    EXPECT_EQ(g->Label_hexvalue->text(), "[ 0x21 ]");
    EXPECT_EQ(ui::panelColor(g->nameBox[0]), colors::Red);      // WDTO
    EXPECT_EQ(ui::panelColor(g->nameBox[5]), colors::Light3D);  // STK_RESET_Q keeps its colour
    EXPECT_EQ(m.kestroSpi->FrameSPIRegister_Status->Label_hexvalue->text(), "[ 0x1C ]");
    EXPECT_TRUE(shown(m.kestroSpi->Shape_status_Kestro));
    EXPECT_TRUE(m.Timer_ResetStatus.isActive());
    reply({3, 0xC3, 0, 0x21, 0x07});
    EXPECT_EQ(m.kestroSpi->Panel_SPI_FID->text(), "0x07");
    m.Timer_ResetStatusTimer();
    EXPECT_FALSE(shown(m.kestroSpi->Shape_status_Kestro));
    EXPECT_FALSE(m.Timer_ResetStatus.isActive());
}

TEST_F(MonitorWindowTest, ASecondSpiReplyDoesNotPostponeTheLightGoingOut) {
    reply({3, 0x40, 0, 0, 0});
    ASSERT_TRUE(m.Timer_ResetStatus.isActive());
    const int running = m.Timer_ResetStatus.timerId();
    reply({3, 0x40, 0, 0, 0});
    // Restarting the timer would give it a new id: the first count goes on.
    EXPECT_TRUE(m.Timer_ResetStatus.isActive());
    EXPECT_EQ(m.Timer_ResetStatus.timerId(), running);
}

TEST_F(MonitorWindowTest, ReceiveFilterKeepsLinesOutButFramesAreStillDecoded) {
    m.diag->SpeedButton_Filter->setChecked(true);
    const char* pattern[] = {"01", "xx", "xx", "xx", "xx"};
    for (int i = 0; i < 5; ++i) m.diag->filterEdits[i]->setText(pattern[i]);
    reply({3, 0x40, 0, 0x10, 0});
    reply({1, 0x0C, 3, 0xFF, 0});
    EXPECT_EQ(m.diag->Memo_Rx->lines(), QStringList{" 01 0C 03 FF 00  ->  VBat"});
    EXPECT_EQ(m.kestroSpi->FrameSPIRegister_GlobalStatus->Label_hexvalue->text(), "[ 0x10 ]");
}

TEST_F(MonitorWindowTest, FactorEditsValidateOnEnterAndOnLeaving) {
    QLineEdit* k = m.current->EditKfact;
    k->setText("abc");
    m.EditKfactKeyPress();
    ASSERT_EQ(h.notifier.boxes.size(), 1u);
    EXPECT_EQ(h.notifier.boxes[0].text, "Incorrect value, use value 1 - 65000");
    EXPECT_EQ(h.notifier.boxes[0].caption, "OTorqRureZezari");
    EXPECT_EQ(k->text(), "1");
    EXPECT_EQ(m.board().Kfact, 1.0f);
    m.EditKfactExit();
    EXPECT_EQ(h.notifier.boxes.size(), 1u);
    k->setText("65000");
    m.EditKfactExit();
    EXPECT_EQ(m.board().Kfact, 65000.0f);
    m.current->EditRsense->setText("");
    m.EditRsenseExit();
    EXPECT_EQ(h.notifier.boxes.back().caption, "TorqRureZezari");
    EXPECT_EQ(m.current->EditRsense->text(), "1");
    EXPECT_EQ(m.board().Rsense, 1.0f);
    reply({1, 0x0D, 0, 0xCD, 0});  // the new factors act on the next current reply
    EXPECT_EQ(m.current->PanelCS->text(), "64996.824 A");  // 0.99995 V sense × 65000 / 1
}

TEST_F(MonitorWindowTest, CsDisableAlternatesItsTwoFrames) {
    QTest::mouseClick(m.current->SpeedButtonCS, Qt::LeftButton);
    QTest::mouseClick(m.current->SpeedButtonCS, Qt::LeftButton);
    EXPECT_EQ(h.sent(), (std::vector<proto::Frame>{{1, 7, 1, 0, 0}, {1, 7, 0, 0, 0}}));
    EXPECT_FALSE(m.current->SpeedButtonCS->isChecked());
}

TEST_F(MonitorWindowTest, PreDriverStatusIsPolledOnlyThroughBothGates) {
    auto statusRequests = [&] {
        const auto f = h.sent();
        return std::count(f.begin(), f.end(), proto::spiStatusReg().frame);
    };
    m.Timer_DIA_REGTimer();  // no Kestro profile yet: no pre-driver to ask
    EXPECT_EQ(statusRequests(), 0);
    m.DaughterBoard_Kestro();
    m.Timer_DIA_REGTimer();
    EXPECT_EQ(statusRequests(), 1);
    m.kestroSpi->CheckBox_ReadStatusPeriodically_Kestro->setChecked(false);
    m.Timer_DIA_REGTimer();
    m.kestroSpi->CheckBox_ReadStatusPeriodically_Kestro->setChecked(true);
    m.DaughterBoard_Pivon();  // hides the Kestro area
    m.Timer_DIA_REGTimer();
    EXPECT_EQ(statusRequests(), 1);
}

TEST_F(MonitorWindowTest, StartIndicatorBlinksAtZeroDutyAndIsLimeWhenRunning) {
    auto* shape = m.motion->Shape_start;
    m.motion->Button_start->setText("Stop");
    m.applyStartIndicator(0);
    EXPECT_TRUE(m.TimerNoStart.isActive());
    m.TimerNoStartTimer();
    EXPECT_EQ(shape->color(), colors::Red);
    m.TimerNoStartTimer();
    EXPECT_EQ(shape->color(), colors::ButtonFace);
    m.applyStartIndicator(40);
    EXPECT_FALSE(m.TimerNoStart.isActive());
    EXPECT_EQ(shape->color(), colors::Lime);
    m.motion->Button_start->setText("Start");
    m.applyStartIndicator(40);
    EXPECT_EQ(shape->color(), colors::ButtonFace);
}

TEST_F(MonitorWindowTest, MonitoringButtons) {
    m.board().Kfact = 5100;
    m.Button_CurrentMeasureClick();
    EXPECT_EQ(m.windows().currentMeasure->sweep.Kfact, 5100.0f);
    EXPECT_TRUE(m.windows().currentMeasure->isVisible());
    m.windows().currentMeasure->hide();
    m.Button_ReadDeviceInfoClick();
    EXPECT_EQ(h.sent(), (std::vector<proto::Frame>{{3, 0xC0, 0, 0, 0}, {3, 0xC1, 0, 0, 0}, {3, 0xC2, 0, 0, 0},
                                                   {3, 0xC3, 0, 0, 0}}));
}

TEST_F(MonitorWindowTest, ThresholdVoltageFollowsTheTwoCombos) {
    auto* d = m.windows().driverConfig;
    EXPECT_EQ(d->Label_Vth->text(), "0.00");
    m.Calculate_Vth();
    EXPECT_EQ(d->Label_Vth->text(), "3.64");
    d->ComboBox4->setCurrentIndex(4);
    d->ComboBox5->setCurrentIndex(2);
    m.Calculate_Vth();
    EXPECT_EQ(d->Label_Vth->text(), "1.38");
}

TEST_F(MonitorWindowTest, RegisterViewShowsAValueAndReadsItBackFromItsBoxes) {
    control::TFrameSPIRegister* r = m.kestroSpi->FrameSPIRegister1;
    r->ShowValue(0xA5, 0x00);  // mask 0: every name coloured by its bit
    EXPECT_EQ(r->Label_hexvalue->text(), "[ 0xA5 ]");
    EXPECT_EQ(r->ReadValue(), 0xA5);
    EXPECT_EQ(r->bitBox[0]->text(), "1");
    EXPECT_EQ(ui::panelColor(r->nameBox[0]), colors::Red);
    EXPECT_EQ(ui::panelTextColor(r->nameBox[0]), colors::White);
    EXPECT_EQ(ui::panelColor(r->nameBox[1]), colors::Light3D);
    r->ShowValue(0x02, 0xFF);  // mask 1: names keep their colours
    EXPECT_EQ(r->ReadValue(), 0x02);
    EXPECT_EQ(ui::panelColor(r->nameBox[0]), colors::Red);
    EXPECT_EQ(ui::panelColor(r->nameBox[1]), colors::Light3D);
    r->bitBox[7]->setText("x");  // anything but "0" counts as set
    EXPECT_EQ(r->ReadValue(), 0x82);
}

// The whole window against the simulator's board model, in process.
TEST(MonitorAgainstBoardModel, RevisionBoardTypeFactorsAndReadingsReachTheWindow) {
    WindowHarness h;
    sim::BoardModel board({sim::Daughter::Kestro, sim::Power::Torq74, 1, 7, 13, false});
    attachModel(h.adapter, board);
    app::TForm_Main& m = h.main;
    m.FormShow();
    EXPECT_EQ(m.statusText(3), " Mivra rev 1.3");
    m.Timer_RxTimer();  // version, project number, port status, board type
    EXPECT_EQ(m.Label_PW->text(), "Torq71A");
    EXPECT_EQ(m.current->EditKfact->text(), "790");
    EXPECT_EQ(m.current->EditRsense->text(), "1000");
    EXPECT_EQ(m.width(), app::TForm_Main::kWideWidth);  // the Kestro board reported by the port status
    EXPECT_EQ(m.measurements->Label_temp->text().toStdString(),
              monitor::portTemperature(board.portTemperatureRaw()).caption);
    EXPECT_FALSE(m.measurements->Label_temp->text().isEmpty());
    EXPECT_TRUE(h.notifier.boxes.empty());
    for (int i = 0; i < 4; ++i) m.TimerMeasurementTimer();
    m.Timer_RxTimer();
    EXPECT_EQ(m.measurements->PanelVBAT->text(), "12.0 V");
    EXPECT_EQ(m.measurements->PanelTemperature->text(), " 25 \u00B0C");
    EXPECT_EQ(m.current->PanelCS->text(), "0.000 A");
    // A fault injected on the board colours the half-bridge panels.
    sim::Bytes out;
    board.injectFault('a', sim::FaultKind::OverTemperature, out);
    h.adapter.rxQueue.insert(h.adapter.rxQueue.end(), out.begin(), out.end());
    m.Timer_RxTimer();
    EXPECT_EQ(ui::panelColor(m.dralm->Panel_FAULT_OUTA), colors::Red);
    EXPECT_EQ(ui::panelColor(m.dralm->PanelOT_OUTA), colors::Orange);
}

}  // namespace
