#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QAbstractAnimation>
#include <QSet>
#include <QSignalSpy>
#include <QtTest/QTest>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QToolButton>

#include "control/ui/control_windows.h"
#include "monitor/ui/monitor_windows.h"
#include "support/file_limit.h"
#include "support/temp_dir.h"
#include "support/window_test.h"

using namespace hb;
using namespace hb::test;

namespace {

class ChartWindowTest : public WindowTest {
protected:
    monitor::TForm_CurrentMeasure& cw = widget<monitor::TForm_CurrentMeasure>("Form_CurrentMeasure");
    TempDir tmp{"hbridge-charts"};
    const std::string dir = tmp.path;

    // The chart drawn in a window's plot view, its one line and its axes.
    QChart& chartIn(const QWidget& window) const { return *widgetIn<QChartView>(window, "Chart1").chart(); }
    static QLineSeries& seriesOf(const QChart& chart) { return *qobject_cast<QLineSeries*>(chart.series().at(0)); }
    static QValueAxis& axisOf(const QChart& chart, Qt::Orientation o) {
        return *qobject_cast<QValueAxis*>(chart.axes(o).at(0));
    }
    QChart& chart() const { return chartIn(cw); }
    QLineSeries& series() const { return seriesOf(chart()); }
    QValueAxis& axisX() const { return axisOf(chart(), Qt::Horizontal); }
    QValueAxis& axisY() const { return axisOf(chart(), Qt::Vertical); }
    QCheckBox& autoZoom() const { return widgetIn<QCheckBox>(cw, "CheckBox3"); }

    void SetUp() override {
        ASSERT_FALSE(dir.empty());
        connectBoard();
    }
};

TEST_F(ChartWindowTest, CurrentRepliesArePlottedWithTheFactorsCopiedByGraph) {
    m.Button_CurrentMeasureClick();  // shows the window: a new single sweep
    EXPECT_TRUE(cw.isVisible());
    EXPECT_EQ(cw.sweep.SingleSweep, 1);
    reply({1, 0x0D, 0, 0xCD, 0});  // Us = 1.0
    reply({1, 0x0D, 0, 0xCD, 0});
    cw.Timer1Timer();
    ASSERT_EQ(series().count(), 2);
    EXPECT_NEAR(series().at(0).y(), 0.79, 1e-3);
    EXPECT_EQ(series().at(1).x(), 1);
    autoZoom().setChecked(true);
    cw.CheckBox3Click();
    EXPECT_GE(axisY().max(), 0.79);  // auto: from the data, on a round number
    EXPECT_LE(axisY().max(), 1.0);
    autoZoom().setChecked(false);
    cw.CheckBox3Click();
    EXPECT_EQ(axisY().max(), 130);
    // Either arrow restarts the sweep: the next tick clears and plots from 0 again.
    widgetIn<QWidget>(cw, "UpDown1").findChildren<QToolButton*>()[0]->click();
    reply({1, 0x0D, 0, 0xCD, 0});
    cw.Timer1Timer();
    EXPECT_EQ(series().count(), 1);
    EXPECT_EQ(series().at(0).x(), 0);
    cw.hide();
}

TEST_F(ChartWindowTest, WithoutRepliesEveryTickClearsAndUnzooms) {
    cw.show();
    QCoreApplication::processEvents();
    chart().zoomIn();
    const double zoomed = axisX().max();
    cw.Timer1Timer();
    EXPECT_LT(zoomed, 1000);
    EXPECT_EQ(axisX().max(), 1000);
    EXPECT_EQ(series().count(), 0);
    cw.hide();
}

TEST_F(ChartWindowTest, SavingWritesTheChartAsDrawnOrNothingWhenCancelled) {
    cw.BitBtn1Click();  // cancelled
    EXPECT_EQ(h.files.asked.at(0).title, "Save Commands to file");
    EXPECT_EQ(h.files.asked.at(0).filter, "Command files (*.bmp)|*.bmp|All files (*.*)|*.*");
    EXPECT_EQ(std::system(("test -z \"$(ls " + dir + ")\"").c_str()), 0);
    for (const char* name : {"/chart.bmp", "/chart.png"}) {
        const QString path = QString::fromStdString(dir + name);
        h.files.answer = path;
        cw.BitBtn1Click();
        QImageReader reader(path);
        EXPECT_EQ(reader.format(), QByteArray(name + 7)) << name;
        const QImage image = reader.read();
        EXPECT_EQ(image.size(), widgetIn<QWidget>(cw, "Chart1").size()) << name;
    }
}

TEST_F(ChartWindowTest, PlottedPointsExportAsCsv) {
    cw.show();
    reply({1, 0x0D, 0, 0xCD, 0});
    cw.Timer1Timer();
    const std::string path = dir + "/points.csv";
    QString error;
    ASSERT_TRUE(monitor::writeSeriesCsv(QString::fromStdString(path), series(), "time [s]", "I [A]", &error));
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "\"time [s]\",\"I [A]\"\n0,0.7899614\n");
}

TEST_F(ChartWindowTest, PortStatusTemperaturesFillTheHistory) {
    monitor::TFrameTempHistory& frame =
        widgetIn<monitor::TFrameTempHistory>(widget<QWidget>("Form_TempGraph"), "FrameTempHistory1");
    const QChart& plot = chartIn(frame);
    reply({1, 5, 0, 141, 0x3A});
    reply({1, 5, 0, 200, 0x3A});
    frame.Timer1Timer();
    ASSERT_EQ(seriesOf(plot).count(), 2);
    EXPECT_NEAR(seriesOf(plot).at(0).y(), 1.47, 0.01);
    EXPECT_NEAR(seriesOf(plot).at(1).x(), 0.3, 1e-6);
    EXPECT_EQ(axisOf(plot, Qt::Vertical).min(), -40);
    EXPECT_EQ(axisOf(plot, Qt::Vertical).max(), 200);
    EXPECT_EQ(m.windows().tempHistoryFrame->history.sampleCount, 0);  // the second frame gets nothing
}

TEST_F(ChartWindowTest, SpiRepliesAreLoggedInTheHistoryWindow) {
    control::TForm_CommunicationHistory& w = widget<control::TForm_CommunicationHistory>("Form_CommunicationHistory");
    ui::Memo& log = widgetIn<ui::Memo>(w, "Memo_SPI");
    reply({3, 0x40, 0x00, 0x00, 0x1C});
    reply({1, 0x0C, 1, 0x6E, 0});
    EXPECT_EQ(log.lines(), QStringList{" IN: <0x40, 0x00>      OUT: <0x00, 0x1C>     ->  SPI reg Kestro"});
    widgetIn<QCheckBox>(w, "CheckBox_Filter").setChecked(true);
    reply({3, 0x40, 0x00, 0x00, 0x1C});
    EXPECT_EQ(log.lineCount(), 1);
    w.Button1Click();
    reply({3, 0x40, 0x00, 0x00, 0x1C});  // Clear keeps the last bytes: still filtered
    EXPECT_EQ(log.lineCount(), 0);
    m.Button_SPIHistory_FenwoClick();
    EXPECT_TRUE(w.isVisible());
    w.hide();
}

// Auto zoom keeps a round range and leaves it alone while the data fit it, so
// the axis does not move (or restart its animation) on every plot tick.
TEST_F(ChartWindowTest, AutoZoomLeavesASteadyRangeAlone) {
    cw.show();
    autoZoom().setChecked(true);
    cw.CheckBox3Click();
    reply({1, 0x0D, 0, 0xCD, 0});  // 0.79 A
    cw.Timer1Timer();
    EXPECT_EQ(axisY().min(), 0);
    EXPECT_DOUBLE_EQ(axisY().max(), 1.0);  // 0.83 A with its 5 % headroom, on steps of 0.2
    QSignalSpy moves(&axisY(), &QValueAxis::rangeChanged);
    for (uint8_t lo : {0xCC, 0xCE, 0xCD}) {
        reply({1, 0x0D, 0, lo, 0});
        cw.Timer1Timer();
    }
    EXPECT_EQ(moves.count(), 0);
    cw.hide();
}

// While the window is hidden its ticks collect the points; showing it draws them all.
TEST_F(ChartWindowTest, AHiddenChartDrawsWhatItCollectedWhenShown) {
    cw.FormShow();  // a new sweep while the window stays hidden
    reply({1, 0x0D, 0, 0xCD, 0});
    cw.Timer1Timer();
    reply({1, 0x0D, 0, 0xCD, 0});
    cw.Timer1Timer();
    EXPECT_EQ(series().count(), 0);
    cw.show();
    EXPECT_EQ(series().count(), 2);
    EXPECT_NEAR(series().at(1).y(), 0.79, 1e-3);
    cw.hide();
}

// A save that fails part way (a full disk) leaves the old picture and the old CSV
// byte-identical and says why in the system's words.
TEST_F(ChartWindowTest, AFailedSaveKeepsTheOldFileAndSaysWhy) {
    const std::string picture = dir + "/chart.png", csv = dir + "/points.csv";
    for (const std::string& p : {picture, csv}) std::ofstream(p) << "old";
    h.files.answer = QString::fromStdString(picture);
    QString error;
    bool csvWritten = true;
    {
        test::FileSizeLimit full(16);
        cw.BitBtn1Click();
        csvWritten = monitor::writeSeriesCsv(QString::fromStdString(csv), series(), "time [s]", "I [A]", &error);
    }
    ASSERT_EQ(h.notifier.boxes.size(), 1u);
    EXPECT_NE(h.notifier.boxes[0].text.indexOf("File too large"), -1) << h.notifier.boxes[0].text.toStdString();
    EXPECT_FALSE(csvWritten);
    EXPECT_NE(error.indexOf("File too large"), -1) << error.toStdString();
    for (const std::string& p : {picture, csv}) {
        std::ifstream in(p);
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "old") << p;
    }
}

// The labels as the chart draws them, read from its scene, for the axis at the given side.
QStringList axisLabels(QChart* chart, QValueAxis* axis) {
    const bool bottom = axis->alignment() == Qt::AlignBottom;
    const QRectF plot = chart->plotArea();
    QList<QPair<double, QString>> found;
    for (QGraphicsItem* item : chart->scene()->items()) {
        auto* text = dynamic_cast<QGraphicsTextItem*>(item);
        if (!text || !text->isVisible()) continue;
        const QRectF r = text->sceneBoundingRect();
        bool ok = false;
        text->toPlainText().toDouble(&ok);
        if (!ok) continue;
        if (bottom && r.top() >= plot.bottom() && r.top() < plot.bottom() + 20) found.append({r.center().x(), text->toPlainText()});
        if (!bottom && r.right() <= plot.left() && r.right() > plot.left() - 60) found.append({-r.center().y(), text->toPlainText()});
    }
    std::sort(found.begin(), found.end());
    QStringList labels;
    for (const auto& f : found) labels << f.second;
    return labels;
}

// True while one of the chart's animations runs (they belong to its drawn parts).
bool animating(QChart* chart) {
    for (QGraphicsItem* item : chart->scene()->items())
        if (QGraphicsObject* o = item->toGraphicsObject())
            for (const QAbstractAnimation* a : o->findChildren<QAbstractAnimation*>())
                if (a->state() == QAbstractAnimation::Running) return true;
    return false;
}

TEST_F(ChartWindowTest, AxisLabelsStayRoundAtEveryZoom) {
    cw.Timer1.stop();  // a tick without replies would reset the zoom
    cw.show();
    QCoreApplication::processEvents();
    struct Check {
        QValueAxis* axis;
        bool wholeSeconds;
    };
    // Zoom in on odd rectangles, as a rubber band does, down to fractions of an
    // ampere and to single seconds, then reset.
    const QRectF plot = chart().plotArea();
    for (int zoom = 0; zoom < 6; ++zoom) {
        if (zoom < 5)
            chart().zoomIn(QRectF(plot.left() + plot.width() * 0.137, plot.top() + plot.height() * 0.291,
                                     plot.width() * 0.413, plot.height() * 0.377));
        else
            chart().zoomReset();
        // The axis animation starts with the next events and lasts at least its
        // duration; on a loaded machine it may take far longer: wait for its end.
        QTest::qWait(chart().animationDuration());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !animating(&chart()); }, 30000)) << zoom;
        for (const Check& c : {Check{&axisX(), true}, Check{&axisY(), false}}) {
            const QStringList labels = axisLabels(&chart(), c.axis);
            ASSERT_GE(labels.size(), 2) << zoom;
            EXPECT_EQ(QSet<QString>(labels.begin(), labels.end()).size(), labels.size()) << labels.join(" ").toStdString();
            const double step = labels[1].toDouble() - labels[0].toDouble();
            const double mantissa = step / std::pow(10.0, std::floor(std::log10(step)));
            EXPECT_TRUE(std::abs(mantissa - 1) < 1e-6 || std::abs(mantissa - 2) < 1e-6 || std::abs(mantissa - 5) < 1e-6)
                << labels.join(" ").toStdString();
            const int decimals = std::max(0, -static_cast<int>(std::floor(std::log10(step) + 1e-9)));
            for (const QString& l : labels) {
                const int shown = l.contains('.') ? static_cast<int>(l.size() - l.indexOf('.') - 1) : 0;
                EXPECT_EQ(shown, decimals) << l.toStdString() << " in " << labels.join(" ").toStdString();
            }
            if (c.wholeSeconds) {
                EXPECT_GE(step, 1) << labels.join(" ").toStdString();
            }
        }
    }
    EXPECT_EQ(chart().animationOptions(), QChart::GridAxisAnimations);
    cw.hide();
}

}  // namespace
