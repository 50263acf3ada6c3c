/*
 * Decodes and encodes UTF-8 around utf8At, which checks one sequence; decodeUtf8 and isUtf8 walk a
 * text with it, while appendUtf8 and toUtf8 encode code points by their size alone.
 */
#include "util/utf8.h"

namespace hb {

Utf8Char utf8At(std::string_view s, size_t i) {
    constexpr Utf8Char bad{0, 0};
    if (i >= s.size()) return bad;
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) return {b, 1};
    const size_t extra = (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : 0;
    // Too few bytes left: the bytes E2 82 at position 0 need two more bytes but have only one.
    if (extra == 0 || s.size() - i <= extra) return bad;
    // Keeps the lead byte's payload bits: 0x1F for two-byte sequences, 0x0F for three and 0x07 for
    // four.
    char32_t c = b & (0x3F >> extra);
    for (size_t k = 1; k <= extra; ++k) {
        const auto cb = static_cast<unsigned char>(s[i + k]);
        if ((cb & 0xC0) != 0x80) return bad;
        c = (c << 6) | (cb & 0x3F);
    }
    // The shortest form only: the least code point each length may carry.
    constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    // The overlong C0 80 decodes to 0, which is below 0x80, so it is rejected.
    if (c < kLeast[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return bad;
    return {c, extra + 1};
}

std::u32string decodeUtf8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const Utf8Char ch = utf8At(s, i);
        out += ch.length ? ch.codePoint : U'\uFFFD';
        // Skipping only one byte lets a valid sequence right after a bad byte still be read.
        i += ch.length ? ch.length : 1;
    }
    return out;
}

bool isUtf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const size_t n = utf8At(s, i).length;
        if (n == 0) return false;
        i += n;
    }
    return true;
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // U+20AC becomes E2 82 AC.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string toUtf8(std::u32string_view s) {
    std::string out;
    // Each code point takes at least one byte, so this is a lower bound.
    out.reserve(s.size());
    for (char32_t c : s) appendUtf8(out, c);
    return out;
}

}  // namespace hb
