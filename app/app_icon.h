// The program's picture: a small H-bridge with a motor, drawn at any size.
#pragma once

#include <QPixmap>

namespace hb::app {

QPixmap appPicture(int size);

}  // namespace hb::app
