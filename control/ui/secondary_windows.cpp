#include "control/ui/secondary_windows.h"

namespace hb::control {

TForm_CommunicationHistory::TForm_CommunicationHistory(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("Form_CommunicationHistory");
    setWindowTitle("SPI History");
    setFixedSize(420, 360);
}

TForm_DriverConfig::TForm_DriverConfig(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("Form_DriverConfig");
    setWindowTitle("Driver Configuration");
    setFixedSize(520, 420);
}

}  // namespace hb::control
