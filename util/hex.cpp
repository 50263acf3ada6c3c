/*
 * Reads bytes from hexadecimal text on top of hexDigit's per-digit value: hexPairAt takes a pair
 * inside longer text, parseHexByte accepts a whole text only in the form the caller names, and
 * hexLowByte keeps the low byte of a lenient strtoul-like parse.
 */
#include "util/hex.h"

#include <climits>

namespace hb {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<uint8_t> hexPairAt(std::string_view text, size_t pos) {
    if (text.size() < pos + 2) return std::nullopt;
    const int hi = hexDigit(text[pos]), lo = hexDigit(text[pos + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    // For "A5", hi is 10 and lo is 5, giving 165.
    return static_cast<uint8_t>(hi * 16 + lo);
}

namespace {

bool prefixed(std::string_view t) { return t.size() >= 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X'); }

}  // namespace

std::optional<uint8_t> parseHexByte(std::string_view text, HexByteForm form) {
    // With Optional or Required a leading "0x" is dropped; with None it stays, and its x then
    // fails as a digit.
    if (form.prefix != HexPrefix::None && prefixed(text)) text.remove_prefix(2);
    else if (form.prefix == HexPrefix::Required) return std::nullopt;
    if (text.size() < form.minDigits || text.size() > form.maxDigits) return std::nullopt;
    unsigned value = 0;
    for (char c : text) {
        const int d = hexDigit(c);
        if (d < 0) return std::nullopt;
        value = value * 16 + static_cast<unsigned>(d);
    }
    // Only forms allowing three or more digits reach this: "1FF" is 511 and is rejected.
    if (value > 0xFF) return std::nullopt;
    return static_cast<uint8_t>(value);
}

uint8_t hexLowByte(std::string_view t) {
    size_t i = 0;
    while (i < t.size() && (t[i] == ' ' || (t[i] >= '\t' && t[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    // "0x" counts only when a digit follows; otherwise the 0 is the number.
    if (prefixed(t.substr(i)) && i + 2 < t.size() && hexDigit(t[i + 2]) >= 0) i += 2;
    unsigned long value = 0;
    bool overflow = false;
    for (; i < t.size() && hexDigit(t[i]) >= 0; ++i) {
        // Checked before shifting, since a value above ULONG_MAX >> 4 would lose its top bits.
        if (value > (ULONG_MAX >> 4)) overflow = true;
        value = value << 4 | static_cast<unsigned long>(hexDigit(t[i]));
    }
    if (overflow) return 0xFF;
    // Negation wraps modulo ULONG_MAX + 1 as in strtoul, so "-1" gives 0xFF.
    return static_cast<uint8_t>(negative ? 0UL - value : value);
}

}  // namespace hb
