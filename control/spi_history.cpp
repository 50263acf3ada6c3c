/*
 * Formats one log line from bytes 1 to 4 of an SPI reply. It also tells the caller whether to
 * clear the log first and whether to append, remembering the last logged bytes for the repeat
 * filter.
 */
#include "control/spi_history.h"

#include "util/format.h"

namespace hb::control {

std::string SpiHistoryLog::line(const proto::Frame& d, const std::string& text) {
    // " IN: <0x%02X, 0x%02X>      OUT: <0x%02X, 0x%02X>     ->  " and the text.
    std::string s = " IN: <0x";
    s.reserve(64 + text.size());
    appendHex(s, d[1]);
    s += ", 0x";
    appendHex(s, d[2]);
    s += ">      OUT: <0x";
    appendHex(s, d[3]);
    s += ", 0x";
    appendHex(s, d[4]);
    return s.append(">     ->  ").append(text);
}

SpiHistoryLog::Action SpiHistoryLog::add(const proto::Frame& d, const std::string& text, int lineCount,
                                         bool filterOn) {
    Action a;
    // At 50 lines the log is cleared even when this reply is then filtered out.
    a.clearFirst = lineCount >= 50;
    const std::array<uint8_t, 4> bytes{d[1], d[2], d[3], d[4]};
    // last_ changes only when a line is appended, so a reply is compared with the last logged one,
    // not the last received.
    if (filterOn && bytes == last_) return a;
    last_ = bytes;
    a.append = true;
    a.line = line(d, text);
    return a;
}

}  // namespace hb::control
