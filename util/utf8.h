// Strict UTF-8: no overlong forms, no surrogates (U+D800..U+DFFF), nothing above
// U+10FFFF, no stray continuation bytes and no sequence cut short. One reader for
// every place that takes text as UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace hb {

// The character whose encoding starts at s[i]; length 0 when the bytes there are
// not a valid UTF-8 sequence (or i is past the end).
struct Utf8Char {
    char32_t codePoint;
    size_t length;
};
Utf8Char utf8At(std::string_view s, size_t i);

// The text decoded for showing: every byte that does not start a valid sequence
// becomes one U+FFFD, and reading goes on with the next byte.
std::u32string decodeUtf8(std::string_view s);

// Whether the whole text is valid UTF-8.
bool isUtf8(std::string_view s);

void appendUtf8(std::string& out, char32_t c);
std::string toUtf8(std::u32string_view s);

}  // namespace hb
