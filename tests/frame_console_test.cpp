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
