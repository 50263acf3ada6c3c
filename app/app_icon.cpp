#include "app/app_icon.h"

#include <QPainter>
#include <QSvgRenderer>

namespace hb::app {

// The picture has one source, packaging/hbridge.svg, built into the program as a
// resource; the installed scalable icon is the same file.
QPixmap appPicture(int size) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QSvgRenderer svg(QStringLiteral(":/icons/hbridge.svg"));
    QPainter p(&pm);
    svg.render(&p);
    return pm;
}

}  // namespace hb::app
