/*
 * Table tests of the hex byte readers: each row checks one text against the three forms of
 * parseHexByte, and separate tests cover hexPairAt at an offset and hexLowByte, which is checked
 * against strtoul on the same texts.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <string>

#include "util/hex.h"

using namespace hb;

namespace {

struct ByteCase {
    const char* text;
    int twoDigits, maybePrefixed, prefixed;  // -1: refused
};

class HexByteForms : public ::testing::TestWithParam<ByteCase> {};

// An empty result becomes -1, so a refusal can be compared with the table's -1 while accepted
// bytes keep their value from 0 to 255.
int asInt(std::optional<uint8_t> v) { return v ? *v : -1; }

TEST_P(HexByteForms, AcceptExactlyTheirForm) {
    const ByteCase& c = GetParam();
    EXPECT_EQ(asInt(parseHexByte(c.text, kTwoDigits)), c.twoDigits);
    EXPECT_EQ(asInt(parseHexByte(c.text, kShortMaybePrefixed)), c.maybePrefixed);
    EXPECT_EQ(asInt(parseHexByte(c.text, kShortPrefixed)), c.prefixed);
}

INSTANTIATE_TEST_SUITE_P(Table, HexByteForms, ::testing::Values(
    ByteCase{"0C", 0x0C, 0x0C, -1},
    ByteCase{"fF", 0xFF, 0xFF, -1},
    ByteCase{"C", -1, 0x0C, -1},
    ByteCase{"0xC", -1, 0x0C, 0x0C},
    ByteCase{"0X0c", -1, 0x0C, 0x0C},
    ByteCase{"0x", -1, -1, -1},
    ByteCase{"0x100", -1, -1, -1},
    ByteCase{"100", -1, -1, -1},
    ByteCase{"", -1, -1, -1},
    ByteCase{"0g", -1, -1, -1},
    ByteCase{" 1", -1, -1, -1},
    ByteCase{"+1", -1, -1, -1},
    ByteCase{"x1", -1, -1, -1}),
    [](const ::testing::TestParamInfo<ByteCase>& i) {
        // Each name is the row index plus the text with its non-alphanumeric characters turned
        // into underscores: row 4, "0X0c", gives "Row4_0X0c", and the empty row 8 gives "Row8_".
        std::string name = "Row" + std::to_string(i.index) + "_";
        for (const char* c = i.param.text; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

// Reads the two digits at the offset and ignores what follows: in "0x7f3", offset 2 gives 0x7F.
// One digit left, or a non-digit second character, is refused.
TEST(HexPairAt, TwoDigitsAtAPlaceWithMoreTextAfter) {
    EXPECT_EQ(asInt(hexPairAt("0x7f3", 2)), 0x7F);
    EXPECT_EQ(asInt(hexPairAt("ab")), 0xAB);
    EXPECT_EQ(asInt(hexPairAt("a")), -1);
    EXPECT_EQ(asInt(hexPairAt("0x7", 2)), -1);
    EXPECT_EQ(asInt(hexPairAt("a-")), -1);
}

// Casting strtoul's result keeps only its low byte. So "1FF" gives 0xFF, and text strtoul cannot
// read, such as "zz", gives 0.
TEST(HexLowByte, ReadsAsTheCLibraryDoes) {
    for (const char* t : {"10", "0x1F", "0X", "0xg", "-1", "+ff", "  3c", "1FF", "zz", "", "7q", "-0x2",
                          "ffffffffffffffff", "10000000000000000", "-10000000000000000ff"}) {
        EXPECT_EQ(hexLowByte(t), static_cast<uint8_t>(std::strtoul(t, nullptr, 16))) << t;
    }
}

}  // namespace
