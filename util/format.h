// Small printf-style formatting helpers (g++ 12 has no std::format).
#pragma once

#include <cstdarg>
#include <string>

namespace hb {

// Formats like snprintf and returns the result as a std::string of any length.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string vformat(const char* fmt, va_list args);

}  // namespace hb
