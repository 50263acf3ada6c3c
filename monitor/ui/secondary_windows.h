// Secondary windows of board monitoring: the temperature history frame and
// window, and the current measurement window.
#pragma once

#include <QWidget>
#include <cstdint>

namespace hb::monitor {

class TFrameTempHistory : public QWidget {
public:
    explicit TFrameTempHistory(QWidget* parent = nullptr);
    // A raw port-status temperature byte for the history (plotted by the history window).
    void AddTemperatureSample(uint8_t) {}
};

class TForm_TempGraph : public QWidget {
public:
    explicit TForm_TempGraph(QWidget* parent = nullptr);
    TFrameTempHistory* FrameTempHistory1;
};

class TForm_CurrentMeasure : public QWidget {
public:
    explicit TForm_CurrentMeasure(QWidget* parent = nullptr);
    // A sense voltage for the current sweep (plotted by the sweep of this window).
    void Send_to_Iout_buffer(float) {}
    // The window's own copies of the current-sense factors, set by "Graph...".
    float Kfact = 790.0f;
    float Rsense = 1000.0f;
};

}  // namespace hb::monitor
