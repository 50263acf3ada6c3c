// Small printf-style formatting helpers (g++ 12 has no std::format).
#pragma once

#include <cstdarg>
#include <string>

namespace hb {

// Formats like snprintf and returns the result as a std::string of any length.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string vformat(const char* fmt, va_list args);

// Appends a byte as two upper-case hexadecimal digits ("%02X"), without the cost
// of a printf call: the receive path formats several for every frame.
inline void appendHex(std::string& out, unsigned char b) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out += kDigits[b >> 4];
    out += kDigits[b & 0x0F];
}

}  // namespace hb
