// The raw frame console's text rules: the receive filter pattern.
#pragma once

#include <array>
#include <string>

#include "link/protocol.h"

namespace hb::link {

// True when every byte matches its pattern: exactly "xx" (any byte) or the byte as
// two upper-case hexadecimal digits. Case-sensitive: "0c" and "XX" match nothing.
bool filterAccepts(const std::array<std::string, 5>& patterns, const proto::Frame& block);

}  // namespace hb::link
