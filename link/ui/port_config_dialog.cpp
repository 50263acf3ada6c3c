/*
 * Maps the four combos' item indexes to serial settings and applies each change at once to both
 * the link's settings and the open adapter. The value tables must stay in the same order as the
 * combo items the constructor builds. Until setLink is called, every change handler returns
 * without effect. A baud change is also passed on through onBaudRateShown.
 */
#include "link/ui/port_config_dialog.h"

#include <QScreen>

#include "ui/widgets.h"

namespace hb::link {

using namespace hb::ui;

int32_t baudRateForItem(int i) {
    // The same 14 rates, in the same order, as ComboBox_BaudRate's items; the default item 8
    // selects 38400.
    static constexpr int32_t kRates[] = {300,   600,   1200,   2400,   4800,   9600,   14400,
                                         19200, 38400, 57600, 115200, 230400, 460800, 921600};
    return i >= 0 && i < 14 ? kRates[i] : -1;
}
int dataBitsForItem(int i) { return i == 0 ? 7 : i == 1 ? 8 : -1; }
// "1 bit" maps to 0 rather than 1, and "2 bits" maps to 2.
int stopBitsForItem(int i) { return i == 0 ? 0 : i == 1 ? 2 : -1; }
// The index passes through unchanged: 0 for None up to 4 for Space, in combo order.
int parityForItem(int i) { return i >= 0 && i <= 4 ? i : -1; }

TForm_PortConfig::TForm_PortConfig(QWidget* parent) : QDialog(parent) {
    setObjectName("Form_PortConfig");
    setWindowTitle("Configuration");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(250, 200);
    auto* data = group(this, "GroupBox_Data", " Data ", {10, 8, 230, 146});
    auto combo = [&](const char* name, const char* caption, const QStringList& items, int selected, int row) {
        label(data, QString("Label_%1").arg(name), caption, {10, 22 + row * 30, 80, 22});
        auto* c = new QComboBox(data);
        c->setObjectName(name);
        c->setGeometry(100, 22 + row * 30, 120, 22);
        c->addItems(items);
        // The change signals are connected only further down, so these initial selections apply
        // nothing to the link.
        c->setCurrentIndex(selected);
        return c;
    };
    ComboBox_BaudRate = combo("ComboBox_BaudRate", "Baud Rate",
                              {"300", "600", "1200", "2400", "4800", "9600", "14400", "19200", "38400", "57600",
                               "115200", "230400", "460800", "921600"},
                              8, 0);
    ComboBox_DataBits = combo("ComboBox_DataBits", "Data Bits", {"7 bits", "8 bits"}, 1, 1);
    ComboBox_StopBits = combo("ComboBox_StopBits", "Stop Bits", {"1 bit", "2 bits"}, 0, 2);
    ComboBox_Parity = combo("ComboBox_Parity", "Parity", {"None", "Odd", "Even", "Mark", "Space"}, 0, 3);
    Button_Ok = button(this, "Button_Ok", "OK", {86, 164, 78, 26});
    Button_Ok->setDefault(true);

    connect(ComboBox_BaudRate, &QComboBox::currentIndexChanged, this, [this] { ComboBox_BaudRateChange(); });
    connect(ComboBox_DataBits, &QComboBox::currentIndexChanged, this, [this] { ComboBox_DataBitsChange(); });
    connect(ComboBox_StopBits, &QComboBox::currentIndexChanged, this, [this] { ComboBox_StopBitsChange(); });
    connect(ComboBox_Parity, &QComboBox::currentIndexChanged, this, [this] { ComboBox_ParityChange(); });
    connect(Button_Ok, &QPushButton::clicked, this, [this] { Button_OkClick(); });
}

void TForm_PortConfig::showEvent(QShowEvent* e) {
    // The dialog is re-centred on its screen each time it is shown.
    if (QScreen* s = screen()) move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    QDialog::showEvent(e);
}

void TForm_PortConfig::ComboBox_BaudRateChange() {
    if (!link_) return;
    LinkSettings& s = link_->settings();
    // An index with no rate leaves the stored baud unchanged; the stored value is still sent to
    // the driver and reported.
    if (const int32_t baud = baudRateForItem(ComboBox_BaudRate->currentIndex()); baud > 0) s.BaudRate = baud;
    link_->driver().setBaudRate(link_->handle(), s.BaudRate);
    if (onBaudRateShown) onBaudRateShown(s.BaudRate);
}

void TForm_PortConfig::applyDataCharacteristics() {
    if (!link_) return;
    LinkSettings& s = link_->settings();
    // Each of the three combos runs this, so all three values are sent together; a change to one
    // re-sends the other two from the stored settings.
    if (const int v = dataBitsForItem(ComboBox_DataBits->currentIndex()); v >= 0) s.DataBits = static_cast<uint8_t>(v);
    if (const int v = stopBitsForItem(ComboBox_StopBits->currentIndex()); v >= 0) s.StopBits = static_cast<uint8_t>(v);
    if (const int v = parityForItem(ComboBox_Parity->currentIndex()); v >= 0) s.Parity = static_cast<uint8_t>(v);
    link_->driver().setDataCharacteristics(link_->handle(), s.DataBits, s.StopBits, s.Parity);
}

}  // namespace hb::link
