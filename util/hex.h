// Reading bytes written in hexadecimal. One reader for every place that takes a
// byte as text; each place picks the form it accepts.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace hb {

// The value of one hexadecimal digit (0-9, a-f, A-F), or -1.
int hexDigit(char c);

// The byte written as two hexadecimal digits at pos; text may go on after them.
std::optional<uint8_t> hexPairAt(std::string_view text, size_t pos = 0);

// The forms a whole text may take to be one byte.
enum class HexPrefix { None, Optional, Required };  // "0x" or "0X" before the digits
struct HexByteForm {
    size_t minDigits = 2, maxDigits = 2;
    HexPrefix prefix = HexPrefix::None;
};
inline constexpr HexByteForm kTwoDigits{};                                 // "0C"
inline constexpr HexByteForm kShortMaybePrefixed{1, 2, HexPrefix::Optional};  // "C", "0C", "0xC", "0x0C"
inline constexpr HexByteForm kShortPrefixed{1, 2, HexPrefix::Required};       // "0xC", "0x0C"

// The whole text as one byte in the given form, or nothing.
std::optional<uint8_t> parseHexByte(std::string_view text, HexByteForm form = kTwoDigits);

// The forgiving reading of C's strtoul(text, nullptr, 16) cut to its low byte:
// an optional sign and "0x", then the digits up to the first other character;
// no digits read as 0, a number too large for an unsigned long as its largest value.
uint8_t hexLowByte(std::string_view text);

}  // namespace hb
