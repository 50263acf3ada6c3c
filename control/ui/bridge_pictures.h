// The four pictures of the bridge diagram, drawn for a direction of rotation and a
// free-wheeling side: the driving current path, the free-wheeling loop and the PWM
// symbol at the modulated input.
#pragma once

#include <QPixmap>

namespace hb::control {

QPixmap drawBridgePicture(QSize size, bool forward, bool freeWheelingHigh);

}  // namespace hb::control
