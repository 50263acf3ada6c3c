#include "app/app_icon.h"

#include <QPainter>
#include <QPainterPath>

namespace hb::app {

QPixmap appPicture(int size) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size / 64.0;
    p.scale(s, s);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(32, 72, 140));
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 10, 10);
    QPen wire(QColor(240, 240, 240), 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(wire);
    p.setBrush(Qt::NoBrush);
    // Two half-bridge legs joined by the motor.
    p.drawLine(QPointF(16, 12), QPointF(48, 12));
    p.drawLine(QPointF(16, 52), QPointF(48, 52));
    p.drawLine(QPointF(16, 12), QPointF(16, 52));
    p.drawLine(QPointF(48, 12), QPointF(48, 52));
    p.drawLine(QPointF(16, 32), QPointF(24, 32));
    p.drawLine(QPointF(40, 32), QPointF(48, 32));
    p.setBrush(QColor(255, 255, 128));
    p.setPen(QPen(QColor(240, 240, 240), 2.4));
    p.drawEllipse(QPointF(32, 32), 8.5, 8.5);
    QFont f;
    f.setPixelSize(11);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(32, 32, 32));
    p.drawText(QRectF(23.5, 23.5, 17, 17), Qt::AlignCenter, "M");
    // Switches on each leg.
    p.setBrush(QColor(255, 170, 60));
    p.setPen(Qt::NoPen);
    for (QPointF c : {QPointF(16, 22), QPointF(48, 22), QPointF(16, 42), QPointF(48, 42)})
        p.drawRoundedRect(QRectF(c.x() - 4.5, c.y() - 4, 9, 8), 2, 2);
    return pm;
}

}  // namespace hb::app
