/*
 * Table tests of the UTF-8 helpers: each row checks decodeUtf8 and isUtf8, repeats the decode with
 * a byte order mark in front, and checks that toUtf8 gives back the bytes of every valid row.
 */
#include <gtest/gtest.h>

#include <string>

#include "util/utf8.h"

using namespace hb;

namespace {

struct Utf8Case {
    const char* name;
    std::string bytes;
    std::u32string shown;  // bad bytes as U+FFFD
    bool valid;
};

class StrictUtf8 : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(StrictUtf8, DecodesOrReplacesEachBadByte) {
    const Utf8Case& c = GetParam();
    EXPECT_EQ(decodeUtf8(c.bytes), c.shown);
    EXPECT_EQ(isUtf8(c.bytes), c.valid);
    // A mark in front is text like any other to the decoder.
    EXPECT_EQ(decodeUtf8("\xEF\xBB\xBF" + c.bytes), U"\uFEFF" + c.shown);
    // Only valid rows are re-encoded, because U+FFFD in a decoded invalid row would not give back
    // the bad bytes it replaced.
    if (c.valid) {
        EXPECT_EQ(toUtf8(c.shown), c.bytes);
    }
}

// Short name for U+FFFD, so the rows of invalid input stay readable.
constexpr char32_t R = U'\uFFFD';

// Each byte of a refused sequence becomes its own U+FFFD: the overlong "\xC0\xAF" gives two, and a
// sequence cut short by ASCII keeps the 'A' after its two replacements.
INSTANTIATE_TEST_SUITE_P(Table, StrictUtf8, ::testing::Values(
    Utf8Case{"Ascii", "A/\x7F", U"A/\x7F", true},
    Utf8Case{"TwoBytes", "\xC3\xA9", U"\u00E9", true},
    Utf8Case{"ThreeBytes", "\xE2\x82\xAC", U"\u20AC", true},
    Utf8Case{"FourBytes", "\xF0\x9F\x98\x80", U"\U0001F600", true},
    Utf8Case{"LastBeforeSurrogates", "\xED\x9F\xBF", U"\uD7FF", true},
    Utf8Case{"LastCodePoint", "\xF4\x8F\xBF\xBF", U"\U0010FFFF", true},
    Utf8Case{"OverlongSlash", "\xC0\xAF", {R, R}, false},
    Utf8Case{"OverlongC1", "\xC1\xBF", {R, R}, false},
    Utf8Case{"OverlongThree", "\xE0\x80\xAF", {R, R, R}, false},
    Utf8Case{"OverlongFour", "\xF0\x80\x80\xAF", {R, R, R, R}, false},
    Utf8Case{"Surrogate", "\xED\xA0\x80", {R, R, R}, false},
    Utf8Case{"AboveLastCodePoint", "\xF4\x90\x80\x80", {R, R, R, R}, false},
    Utf8Case{"FiveByteForm", "\xF8\x88\x80\x80\x80", {R, R, R, R, R}, false},
    Utf8Case{"CutShortAtEnd", "\xE2\x82", {R, R}, false},
    Utf8Case{"CutShortByAscii", "\xE2\x82" "A", {R, R, U'A'}, false},
    Utf8Case{"LoneLead", "\xC3", {R}, false},
    Utf8Case{"StrayContinuation", "a\xBF" "b", {U'a', R, U'b'}, false},
    Utf8Case{"NeverUsed", "\xFF\xFE", {R, R}, false}),
    [](const ::testing::TestParamInfo<Utf8Case>& i) { return std::string(i.param.name); });

}  // namespace
