#include "control/ui/secondary_windows.h"

#include "ui/widgets.h"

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
    auto* ext = ui::group(this, "GroupBox_ExtThreshold", " External threshold voltage ", {10, 250, 500, 90});
    const QStringList values = {"7", "6", "5", "4", "3", "2", "1", "0"};
    ui::label(ext, "Label_n", "n =", {100, 22, 24, 20});
    ComboBox4 = new QComboBox(ext);
    ComboBox4->setObjectName("ComboBox4");
    ComboBox4->setGeometry(126, 22, 50, 22);
    ComboBox4->addItems(values);
    ui::label(ext, "Label_m", "m =", {190, 22, 24, 20});
    ComboBox5 = new QComboBox(ext);
    ComboBox5->setObjectName("ComboBox5");
    ComboBox5->setGeometry(216, 22, 50, 22);
    ComboBox5->addItems(values);
    ui::label(ext, "Label_VthFormula", "Vth = n * (0.31 + m * 0.03) =            (V)", {10, 56, 300, 20});
    Label_Vth = ui::label(ext, "Label_Vth", "0.00", {186, 56, 40, 20});
    Label_Vth->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

}  // namespace hb::control
