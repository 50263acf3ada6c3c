#include "control/spi_history.h"

#include "util/format.h"

namespace hb::control {

std::string SpiHistoryLog::line(const proto::Frame& d, const std::string& text) {
    return format(" IN: <0x%02X, 0x%02X>      OUT: <0x%02X, 0x%02X>     ->  ", d[1], d[2], d[3], d[4]) + text;
}

SpiHistoryLog::Action SpiHistoryLog::add(const proto::Frame& d, const std::string& text, int lineCount,
                                         bool filterOn) {
    Action a;
    a.clearFirst = lineCount >= 50;
    const std::array<uint8_t, 4> bytes{d[1], d[2], d[3], d[4]};
    if (filterOn && bytes == last_) return a;
    last_ = bytes;
    a.append = true;
    a.line = line(d, text);
    return a;
}

}  // namespace hb::control
