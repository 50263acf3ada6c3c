#include "link/frame_console.h"

#include "util/format.h"

namespace hb::link {

bool filterAccepts(const std::array<std::string, 5>& patterns, const proto::Frame& block) {
    for (size_t i = 0; i < 5; ++i) {
        const std::string& t = patterns[i];
        if (t != "xx" && t != format("%02X", block[i])) return false;
    }
    return true;
}

}  // namespace hb::link
