#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QLineEdit>
#include <QHoverEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleFactory>

#include "link/ui/port_config_dialog.h"
#include "profiles/ui/offline_cmd_editor.h"
#include "support/window_test.h"

using namespace hb;
using namespace hb::test;
using Frames = std::vector<proto::Frame>;

namespace {

class DiagnosticWindowTest : public WindowTest {
protected:
    void SetUp() override {
        connectBoard();
        txLog().clear();
        rxLog().clear();
    }
    // Send rows 1..4 are the edits Edit1..5, Edit11..15, Edit16..20 and Edit21..25.
    void row(int r, std::array<const char*, 5> texts) {
        const int first[] = {1, 11, 16, 21};
        for (int k = 0; k < 5; ++k) widget<QLineEdit>(qPrintable(QString("Edit%1").arg(first[r] + k))).setText(texts[k]);
    }
    QPushButton& button(const char* name) const { return widget<QPushButton>(name); }
};

TEST_F(DiagnosticWindowTest, SendRowsSendAnyFiveBytesOrExplain) {
    row(0, {"AB", "cd", "EF", "01", "23"});
    m.Button_SendClick();
    EXPECT_EQ(h.sent(), (Frames{{0xAB, 0xCD, 0xEF, 0x01, 0x23}}));
    EXPECT_EQ(txLog().lines(), QStringList{" AB CD EF 01 23  ->  Command"});
    row(3, {"01", "0C", "00", "00", "0"});
    m.Button4Click();
    ASSERT_EQ(h.notifier.boxes.size(), 1u);
    EXPECT_EQ(h.notifier.boxes[0].text, "Text did not contain valid hexadecimal characters ('0'..'F')");
    EXPECT_EQ(h.notifier.boxes[0].caption, "FTDI");
    EXPECT_EQ(h.notifier.boxes[0].icon, ui::MsgIcon::Exclamation);
    EXPECT_EQ(h.sent().size(), 1u);
    // A typed frame follows the capture rule like any other.
    m.BtnOfflineClick();
    auto& editor = widget<profiles::TForm_OfflineCmdEditor>("Form_OfflineCmdEditor");
    widgetIn<QCheckBox>(editor, "CheckBoxOffline").setChecked(true);
    row(1, {"01", "01", "03", "00", "01"});
    m.Button1Click();
    EXPECT_EQ(h.sent().size(), 1u);
    EXPECT_EQ(editor.table.CommandCount, 1);
    EXPECT_EQ(editor.table.cell(1, 6), "  ->  Command");
}

TEST_F(DiagnosticWindowTest, FilterAndPauseAreNeverBothDown) {
    button("SpeedButton_Filter").click();
    EXPECT_TRUE(button("SpeedButton_Filter").isChecked());
    button("SpeedButtonPause").click();
    EXPECT_TRUE(button("SpeedButtonPause").isChecked());
    EXPECT_FALSE(button("SpeedButton_Filter").isChecked());
    button("SpeedButton_Filter").click();
    EXPECT_FALSE(button("SpeedButtonPause").isChecked());
    // A pattern edit holding something other than "xx" or upper-case hex matches nothing.
    widget<QLineEdit>("Edit7").setText("0c");
    h.adapter.queue({1, 0x0C, 0, 0, 0});
    m.Timer_RxTimer();
    EXPECT_TRUE(rxLog().lines().isEmpty());
    widget<QLineEdit>("Edit7").setText("0C");
    h.adapter.queue({1, 0x0C, 0, 0, 0});
    m.Timer_RxTimer();
    EXPECT_EQ(rxLog().lineCount(), 1);
}

TEST_F(DiagnosticWindowTest, ClearResetsLogsAndCountersButNotTheLeftover) {
    h.adapter.failing.insert(Op::Write);
    m.send(proto::readVbat());
    h.adapter.failing.clear();
    h.adapter.queue({1, 0x0C, 0, 0, 0, 7});
    m.Timer_RxTimer();
    m.Timer_RxTimer();  // the stale byte is purged
    EXPECT_TRUE(shown("Label_Purge"));
    m.Button_ClearMemoClick();
    for (const char* l : {"Label_Tx_Value", "Label_Rx_Value", "Label_Purge_Value", "Label_WriteError_Value"})
        EXPECT_EQ(text(l), "0") << l;
    for (const char* l : {"Label_Purge", "Label_WriteError", "Label_ReadError"}) EXPECT_FALSE(shown(l)) << l;
    EXPECT_TRUE(txLog().lines().isEmpty());
    EXPECT_TRUE(rxLog().lines().isEmpty());
    EXPECT_EQ(m.boardLink().counters().RxCount, 0);
}

TEST_F(DiagnosticWindowTest, PortSettingsApplyAtOnce) {
    link::TForm_PortConfig& p = widget<link::TForm_PortConfig>("Form_PortConfig");
    auto combo = [&](const char* name) -> QComboBox& { return widgetIn<QComboBox>(p, name); };
    EXPECT_EQ(combo("ComboBox_BaudRate").currentText(), "38400");  // shown although the link runs at 19200
    EXPECT_EQ(m.boardLink().settings().BaudRate, 19200);
    combo("ComboBox_BaudRate").setCurrentIndex(10);
    EXPECT_EQ(m.boardLink().settings().BaudRate, 115200);
    EXPECT_EQ(h.adapter.baud, 115200);
    EXPECT_EQ(text("Label_BaudRate"), " Baud Rate : 115200");
    combo("ComboBox_StopBits").setCurrentIndex(1);
    EXPECT_EQ(h.adapter.stopBits, 2);
    EXPECT_EQ(h.adapter.dataBits, 8);
    EXPECT_EQ(h.adapter.parity, 0);
    combo("ComboBox_Parity").setCurrentIndex(2);
    EXPECT_EQ(h.adapter.parity, 2);
    combo("ComboBox_DataBits").setCurrentIndex(-1);  // no selection: the value stays, the call is made anyway
    EXPECT_EQ(m.boardLink().settings().DataBits, 8);
    m.Configuration1Click();
    EXPECT_EQ(h.modal.shown.back(), &p);
    // A reconnect opens the adapter with the current settings.
    m.ResetCommunication1Click();
    EXPECT_EQ(h.adapter.baud, 115200);
}

TEST_F(DiagnosticWindowTest, DeviceInfoListsTheAdapter) {
    h.adapter.info = {0, 0x1D5F4A21, "A1B2", "H-Bridge"};
    m.Button_DeviceInfoClick();
    EXPECT_EQ(rxLog().toPlainText(),
              " Device : FT232BM\n VID : 1D5F\n PID : 4A21\n Serial number : A1B2\n Description : H-Bridge\n");
    h.adapter.info.type = 9;
    m.Button_DeviceInfoClick();
    EXPECT_EQ(rxLog().lines().first(), " VID : 1D5F");
    h.adapter.info.type = adapter::kTypeUnknown;  // an adapter that reports neither type nor id
    h.adapter.info.idKnown = false;
    m.Button_DeviceInfoClick();
    EXPECT_EQ(rxLog().lines(), (QStringList{" Serial number : A1B2", " Description : H-Bridge"}));
    h.adapter.failing.insert(Op::GetDeviceInfo);
    m.Button_DeviceInfoClick();  // nothing happens
    EXPECT_EQ(rxLog().lines().first(), " Serial number : A1B2");
    // Control bytes in the adapter's texts are shown escaped, each line kept whole.
    h.adapter.failing.clear();
    h.adapter.info.serial = "A1\aB2\n";
    h.adapter.info.description = "H-\x1B" "Bridge";
    m.Button_DeviceInfoClick();
    EXPECT_EQ(rxLog().lines(), (QStringList{" Serial number : A1\\x07B2\\x0A", " Description : H-\\x1BBridge"}));
}

TEST_F(DiagnosticWindowTest, ReadThenWriteRoundTripsTheUserArea) {
    h.adapter.eeprom = {0x12, 0xAB, 0x00};
    m.Button_ReadEEpromClick();
    EXPECT_EQ(rxLog().toPlainText(), "EEPROM user area = 3 bytes :\n( 12 AB 00 )\n");
    rxLog().setPlainText("EEPROM user area = 3 bytes :\n( 7f ab 01 )\n");  // edited, lower case
    h.adapter.queue({1, 0x0C, 0, 0, 0});  // frames keep arriving meanwhile
    m.Timer_RxTimer();
    m.Button_WriteEEpromClick();
    EXPECT_EQ(h.adapter.eeprom, (std::vector<uint8_t>{0x7F, 0xAB, 0x01}));
    EXPECT_EQ(rxLog().lines().last(), "Write to EEPROM = OK");
}

TEST_F(DiagnosticWindowTest, WriteRefusalsAndFailures) {
    struct Row {
        const char* text;
        std::vector<Op> failing;
        const char* answer;
    };
    const Row rows[] = {
        {") 12 AB 00 (", {}, "Not find '(' or ')'"},
        {"( 12 AB\n00 )", {}, "Write to EEPROM not successful !"},  // short: refused
        {"( 12 AB 00 )", {Op::EeWrite}, "Write to EEPROM not successful !"},  // a failed write is not success
        {"( 12 AB 00 )", {Op::EeSize}, "Write to EEPROM not successful !"},   // no size: nothing written
    };
    for (const Row& r : rows) {
        h.adapter.eeprom = {1, 2, 3};
        h.adapter.failing = {r.failing.begin(), r.failing.end()};
        rxLog().setPlainText(r.text);
        m.Button_WriteEEpromClick();
        EXPECT_EQ(rxLog().lines().last(), r.answer) << r.text;
        EXPECT_EQ(h.adapter.eeprom, (std::vector<uint8_t>{1, 2, 3})) << r.text;
    }
    h.adapter.failing = {Op::EeRead};
    rxLog().setPlainText(" 01 0C 00 00 00  ->  VBat\n");
    m.Button_ReadEEpromClick();
    EXPECT_EQ(rxLog().lines(), (QStringList{" 01 0C 00 00 00  ->  VBat", "EEPROM read failed!"}));
}

TEST_F(DiagnosticWindowTest, ALargerUserAreaReadsOnly64BytesAndRefusesTheWriteBack) {
    h.adapter.eeprom = std::vector<uint8_t>(100, 0x5A);
    m.Button_ReadEEpromClick();
    EXPECT_EQ(rxLog().lines().first(), "EEPROM user area = 64 bytes :");
    m.Button_WriteEEpromClick();
    EXPECT_EQ(rxLog().lines().last(), "Write to EEPROM not successful !");
}

TEST_F(DiagnosticWindowTest, LongResultsWrapOnScreenOnlyAndStayInSight) {
    m.show();
    m.StatusBar1DblClick();
    std::vector<uint8_t> area(64);
    for (size_t i = 0; i < area.size(); ++i) area[i] = static_cast<uint8_t>(i);
    h.adapter.eeprom = area;
    m.Button_ReadEEpromClick();
    QCoreApplication::processEvents();
    // One text line of 64 bytes, wrapped over several screen lines, nothing to scroll sideways.
    ASSERT_EQ(rxLog().lineCount(), 2);
    EXPECT_EQ(rxLog().lines()[1].size(), 2 + 64 * 3 + 1);
    EXPECT_GT(rxLog().document()->findBlockByNumber(1).layout()->lineCount(), 1);
    EXPECT_EQ(rxLog().horizontalScrollBar()->maximum(), 0);
    // Write EE reads the bytes back from that line; its answer is in sight at the end.
    h.adapter.eeprom.assign(64, 0);
    m.Button_WriteEEpromClick();
    QCoreApplication::processEvents();
    EXPECT_EQ(h.adapter.eeprom, area);
    EXPECT_EQ(rxLog().lines().last(), "Write to EEPROM = OK");
    EXPECT_EQ(rxLog().verticalScrollBar()->value(), rxLog().verticalScrollBar()->maximum());
    EXPECT_EQ(rxLog().horizontalScrollBar()->value(), 0);
}

// A log's scroll bar is drawn in bands of fewer than 96 rows, so that the raster
// engine fills each gradient itself instead of waking its thread pool; the bar
// looks exactly as one drawn whole.
TEST(BandedScrollBar, LooksAsAScrollBarDrawnWhole) {
    struct Recorder : QProxyStyle {
        Recorder() : QProxyStyle(QStyleFactory::create("Fusion")) {}
        std::vector<int> deviceHeights;
        void drawComplexControl(ComplexControl cc, const QStyleOptionComplex* o, QPainter* p,
                                const QWidget* w) const override {
            if (cc == CC_ScrollBar) const_cast<Recorder*>(this)->deviceHeights.push_back(p->device()->height());
            QProxyStyle::drawComplexControl(cc, o, p, w);
        }
    } style;
    struct Case { const char* what; Qt::Orientation orientation; QSize size; int maximum, value; bool enabled, hovered; };
    const Case cases[] = {
        {"a log's bar at its end", Qt::Vertical, {17, 148}, 40, 40, true, false},
        {"at its top", Qt::Vertical, {17, 148}, 40, 0, true, false},
        {"in the middle of a tall bar", Qt::Vertical, {17, 328}, 300, 120, true, false},
        {"with nothing to scroll", Qt::Vertical, {17, 148}, 0, 0, true, false},
        {"disabled", Qt::Vertical, {17, 148}, 40, 20, false, false},
        {"under the pointer", Qt::Vertical, {17, 148}, 40, 20, true, true},
        {"short", Qt::Vertical, {17, 60}, 40, 20, true, false},
        {"sideways", Qt::Horizontal, {250, 17}, 40, 20, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui::BandedScrollBar banded(c.orientation);
        QScrollBar whole(c.orientation);
        for (QScrollBar* bar : {static_cast<QScrollBar*>(&banded), &whole}) {
            bar->setStyle(&style);
            bar->resize(c.size);
            bar->setRange(0, c.maximum);
            bar->setPageStep(9);
            bar->setValue(c.value);
            bar->setEnabled(c.enabled);
            bar->setAttribute(Qt::WA_UnderMouse, c.hovered);
            if (c.hovered) {  // the pointer over the handle lights it
                const QPointF handle(c.size.width() / 2.0, c.size.height() / 2.0);
                QHoverEvent move(QEvent::HoverMove, handle, bar->mapToGlobal(handle), handle);
                QCoreApplication::sendEvent(bar, &move);
            }
        }
        const QImage expected = whole.grab().toImage();
        style.deviceHeights.clear();
        EXPECT_EQ(banded.grab().toImage(), expected);
        ASSERT_FALSE(style.deviceHeights.empty());
        if (!c.hovered) {
            for (int h : style.deviceHeights) EXPECT_LT(h, 96);
        }
    }
}

// A log view is drawn as a read-only memo holding the same lines is, pixel for
// pixel, with scroll bars of the same ranges, wherever either is scrolled.
TEST(LogView, LooksAsAReadOnlyMemoWithTheSameLines) {
    struct Case {
        const char* name;
        int lines;
        bool wide;      // one line is wider than the log
        bool top;       // scrolled to the first line
        bool sideways;  // scrolled to the right end
    };
    const Case cases[] = {{"empty", 0, false, false, false},
                          {"a few lines", 3, false, false, false},
                          {"at the newest line", 30, false, false, false},
                          {"at the first line", 30, false, true, false},
                          {"with a wide line", 12, true, false, false},
                          {"scrolled sideways", 12, true, false, true},
                          {"one line scrolled away", 12, false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget w;
        w.resize(300, 320);
        auto* memo = new ui::Memo(&w, "memo", {4, 4, 274, 150}, true);
        auto* view = new ui::LogView(&w, "view", {4, 160, 274, 150});
        w.show();
        QStringList lines;
        for (int k = 0; k < c.lines; ++k)
            lines << (c.wide && k == c.lines / 2 ? QString(" 01 0C 00 00 00  ->  a description far wider than the log is")
                                                 : QString(" 01 0C 00 %1 00  ->  Read VBAT").arg(k, 2, 16, QChar('0')).toUpper());
        memo->addLines(lines);
        view->addLines(lines);
        QCoreApplication::processEvents();
        for (QAbstractScrollArea* a : {static_cast<QAbstractScrollArea*>(memo), static_cast<QAbstractScrollArea*>(view)}) {
            if (c.top) a->verticalScrollBar()->setValue(0);
            if (c.sideways) a->horizontalScrollBar()->setValue(a->horizontalScrollBar()->maximum());
            if (std::string(c.name) == "one line scrolled away") a->verticalScrollBar()->setValue(a->verticalScrollBar()->maximum() - 1);
        }
        QCoreApplication::processEvents();
        for (auto bar : {&QAbstractScrollArea::verticalScrollBar, &QAbstractScrollArea::horizontalScrollBar}) {
            EXPECT_EQ((view->*bar)()->maximum(), (memo->*bar)()->maximum());
            EXPECT_EQ((view->*bar)()->pageStep(), (memo->*bar)()->pageStep());
            EXPECT_EQ((view->*bar)()->value(), (memo->*bar)()->value());
            EXPECT_EQ((view->*bar)()->isVisible(), (memo->*bar)()->isVisible());
        }
        EXPECT_EQ(view->grab().toImage(), memo->grab().toImage());
        EXPECT_EQ(view->lines(), memo->lines());
    }
}

// What a log view shows after many ticks of new lines, drawn a few at a time onto
// what it showed before, is what it shows drawn whole: while it follows its end,
// across the clear of the 50-line rule, and while the user looks further up.
TEST(LogView, ShowsAfterEachTickWhatItShowsDrawnWhole) {
    for (bool userScrolledUp : {false, true}) {
        SCOPED_TRACE(userScrolledUp ? "scrolled up" : "following");
        QWidget w;
        w.resize(300, 200);
        auto* view = new ui::LogView(&w, "view", {4, 4, 274, 150});
        ui::BatchedLog log(view);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        QScreen* screen = w.screen();
        auto onScreen = [&] {
            const QPoint at = view->mapTo(&w, QPoint(0, 0));
            return screen->grabWindow(w.winId(), at.x(), at.y(), view->width(), view->height()).toImage();
        };
        for (int t = 0; t < 16; ++t) {
            log.beginBatch();
            for (int k = 0; k < 4; ++k)
                log.addLogLine(QString(" 01 0C 00 %1 00  ->  Read VBAT").arg(t * 4 + k, 2, 16, QChar('0')).toUpper());
            log.flush();
            if (userScrolledUp && t == 5) view->verticalScrollBar()->setValue(3);
            QCoreApplication::processEvents();
            SCOPED_TRACE(t);
            ASSERT_EQ(onScreen(), view->grab().toImage().convertToFormat(onScreen().format()));
        }
    }
}

// The text of a log view is selected with the mouse (dragged, extended with
// Shift, a word by a double click) or whole with Ctrl+A, and copied with Ctrl+C.
TEST(LogView, TextIsSelectedWithTheMouseAndCopied) {
    QWidget w;
    w.resize(300, 200);
    auto* view = new ui::LogView(&w, "view", {4, 4, 274, 150});
    w.show();
    const QStringList lines{" 01 0C 00 00 00  ->  Read VBAT", " 01 0D 00 00 00  ->  Read Current"};
    view->addLines(lines);
    QWidget* area = view->viewport();
    const QFontMetrics fm(view->font());
    auto at = [&](int row, int column) {
        return QPoint(4 + column * fm.horizontalAdvance(QChar('0')) + 1, 4 + row * fm.height() + fm.height() / 2);
    };
    QTest::mousePress(area, Qt::LeftButton, {}, at(0, 1));
    QTest::mouseMove(area, at(1, 3));
    QTest::mouseRelease(area, Qt::LeftButton, {}, at(1, 3));
    EXPECT_EQ(view->selectedText(), lines[0].mid(1) + "\n" + lines[1].left(3));
    QTest::mouseClick(area, Qt::LeftButton, Qt::ShiftModifier, at(0, 4));
    EXPECT_EQ(view->selectedText(), "01 ");
    // A double click takes the word it is on, also on the right half of the
    // word's last letter; dragged on, the selection grows by words.
    const int cw = fm.horizontalAdvance(QChar('0'));
    QTest::mouseDClick(area, Qt::LeftButton, {}, at(1, 28));
    EXPECT_EQ(view->selectedText(), "Current");
    QTest::mouseDClick(area, Qt::LeftButton, {}, at(0, 5) + QPoint(cw - 2, 0));
    EXPECT_EQ(view->selectedText(), "0C");
    QTest::mouseDClick(area, Qt::LeftButton, {}, at(0, 17));
    EXPECT_EQ(view->selectedText(), "->");
    QTest::mouseDClick(area, Qt::LeftButton, {}, at(0, 22));
    QTest::mouseMove(area, at(1, 23));
    QTest::mouseRelease(area, Qt::LeftButton, {}, at(1, 23));
    EXPECT_EQ(view->selectedText(), "Read VBAT\n 01 0D 00 00 00  ->  Read");
    // A third click takes the line.
    QTest::mouseDClick(area, Qt::LeftButton, {}, at(1, 10));
    QTest::mousePress(area, Qt::LeftButton, {}, at(1, 10));
    QTest::mouseRelease(area, Qt::LeftButton, {}, at(1, 10));
    EXPECT_EQ(view->selectedText(), lines[1]);
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), lines.join('\n') + '\n');
    view->clear();
    EXPECT_EQ(view->selectedText(), "");
}

// A selection dragged past the log's top edge and held there scrolls the log up
// on its own and takes the lines that scroll in.
TEST(LogView, ADragHeldPastAnEdgeScrolls) {
    QWidget w;
    w.resize(300, 200);
    auto* view = new ui::LogView(&w, "view", {4, 4, 274, 150});
    w.show();
    QStringList lines;
    for (int k = 0; k < 40; ++k) lines << QString(" 01 0C 00 %1 00  ->  Read VBAT").arg(k, 2, 16, QChar('0')).toUpper();
    view->addLines(lines);
    QCoreApplication::processEvents();
    QScrollBar* bar = view->verticalScrollBar();
    const int start = bar->value();
    QWidget* area = view->viewport();
    QTest::mousePress(area, Qt::LeftButton, {}, QPoint(20, 60));
    QTest::mouseMove(area, QPoint(20, -15));
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->value() < start - 3; }, 5000));
    QTest::mouseRelease(area, Qt::LeftButton, {}, QPoint(20, -15));
    const int stopped = bar->value();
    QTest::qWait(200);
    EXPECT_EQ(bar->value(), stopped);
    EXPECT_TRUE(view->selectedText().contains(lines[bar->value()] + "\n"));
}

// A log, a memo or a log view, shows its newest line after each tick, also when a
// long line brings in the horizontal scroll bar after it was added; once the user
// scrolls away it stays where the user put it, and follows again from the end.
TEST(Log, FollowsItsNewestLineUntilTheUserScrollsAway) {
    for (bool memoLog : {true, false}) {
        SCOPED_TRACE(memoLog ? "memo" : "log view");
        QWidget w;
        w.resize(300, 200);
        ui::Memo* asMemo = memoLog ? new ui::Memo(&w, "Memo_Tx", {4, 4, 274, 150}, true) : nullptr;
        ui::LogView* asView = memoLog ? nullptr : new ui::LogView(&w, "Memo_Tx", {4, 4, 274, 150});
        QAbstractScrollArea* memo = asMemo ? static_cast<QAbstractScrollArea*>(asMemo) : asView;
        ui::BatchedLog log(asMemo ? static_cast<ui::LineLog*>(asMemo) : asView);
        w.show();
        QScrollBar* bar = memo->verticalScrollBar();
        auto tick = [&](bool longLine = false) {
            log.beginBatch();
            for (int k = 0; k < 4; ++k) log.addLogLine(std::string_view(" 01 0D 00 00 00  ->  Read Current"));
            if (longLine) log.addLogLine(std::string_view(" a line far too long for the log's width, so that it scrolls sideways"));
            log.flush();
            QCoreApplication::processEvents();
        };
        for (int t = 0; t < 4; ++t) tick();
        ASSERT_GT(bar->maximum(), 0);
        tick(true);
        ASSERT_TRUE(memo->horizontalScrollBar()->isVisible());
        EXPECT_EQ(bar->value(), bar->maximum());
        tick();
        EXPECT_EQ(bar->value(), bar->maximum());
        bar->setValue(2);  // the user scrolls up
        tick();
        EXPECT_EQ(bar->value(), 2);
        bar->setValue(bar->maximum());
        tick();
        EXPECT_EQ(bar->value(), bar->maximum());
    }
}

}  // namespace
