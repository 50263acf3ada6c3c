// Comma text: how a profile row is written as one line of a profile file, and
// how such a line is split back into fields.
#pragma once

#include <string>
#include <vector>

namespace hb::profiles {

// Fields joined by single commas; a field holding a double quote, a comma or a
// character with a code from 1 to 32 is written in double quotes, inner quotes doubled.
std::string commaText(const std::vector<std::string>& fields);

// Splits a line: blanks and control characters outside quotes separate fields
// like commas, two commas give an empty field, a trailing comma adds one.
std::vector<std::string> splitCommaText(const std::string& line);

}  // namespace hb::profiles
