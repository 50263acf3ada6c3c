// Secondary windows of board monitoring: the current measurement window and the
// temperature history frame and window. Both plot a batch of points per 100 ms
// tick from their sweep logic, also while hidden.
#pragma once

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QValueAxis>
#include <QWidget>
#include <cstdint>

#include "monitor/current_sweep.h"
#include "ui/seams.h"
#include "ui/widgets.h"

namespace hb::monitor {

// A chart view with rubber-band zoom and an "Export data as CSV…" context action.
class PlotView : public QChartView {
public:
    PlotView(QWidget* parent, const QString& name, QChart* chart);
    std::function<void()> onExportCsv;

protected:
    void contextMenuEvent(QContextMenuEvent* e) override;
};

// Writes the points of a series as CSV with the two axis titles as header.
bool writeSeriesCsv(const QString& path, const QLineSeries& series, const QString& xTitle, const QString& yTitle,
                    QString* error);
// Appends one tick's points with a single chart update.
void applyBatch(QChart& chart, QLineSeries& series, const PlotBatch& batch);

class TFrameTempHistory : public QWidget {
public:
    explicit TFrameTempHistory(QWidget* parent = nullptr);
    void setHost(ui::WindowHost host) { host_ = std::move(host); }

    void AddTemperatureSample(uint8_t raw) { history.AddTemperatureSample(raw); }
    void Timer1Timer();

    TemperatureHistory history;
    QTimer Timer1;
    QChart* Chart1;
    QLineSeries* Series1;
    QValueAxis* axisX;
    QValueAxis* axisY;
    PlotView* view;

private:
    ui::WindowHost host_;
};

class TForm_TempGraph : public QWidget {
public:
    explicit TForm_TempGraph(QWidget* parent = nullptr);
    TFrameTempHistory* FrameTempHistory1;
};

class TForm_CurrentMeasure : public QWidget {
public:
    explicit TForm_CurrentMeasure(QWidget* parent = nullptr);
    void setHost(ui::WindowHost host) { host_ = std::move(host); }

    void Send_to_Iout_buffer(float us) { sweep.Send_to_Iout_buffer(us); }

    // Handlers.
    void FormShow() { sweep.formShow(); }
    void Timer1Timer();
    void CheckBox3Click();
    void UpDown1Click() { sweep.restart(); }
    void BitBtn1Click();
    void FormClose() {}
    void ComboBox_SampleTimeChange();
    void ComboBox_ChannelChange();
    void Button_RunClick();
    void Button_SingleClick();

    CurrentSweep sweep;
    QTimer Timer1;
    QChart* Chart1;
    QLineSeries* Series1;
    QValueAxis* axisX;
    QValueAxis* axisY;
    PlotView* view;
    QPushButton* BitBtn1;
    QCheckBox* CheckBox3;
    QWidget* UpDown1;
    int UpDown1Position = 9;
    QComboBox* ComboBox_SampleTime;
    QComboBox* ComboBox_Channel;
    QPushButton* Button_Run;
    QPushButton* Button_Single;
    ui::ShapeWidget* Shape_Run;
    ui::ShapeWidget* Shape_Single;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void showIndicators();
    void fitAutoAxis();
    void plot(const PlotBatch& batch);
    ui::WindowHost host_;
    // While the window is hidden its ticks only collect what to draw; it is drawn
    // when the window is shown (drawing an unseen chart costs as much as a seen one).
    PlotBatch unseen_;
};

}  // namespace hb::monitor
