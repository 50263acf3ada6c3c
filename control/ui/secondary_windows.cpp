/*
 * Builds a bare SPI history window with only its object name, title and fixed 420 by 360 size.
 */
#include "control/ui/secondary_windows.h"

namespace hb::control {

TForm_CommunicationHistory::TForm_CommunicationHistory(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("Form_CommunicationHistory");
    setWindowTitle("SPI History");
    setFixedSize(420, 360);
}

}  // namespace hb::control
