// Secondary windows of board monitoring: the temperature history frame and
// window, and the current measurement window.
#pragma once

#include <QWidget>

namespace hb::monitor {

class TFrameTempHistory : public QWidget {
public:
    explicit TFrameTempHistory(QWidget* parent = nullptr);
};

class TForm_TempGraph : public QWidget {
public:
    explicit TForm_TempGraph(QWidget* parent = nullptr);
    TFrameTempHistory* FrameTempHistory1;
};

class TForm_CurrentMeasure : public QWidget {
public:
    explicit TForm_CurrentMeasure(QWidget* parent = nullptr);
};

}  // namespace hb::monitor
