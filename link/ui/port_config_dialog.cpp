#include "link/ui/port_config_dialog.h"

namespace hb::link {

TForm_PortConfig::TForm_PortConfig(QWidget* parent) : QDialog(parent) {
    setObjectName("Form_PortConfig");
    setWindowTitle("Configuration");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(260, 220);
}

}  // namespace hb::link
