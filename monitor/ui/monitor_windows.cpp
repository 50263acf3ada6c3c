/*
 * Builds the chart windows of board monitoring on Qt Charts: the temperature history frame with
 * its fixed-size window, and the current measurement window with its toolbar, auto zoom and hidden
 * sweep controls. Each window owns a 100 ms timer that asks its sweep or history object for a
 * PlotBatch and passes it to applyBatch, which clears and appends in a single series update. Axes
 * made by axis() stay on round ticks through keepRoundTicks, so zooms, resets and auto fits all
 * land on round ranges. CSV exports and chart pictures are written through writeFileSafely, using
 * the window's host, whose file and notifier services may be absent.
 */
#include "monitor/ui/monitor_windows.h"

#include <QBuffer>
#include <QContextMenuEvent>
#include <QFile>
#include <QGraphicsSimpleTextItem>
#include <QMenu>
#include <QShowEvent>
#include <QStyle>
#include <QTextStream>
#include <memory>
#include <utility>

#include "link/protocol.h"
#include "monitor/axis_ticks.h"
#include "util/safe_write.h"

namespace hb::monitor {

using namespace hb::ui;

namespace {

// Keeps the axis on round numbers at every range it gets (a rubber-band zoom, an
// automatic fit, a reset): ticks 1, 2 or 5 times a power of ten apart, both ends
// on a tick, labels with just the decimals the step needs. A time axis keeps
// whole seconds.
void keepRoundTicks(QValueAxis* a, double minStep) {
    // Shared by every copy of the lambda, so the guard set in one call is seen by the call that
    // its own setRange re-enters through rangeChanged.
    auto busy = std::make_shared<bool>(false);
    auto apply = [a, minStep, busy](qreal min, qreal max) {
        if (*busy) return;  // the widened range set below is already round
        *busy = true;
        const AxisTicks t = roundAxis(min, max, minStep);
        // Only a range that rounding changed is set again; that set emits rangeChanged, reaches
        // apply while busy is true and returns at once, so there is no loop.
        if (t.min != min || t.max != max) a->setRange(t.min, t.max);
        // Both ends sit on a tick, so n intervals need n + 1 ticks, e.g. 4 intervals give 5 ticks.
        a->setTickCount(t.intervals + 1);
        a->setLabelFormat(QString("%.%1f").arg(t.decimals));
        *busy = false;
    };
    QObject::connect(a, &QValueAxis::rangeChanged, a, apply);
    // Applied once now as well, because the starting range was set in axis() before this
    // connection existed.
    apply(a->min(), a->max());
}

QValueAxis* axis(QChart* chart, const QString& title, double min, double max, Qt::Alignment where,
                 double minStep = 0) {
    // Parented to the chart, which owns it; the range is set before keepRoundTicks so the first
    // rounding starts from the requested span.
    auto* a = new QValueAxis(chart);
    a->setTitleText(title);
    a->setRange(min, max);
    keepRoundTicks(a, minStep);
    chart->addAxis(a, where);
    return a;
}

QChart* chart(const QString& title, bool boldTitle) {
    auto* c = new QChart();
    c->setTitle(title);
    QFont f = c->titleFont();
    f.setBold(boldTitle);
    f.setPixelSize(13);
    c->setTitleFont(f);
    c->legend()->hide();
    // Zooms animate the axes and grid; the series is drawn at once, so a plot tick stays cheap.
    c->setAnimationOptions(QChart::GridAxisAnimations);
    c->setAnimationDuration(250);
    c->setMargins(QMargins(4, 4, 4, 4));
    return c;
}

QLineSeries* blueSeries(QChart* chart, QValueAxis* x, QValueAxis* y) {
    auto* s = new QLineSeries(chart);
    s->setPen(QPen(QColor(0, 0, 255), 1.5));
    s->setUseOpenGL(false);
    // The series joins the chart before attaching the axes, which axis() has already added; Qt
    // Charts attaches only a series and an axis that both belong to the chart.
    chart->addSeries(s);
    s->attachAxis(x);
    s->attachAxis(y);
    return s;
}

void exportCsv(QWidget* from, ui::WindowHost& host, const QLineSeries& series, const QString& xTitle,
               const QString& yTitle) {
    // Without a file service there is no path to ask for, and a cancelled dialog below also ends
    // the export quietly.
    if (!host.files) return;
    const auto path =
        host.files->ask(from, ui::saveDialog("Export data as CSV", "CSV files (*.csv)|*.csv|All files (*.*)|*.*", "csv"));
    if (!path) return;
    QString error;
    // A failed write is shown only when the host has a notifier.
    if (!writeSeriesCsv(*path, series, xTitle, yTitle, &error) && host.notifier)
        host.notifier->message(from, error, "Export data as CSV", MsgIcon::Error);
}

}  // namespace

PlotView::PlotView(QWidget* parent, const QString& name, QChart* c) : QChartView(c, parent) {
    setObjectName(name);
    setRenderHint(QPainter::Antialiasing);
    setRubberBand(QChartView::RectangleRubberBand);
}

void PlotView::contextMenuEvent(QContextMenuEvent* e) {
    QMenu menu(this);
    QAction* exportAction = menu.addAction("Export data as CSV\u2026");
    QAction* reset = menu.addAction("Reset zoom");
    // exec returns null when the menu is dismissed, which matches neither action; an unset
    // onExportCsv makes the export item do nothing.
    QAction* chosen = menu.exec(e->globalPos());
    if (chosen == exportAction && onExportCsv) onExportCsv();
    if (chosen == reset) chart()->zoomReset();
}

bool writeSeriesCsv(const QString& path, const QLineSeries& series, const QString& xTitle, const QString& yTitle,
                    QString* error) {
    QString text;
    QTextStream out(&text);
    // Titles are always quoted with inner quotes doubled, so a comma or quote in a title keeps the
    // header at two columns.
    auto quoted = [](const QString& s) { return '"' + QString(s).replace('"', "\"\"") + '"'; };
    out << quoted(xTitle) << ',' << quoted(yTitle) << '\n';
    // x keeps up to 10 and y up to 8 significant digits in the shortest %g form, e.g. 12.5 stays
    // 12.5.
    for (const QPointF& p : series.points()) out << QString::number(p.x(), 'g', 10) << ',' << QString::number(p.y(), 'g', 8) << '\n';
    out.flush();
    const WriteResult w = writeFileSafely(path.toStdString(), text.toStdString());
    // error is written only on failure, so callers must pass a valid pointer for that case.
    if (!w.ok) *error = QString::fromStdString(w.error);
    return w.ok;
}

void applyBatch(QChart& chart, QLineSeries& series, const PlotBatch& batch) {
    if (batch.clear) {
        // An empty, unzoomed chart is left as it is: the stand-alone history frame
        // clears its empty chart ten times a second.
        if (series.count() > 0) series.clear();
        // A zoomed chart returns to its full range with the clear, so new points do not start
        // inside an old zoom window.
        if (chart.isZoomed()) chart.zoomReset();
    }
    if (batch.points.empty()) return;
    // One replace is one chart update; appending point by point redraws for each point.
    QList<QPointF> points = series.points();
    // Example: 3 points held and a batch of 2 give one replace with 5 points; after a clear the
    // list starts empty and the replace holds just the 2.
    points.reserve(points.size() + static_cast<qsizetype>(batch.points.size()));
    for (const PlotPoint& p : batch.points) points.append({p.x, p.y});
    series.replace(points);
}

// ---------------------------------------------------------------------------

TFrameTempHistory::TFrameTempHistory(QWidget* parent) : QWidget(parent) {
    setObjectName("FrameTempHistory");
    resize(480, 300);
    Chart1 = chart("Temperature graph", true);
    // A minimum step of 1 keeps time ticks on whole seconds at any zoom; the temperature axis
    // below has none.
    axisX = axis(Chart1, "time [s]", 0, 24, Qt::AlignBottom, 1);
    axisY = axis(Chart1, "T [\u00B0C]", -40, 200, Qt::AlignLeft);
    Series1 = blueSeries(Chart1, axisX, axisY);
    view = new PlotView(this, "Chart1", Chart1);
    // Sized to the frame as resized above; an owner that resizes the frame must resize the view
    // too, as TForm_TempGraph does.
    view->setGeometry(rect());
    view->onExportCsv = [this] { exportCsv(this, host_, *Series1, axisX->titleText(), axisY->titleText()); };
    Timer1.setInterval(100);
    connect(&Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    Timer1.start();
}

void TFrameTempHistory::Timer1Timer() { applyBatch(*Chart1, *Series1, history.tick()); }

TForm_TempGraph::TForm_TempGraph(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("Form_TempGraph");
    setWindowTitle("Temperature Graph");
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(480, 300);
    FrameTempHistory1 = new TFrameTempHistory(this);
    FrameTempHistory1->setObjectName("FrameTempHistory1");
    FrameTempHistory1->setGeometry(rect());
    // The view was sized in the frame constructor, before the frame got this geometry, so it is
    // sized again here.
    FrameTempHistory1->view->setGeometry(FrameTempHistory1->rect());
}

// ---------------------------------------------------------------------------

TForm_CurrentMeasure::TForm_CurrentMeasure(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("Form_CurrentMeasure");
    setWindowTitle("Current measurement");
    setFixedSize(680, 460);

    Chart1 = chart("Current measurement", false);
    axisX = axis(Chart1, "time [s]", 0, CurrentSweep::kAxisMaximum, Qt::AlignBottom, 1);
    // The left axis title stands horizontally above the axis.
    axisY = axis(Chart1, "", 0, 130, Qt::AlignLeft);
    // The y title is a text item drawn on the chart at (10, 8) in the x-axis title font, because
    // axisY's own title is empty; the CSV header repeats its text.
    auto* yTitle = new QGraphicsSimpleTextItem("I [A]", Chart1);
    yTitle->setFont(axisX->titleFont());
    yTitle->setPos(10, 8);
    Series1 = blueSeries(Chart1, axisX, axisY);
    view = new PlotView(this, "Chart1", Chart1);
    view->setGeometry(4, 40, 672, 416);
    view->onExportCsv = [this] { exportCsv(this, host_, *Series1, axisX->titleText(), "I [A]"); };

    BitBtn1 = button(this, "BitBtn1", "", {8, 6, 34, 28});
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    BitBtn1->setToolTip("Save the chart as a picture");
    CheckBox3 = checkBox(this, "CheckBox3", "auto zoom - axis y", {56, 10, 150, 20}, false);
    label(this, "Label_ZoomX", "zomm - axis x", {220, 10, 90, 20});
    // UpDown1 is a plain area whose two arrow buttons act as a spin control over UpDown1Position.
    UpDown1 = area(this, "UpDown1", {312, 8, 44, 24});
    auto* left = new QToolButton(UpDown1);
    left->setArrowType(Qt::LeftArrow);
    left->setGeometry(0, 0, 22, 24);
    auto* right = new QToolButton(UpDown1);
    right->setArrowType(Qt::RightArrow);
    right->setGeometry(22, 0, 22, 24);
    connect(left, &QToolButton::clicked, this, [this] {
        // Each arrow moves the position by one within 0 to 100 and restarts the sweep, even when
        // the position is already at its limit.
        UpDown1Position = std::max(0, UpDown1Position - 1);
        UpDown1Click();
    });
    connect(right, &QToolButton::clicked, this, [this] {
        UpDown1Position = std::min(100, UpDown1Position + 1);
        UpDown1Click();
    });

    // Controls the window holds hidden; they work should they be shown.
    auto* hidden = area(this, "Panel_Hidden", {370, 4, 306, 34});
    label(hidden, "Label_SampleTime", "Sample time                    [ms]", {0, 0, 150, 14});
    ComboBox_SampleTime = new QComboBox(hidden);
    ComboBox_SampleTime->setObjectName("ComboBox_SampleTime");
    ComboBox_SampleTime->addItems({"1", "10", "100"});
    ComboBox_SampleTime->setGeometry(0, 14, 60, 20);
    label(hidden, "Label_Channel", "Channel", {70, 0, 60, 14});
    ComboBox_Channel = new QComboBox(hidden);
    ComboBox_Channel->setObjectName("ComboBox_Channel");
    ComboBox_Channel->addItems({"1", "2", "3", "4", "5", "6"});
    // Index 1 preselects channel 2, since the command sends index plus one.
    ComboBox_Channel->setCurrentIndex(1);
    ComboBox_Channel->setGeometry(70, 14, 50, 20);
    Button_Run = button(hidden, "Button_Run", "Run/Stop", {130, 6, 70, 24});
    Shape_Run = new ShapeWidget(hidden, "Shape_Run", ShapeWidget::Kind::Rectangle, colors::ButtonFace, {202, 10, 14, 14});
    Button_Single = button(hidden, "Button_Single", "Single", {220, 6, 60, 24});
    Shape_Single =
        new ShapeWidget(hidden, "Shape_Single", ShapeWidget::Kind::Rectangle, colors::ButtonFace, {284, 10, 14, 14});
    hidden->hide();
    // activated fires only on a user choice, not on the setCurrentIndex above, so building these
    // combo boxes sends no command.
    connect(ComboBox_SampleTime, &QComboBox::activated, this, [this] { ComboBox_SampleTimeChange(); });
    connect(ComboBox_Channel, &QComboBox::activated, this, [this] { ComboBox_ChannelChange(); });
    connect(Button_Run, &QPushButton::clicked, this, [this] { Button_RunClick(); });
    connect(Button_Single, &QPushButton::clicked, this, [this] { Button_SingleClick(); });

    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(CheckBox3, &QCheckBox::clicked, this, [this] { CheckBox3Click(); });
    Timer1.setInterval(100);
    connect(&Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    Timer1.start();
}

void TForm_CurrentMeasure::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // A spontaneous show comes from the window system, such as restoring a minimised window; only
    // a show requested by the program runs FormShow and draws what was collected while hidden.
    if (e->spontaneous()) return;
    FormShow();
    // std::exchange hands over the collected batch and leaves unseen_ empty, so the same points
    // are never drawn twice.
    plot(std::exchange(unseen_, {}));
    showIndicators();
}

void TForm_CurrentMeasure::Timer1Timer() {
    PlotBatch batch = sweep.tick();
    if (!isVisible()) {
        // A clear drops what was collected before it, and the flag stays set so the chart is still
        // emptied when shown. Example: hidden ticks {a, b} then {clear, c} leave {clear, c}; a
        // later {d} makes {clear, c, d}.
        if (batch.clear) unseen_ = {};
        unseen_.clear = unseen_.clear || batch.clear;
        unseen_.points.insert(unseen_.points.end(), batch.points.begin(), batch.points.end());
        return;
    }
    plot(batch);
    showIndicators();
}

void TForm_CurrentMeasure::plot(const PlotBatch& batch) {
    applyBatch(*Chart1, *Series1, batch);
    // Auto fit runs only when the series changed, so an idle tick leaves the axis alone.
    if (CheckBox3->isChecked() && (batch.clear || !batch.points.empty())) fitAutoAxis();
}

void TForm_CurrentMeasure::fitAutoAxis() {
    // Starting at 0 means negative currents never lower the top, and an empty series gives 0.
    double top = 0;
    for (const QPointF& p : Series1->points()) top = std::max(top, p.y());
    // The round range around the data; set only when it changes, so a steady
    // reading does not restart the axis animation on every plot tick.
    const AxisTicks t = roundAxis(0, top > 0 ? top * 1.05 : 1);
    if (t.min != axisY->min() || t.max != axisY->max()) axisY->setRange(t.min, t.max);
}

void TForm_CurrentMeasure::CheckBox3Click() {
    // Checking fits the axis to the data at once; unchecking restores the fixed 0 to 130 A range.
    if (CheckBox3->isChecked())
        fitAutoAxis();
    else
        axisY->setRange(0, 130);
}

void TForm_CurrentMeasure::BitBtn1Click() {
    if (!host_.files) return;
    const auto path = host_.files->ask(
        this, ui::saveDialog("Save Commands to file", "Command files (*.bmp)|*.bmp|All files (*.*)|*.*", "bmp"));
    if (!path) return;
    // The chart as drawn, zoom and size included; a name ending in .png is written as PNG.
    const bool png = path->endsWith(".png", Qt::CaseInsensitive);
    QByteArray picture;
    QBuffer buffer(&picture);
    buffer.open(QIODevice::WriteOnly);
    WriteResult w;
    // The picture is encoded in memory first; any name not ending in .png gets BMP whatever its
    // extension, and a failed encoding becomes the error instead of a write.
    if (view->grab().save(&buffer, png ? "PNG" : "BMP"))
        w = writeFileSafely(path->toStdString(), picture.toStdString());
    else
        w.error = QString("Cannot write file \"%1\". The picture could not be made.").arg(*path).toStdString();
    if (!w.ok && host_.notifier)
        host_.notifier->message(this, QString::fromStdString(w.error), "Current measurement", MsgIcon::Error);
}

void TForm_CurrentMeasure::ComboBox_SampleTimeChange() {
    const uint8_t tt = sweep.chooseSampleTime(ComboBox_SampleTime->currentIndex());
    // The sweep maps the combo index to a sample-time code and keeps it; the command goes out only
    // when the host can send.
    if (host_.send) host_.send(proto::sampleTime(tt));
}

void TForm_CurrentMeasure::ComboBox_ChannelChange() {
    if (host_.send) host_.send(proto::channelToMeasure(static_cast<uint8_t>(ComboBox_Channel->currentIndex() + 1)));
}

void TForm_CurrentMeasure::Button_RunClick() {
    // The indicators are refreshed at once rather than on the next timer tick.
    sweep.runStop();
    showIndicators();
}

void TForm_CurrentMeasure::Button_SingleClick() {
    sweep.single();
    showIndicators();
}

void TForm_CurrentMeasure::showIndicators() {
    auto colour = [](CurrentSweep::Indicator i) {
        switch (i) {
            case CurrentSweep::Indicator::Green: return colors::Lime;
            case CurrentSweep::Indicator::Yellow: return colors::Yellow;
            case CurrentSweep::Indicator::Red: return colors::Red;
            // Any indicator value other than green, yellow or red shows the plain button face
            // colour.
            default: return colors::ButtonFace;
        }
    };
    Shape_Run->setColor(colour(sweep.runIndicator));
    Shape_Single->setColor(colour(sweep.singleIndicator));
}

}  // namespace hb::monitor
