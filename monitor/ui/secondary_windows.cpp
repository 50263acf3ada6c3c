/*
 * Builds the three secondary windows as bare widgets: each gets its object name and fixed size,
 * the temperature graph window only a title and close button, and its history frame is made to
 * fill it; no charts, timers or controls are created.
 */
#include "monitor/ui/secondary_windows.h"

namespace hb::monitor {

TFrameTempHistory::TFrameTempHistory(QWidget* parent) : QWidget(parent) {
    setObjectName("FrameTempHistory");
    resize(480, 300);
}

TForm_TempGraph::TForm_TempGraph(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("Form_TempGraph");
    setWindowTitle("Temperature Graph");
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(480, 300);
    FrameTempHistory1 = new TFrameTempHistory(this);
    FrameTempHistory1->setObjectName("FrameTempHistory1");
    FrameTempHistory1->setGeometry(rect());
}

TForm_CurrentMeasure::TForm_CurrentMeasure(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("Form_CurrentMeasure");
    setWindowTitle("Current measurement");
    setFixedSize(640, 440);
}

}  // namespace hb::monitor
