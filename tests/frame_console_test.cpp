#include "link/frame_console.h"

#include <gtest/gtest.h>

#include <vector>

using namespace hb;

TEST(ReceiveFilter, PatternsAreExactAndCaseSensitive) {
    const proto::Frame spi{0x03, 0x40, 0x00, 0x0C, 0x1C}, vbat{0x01, 0x0C, 0x01, 0x6E, 0x00};
    EXPECT_TRUE(link::filterAccepts({"01", "xx", "xx", "xx", "xx"}, vbat));
    EXPECT_FALSE(link::filterAccepts({"01", "xx", "xx", "xx", "xx"}, spi));
    EXPECT_TRUE(link::filterAccepts({"xx", "xx", "xx", "0C", "1C"}, spi));
    for (const char* bad : {"0c", "XX", "", "C", " 0C"})
        EXPECT_FALSE(link::filterAccepts({"xx", "xx", "xx", bad, "xx"}, spi)) << bad;
}

TEST(SendRow, OnlyFiveWholeHexBytesMakeAFrame) {
    using E = std::array<std::string, 5>;
    EXPECT_EQ(link::parseSendRow(E{"AB", "cd", "EF", "01", "23"}), (proto::Frame{0xAB, 0xCD, 0xEF, 0x01, 0x23}));
    EXPECT_FALSE(link::parseSendRow(E{"01", "0C", "00", "00", "0"}));   // 9 digits: 4 bytes
    EXPECT_FALSE(link::parseSendRow(E{"01", "0G", "00", "00", "00"}));  // stops at the bad pair
    EXPECT_FALSE(link::parseSendRow(E{"", "", "", "", ""}));
    // Each edit holds two characters, so pairs never straddle them in a valid row.
    EXPECT_EQ(link::parseSendRow(E{"1", "0C", "00", "00", "000"}), (proto::Frame{0x10, 0xC0, 0x00, 0x00, 0x00}));
}

TEST(AdapterText, DeviceTypesAndTheEepromFormat) {
    EXPECT_EQ(link::deviceTypeLine(0), " Device : FT232BM");
    EXPECT_EQ(link::deviceTypeLine(4), " Device : FT2232C");
    EXPECT_EQ(link::deviceTypeLine(5), "");
    const uint8_t bytes[] = {0x12, 0xAB, 0x00};
    EXPECT_EQ(link::eepromHeader(3), "EEPROM user area = 3 bytes :");
    EXPECT_EQ(link::eepromBytes(bytes, 3), "( 12 AB 00 )");
    EXPECT_EQ(link::eepromBytes(bytes, 0), "( )");
}

TEST(AdapterText, NonPrintableCharactersAreShownEscaped) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"FT4A1B2C", "FT4A1B2C"},
        {"", ""},
        {"A\x07" "B", "A\\x07B"},
        {std::string("A\0B", 3), "A\\x00B"},
        {"\t\r\n\x1B\x7F", "\\x09\\x0D\\x0A\\x1B\\x7F"},
        {"C:\\x07", "C:\\\\x07"},                // a backslash in the text stays told apart from an escape
        {"Grüße µ €", "Grüße µ €"},              // printable UTF-8 as it is
        {"\xC2\x85" "x", "\\xC2\\x85x"},         // a control character of the second set
        {"a\xE2\x80\xA8" "b", "a\\u2028b"},      // a line separator would break the line
        {"\xFF\xFE" "A", "\\xFF\\xFEA"},         // bytes that are not UTF-8
        {"\xC3", "\\xC3"},                       // a sequence cut short at the end
        {"\xC3" "A", "\\xC3A"},                  // ... or by a byte that cannot continue it
        {"\xC0\xAF", "\\xC0\\xAF"},              // an over-long form
        {"\xE0\x83\xA9", "\\xE0\\x83\\xA9"},     // ... of a printable character
        {"\xED\xA0\x80", "\\xED\\xA0\\x80"},     // a surrogate half
    };
    for (const auto& [raw, shown] : cases) EXPECT_EQ(link::shownAdapterText(raw), shown) << shown;
}

TEST(AdapterText, EepromTextParsing) {
    struct Row {
        const char* text;
        bool found;
        std::vector<uint8_t> bytes;
    };
    for (const Row& r : {Row{"EEPROM user area = 3 bytes :\n( 12 AB 00 )\n", true, {0x12, 0xAB, 0x00}},
                         Row{"( 12 ab 0f )", true, {0x12, 0xAB, 0x0F}},
                         Row{"( 12 AB\n00 )", true, {0x12, 0xAB}},  // the line break stops the conversion
                         Row{") 12 (", false, {}}, Row{"12 AB", false, {}}, Row{"( 12 AB", false, {}},
                         Row{"( 1 2 3 4 ) ( 55 )", true, {0x12, 0x34}}})
        EXPECT_EQ(link::parseEepromText(r.text).parenthesesFound, r.found) << r.text;
    EXPECT_EQ(link::parseEepromText("( 12 AB\n00 )").bytes, (std::vector<uint8_t>{0x12, 0xAB}));
    EXPECT_EQ(link::parseEepromText("( 12 ab 0f )").bytes, (std::vector<uint8_t>{0x12, 0xAB, 0x0F}));
    // At most 256 characters between the parentheses and 128 bytes are taken.
    EXPECT_EQ(link::parseEepromText("(" + std::string(300, 'A') + ")").bytes.size(), 128u);
    EXPECT_EQ(link::parseEepromText("(" + std::string(200, 'A') + ")").bytes.size(), 100u);
}
