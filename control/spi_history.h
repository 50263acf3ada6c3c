// The SPI history log: one line per SPI reply, at most 50, with a filter that
// keeps a reply identical to the last logged one out. No widgets.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "link/protocol.h"

namespace hb::control {

class SpiHistoryLog {
public:
    // What SPI_History does to the log, given its current line count.
    struct Action {
        bool clearFirst = false;
        bool append = false;
        std::string line;
    };
    Action add(const proto::Frame& data, const std::string& text, int lineCount, bool filterOn);

    static std::string line(const proto::Frame& data, const std::string& text);

private:
    std::array<uint8_t, 4> last_{};  // bytes 1..4 of the last logged reply
};

}  // namespace hb::control
