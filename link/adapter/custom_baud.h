// Sets a baud rate that has no standard termios constant (e.g. 14400).
#pragma once

namespace hb::adapter {

bool setCustomBaud(int fd, int baud);

}  // namespace hb::adapter
