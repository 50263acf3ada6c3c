/*
 * Draws one 8-bit register as a column of bit boxes with bit names beside them and a hex caption
 * above. ShowValue writes a byte into the boxes and colours the name boxes of bits outside the
 * mask; ReadValue rebuilds the byte from the box texts. Bits set in the clickable mask get an
 * event filter that turns a left release inside the box into bitBoxClicked.
 */
#include "control/ui/spi_register_frame.h"

#include <QEvent>
#include <array>
#include <QMouseEvent>

#include "ui/widgets.h"

namespace hb::control {

TFrameSPIRegister::TFrameSPIRegister(QWidget* parent, const QString& name, const QString& caption,
                                     const std::array<const char*, 8>& bitNames, const QPoint& at,
                                     uint8_t clickable)
    : QWidget(parent), clickable_(clickable) {
    setObjectName(name);
    setGeometry(at.x(), at.y(), kWidth, kHeight);
    QFont small = font();
    small.setPixelSize(9);
    Label_name = ui::label(this, "Label_name", caption, {0, 0, kWidth, 14});
    Label_name->setAlignment(Qt::AlignCenter);
    QFont bold = font();
    bold.setBold(true);
    Label_name->setFont(bold);
    Label_hexvalue = ui::label(this, "Label_hexvalue", "[ 0x00 ]", {0, 14, kWidth, 14});
    Label_hexvalue->setAlignment(Qt::AlignCenter);
    const int rowH = 13, top = 28;
    for (int i = 0; i < 8; ++i) {
        // Rows run from bit 7 down: i = 7 is at y = 28 and i = 0 at y = 28 + 7 * 13 = 119.
        const int y = top + (7 - i) * rowH;  // bit 7 on top
        bitBox[i] = ui::panel(this, QString("Panel_d%1").arg(i), "0", {14, y, 14, rowH}, QColor(192, 192, 192), true);
        bitBox[i]->setFont(small);
        // Only bits set in clickable respond; for example 0x0F makes bits 0 to 3 clickable.
        if ((clickable_ >> i) & 1) {
            bitBox[i]->installEventFilter(this);
            bitBox[i]->setCursor(Qt::PointingHandCursor);
        }
        nameBox[i] = ui::panel(this, QString("Panel_%1").arg(i), bitNames[i], {28, y, kWidth - 28, rowH});
        nameBox[i]->setFont(small);
    }
    auto* d7 = ui::label(this, "Label28", "D7", {0, top, 14, rowH});
    auto* d0 = ui::label(this, "Label27", "D0", {0, top + 7 * rowH, 14, rowH});
    d7->setFont(small);
    d0->setFont(small);
}

void TFrameSPIRegister::ShowValue(uint8_t value, uint8_t mask) {
    // Every SPI reply shows its status bytes here: texts are made once, and a
    // label given the text it already has does nothing.
    static const QString kZero = QStringLiteral("0"), kOne = QStringLiteral("1");
    // The 256 hex captions are built once, on the first call.
    static const std::array<QString, 256> kHex = [] {
        std::array<QString, 256> t;
        for (int v = 0; v < 256; ++v) t[static_cast<size_t>(v)] = QString::asprintf("[ 0x%02X ]", v);
        return t;
    }();
    if (Label_hexvalue->text() != kHex[value]) Label_hexvalue->setText(kHex[value]);
    for (int i = 0; i < 8; ++i) {
        const bool v = (value >> i) & 1;
        const bool m = (mask >> i) & 1;
        // A set mask bit leaves its name box's colour unchanged. A clear one paints it red for 1
        // and light for 0, so a mask of 0 recolours all eight.
        if (!m) {
            if (v)
                ui::setPanelColors(nameBox[i], ui::colors::Red, ui::colors::White);
            else
                ui::setPanelColors(nameBox[i], ui::colors::Light3D, ui::colors::Black);
        }
        const QString& caption = v ? kOne : kZero;
        if (bitBox[i]->text() != caption) bitBox[i]->setText(caption);
    }
}

uint8_t TFrameSPIRegister::ReadValue() const {
    uint8_t v = 0;
    for (int i = 0; i < 8; ++i)
        if (bitBox[i]->text() != "0") v |= static_cast<uint8_t>(1u << i);
    return v;
}

bool TFrameSPIRegister::eventFilter(QObject* watched, QEvent* event) {
    // A disabled frame lets releases pass, and a release that ends outside the box, after a drag
    // off it, is not taken as a click.
    if (event->type() == QEvent::MouseButtonRelease && isEnabled()) {
        auto* box = qobject_cast<QLabel*>(watched);
        auto* me = static_cast<QMouseEvent*>(event);
        if (box && me->button() == Qt::LeftButton && box->rect().contains(me->position().toPoint())) {
            emit bitBoxClicked(box);
            // Returning true consumes the release after the signal is emitted.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace hb::control
