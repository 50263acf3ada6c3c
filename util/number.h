// Reading a whole decimal number typed by the user.
#pragma once

#include <optional>
#include <string_view>

namespace hb {

// The text as a whole decimal integer (leading blanks and a sign allowed), or
// nothing when it is not one or does not fit in an int.
std::optional<int> parseInteger(std::string_view text);

}  // namespace hb
