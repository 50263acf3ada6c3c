// Reading a whole decimal number typed by the user.
#pragma once

#include <optional>
#include <string_view>

namespace hb {

// The text as a whole decimal integer (leading blanks and a sign allowed), or
// nothing when it is not one or does not fit in an int.
std::optional<int> parseInteger(std::string_view text);

// The stricter reading of the command-line tool, where a typo must not become a
// value: only digits, at most nine of them (no blank, sign, point or exponent).
std::optional<long> parseWholeNumber(std::string_view text);

// Digits with at most one decimal point, and a leading sign when signed is true;
// no exponent, hexadecimal or words ("1e3", "0x10", "inf" are not numbers here).
std::optional<double> parseDecimal(std::string_view text, bool allowSign);

}  // namespace hb
