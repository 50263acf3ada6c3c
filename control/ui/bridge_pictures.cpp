#include "control/ui/bridge_pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace hb::control {
namespace {

const QColor kPathBlue(95, 116, 226);
const QColor kLoopGreen(0, 191, 0);
const QColor kMotorYellow(255, 255, 128);

void arrowHead(QPainter& p, QPointF tip, QPointF from, const QColor& c) {
    const QPointF d = tip - from;
    const double len = std::hypot(d.x(), d.y());
    if (len == 0) return;
    const QPointF u = d / len, n(-u.y(), u.x());
    QPolygonF head;
    head << tip << tip - u * 8 + n * 4 << tip - u * 8 - n * 4;
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(head);
    p.restore();
}

// A switching transistor on a vertical leg at (x, y) with its body diode; the gate
// faces the outside of the bridge.
void transistor(QPainter& p, double x, double y, bool gateLeft) {
    p.save();
    p.setBrush(Qt::white);
    p.drawRect(QRectF(x - 8, y - 13, 16, 26));
    p.drawLine(QPointF(x - 3, y - 8), QPointF(x - 3, y + 8));  // channel
    const double gx = gateLeft ? x - 8 : x + 8, go = gateLeft ? -10 : 10;
    p.drawLine(QPointF(gx, y), QPointF(gx + go, y));  // gate stub
    // Body diode beside the switch, conducting upward.
    const double dx = gateLeft ? x + 14 : x - 14;
    QPolygonF tri;
    tri << QPointF(dx - 4, y + 3) << QPointF(dx + 4, y + 3) << QPointF(dx, y - 3);
    p.setBrush(Qt::black);
    p.drawPolygon(tri);
    p.drawLine(QPointF(dx - 4, y - 3), QPointF(dx + 4, y - 3));
    p.drawLine(QPointF(dx, y - 13), QPointF(dx, y + 13));
    p.drawLine(QPointF(dx, y - 13), QPointF(x, y - 13));
    p.drawLine(QPointF(dx, y + 13), QPointF(x, y + 13));
    p.restore();
}

// Three rectangular pulses, narrow or wide.
void pwmSymbol(QPainter& p, QPointF at, bool wide) {
    QPainterPath path(at);
    double x = at.x();
    const double high = wide ? 6 : 2.5, low = wide ? 2 : 5.5, h = 8;
    for (int i = 0; i < 3; ++i) {
        path.lineTo(x, at.y() - h);
        path.lineTo(x + high, at.y() - h);
        path.lineTo(x + high, at.y());
        path.lineTo(x + high + low, at.y());
        x += high + low;
    }
    p.save();
    p.setPen(QPen(QColor(200, 0, 0), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.restore();
}

}  // namespace

QPixmap drawBridgePicture(QSize size, bool forward, bool high) {
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = size.width(), h = size.height();
    const double l = 76, r = w - 76, top = 22, bottom = h - 24, mid = h / 2, hs = 58, ls = bottom - 36;
    const double cx = w / 2;

    p.setPen(QPen(Qt::black, 1.4));
    p.drawLine(QPointF(l, top), QPointF(r, top));
    p.drawLine(QPointF(l, bottom), QPointF(r, bottom));
    p.drawLine(QPointF(l, top), QPointF(l, bottom));
    p.drawLine(QPointF(r, top), QPointF(r, bottom));
    // Supply terminal and ground.
    p.drawLine(QPointF(cx, top), QPointF(cx, top - 6));
    p.drawEllipse(QPointF(cx, top - 8), 2.5, 2.5);
    p.drawLine(QPointF(cx, bottom), QPointF(cx, bottom + 6));
    p.drawLine(QPointF(cx - 10, bottom + 6), QPointF(cx + 10, bottom + 6));
    p.drawLine(QPointF(cx - 6, bottom + 9), QPointF(cx + 6, bottom + 9));
    p.drawLine(QPointF(cx - 2, bottom + 12), QPointF(cx + 2, bottom + 12));

    transistor(p, l, hs, true);
    transistor(p, l, ls, true);
    transistor(p, r, hs, false);
    transistor(p, r, ls, false);

    // Gate-control blocks with their input arrows and the gate wiring.
    for (bool left : {true, false}) {
        const double bx = left ? 4 : w - 50, gateX = left ? l - 18 : r + 18;
        p.setBrush(QColor(235, 235, 245));
        p.drawRect(QRectF(bx, mid - 32, 46, 30));
        const double edge = left ? bx + 46 : bx;
        p.drawLine(QPointF(edge, mid - 24), QPointF(gateX, mid - 24));
        p.drawLine(QPointF(gateX, mid - 24), QPointF(gateX, hs));
        p.drawLine(QPointF(edge, mid - 10), QPointF(gateX - (left ? 4 : -4), mid - 10));
        p.drawLine(QPointF(gateX - (left ? 4 : -4), mid - 10), QPointF(gateX - (left ? 4 : -4), ls));
        p.drawLine(QPointF(gateX - (left ? 4 : -4), ls), QPointF(left ? l - 8 : r + 8, ls));
        // Input arrow from outside, up into the block.
        const double ax = bx + 23;
        p.drawLine(QPointF(ax, mid + 24), QPointF(ax, mid - 2));
        arrowHead(p, QPointF(ax, mid - 2), QPointF(ax, mid + 10), Qt::black);
    }

    // Motor between the half-bridge midpoints, with its terminal blocks.
    p.drawLine(QPointF(l, mid), QPointF(cx - 18, mid));
    p.drawLine(QPointF(cx + 18, mid), QPointF(r, mid));
    p.setBrush(QColor(190, 190, 190));
    p.drawRect(QRectF(cx - 44, mid - 4, 8, 8));
    p.drawRect(QRectF(cx + 36, mid - 4, 8, 8));
    p.setBrush(kMotorYellow);
    p.drawEllipse(QPointF(cx, mid), 17, 17);

    // Driving current path: supply, one high side, the motor, the opposite low side, ground.
    const double off = 5;
    const double hx = forward ? l + off : r - off, lx = forward ? r - off : l + off;
    QPainterPath path(QPointF(hx, top + off));
    path.lineTo(hx, mid - off);
    path.lineTo(lx, mid - off);
    path.lineTo(lx, bottom - off);
    p.setPen(QPen(kPathBlue, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    arrowHead(p, QPointF(lx, bottom - off + 4), QPointF(lx, bottom - 20), kPathBlue);

    // Free-wheeling loop between the two switches of one side; its arrow runs the way
    // the motor current keeps flowing.
    const double ly = high ? hs : ls;
    const QRectF ring(l + 16, ly - 14, r - l - 32, 28);
    p.setPen(QPen(kLoopGreen, 2.2));
    p.drawEllipse(ring);
    const bool clockwise = forward != high;
    const QPointF tip(cx + (clockwise ? 8 : -8), ring.top());
    arrowHead(p, tip, QPointF(cx + (clockwise ? -4 : 4), ring.top()), kLoopGreen);

    // The PWM symbol beside the modulated input.
    const bool pwmLeft = forward != high;
    pwmSymbol(p, QPointF(pwmLeft ? 10 : w - 40, mid + 52), high);
    return pm;
}

}  // namespace hb::control
