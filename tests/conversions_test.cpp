/*
 * Checks the monitor conversions from raw readings to shown values and texts: battery and sense
 * voltages, current, board and port temperatures with their thermometer bands and covers, the
 * cordax voltage, the threshold text and the factor entries. Table cases run through
 * value-parameterized suites, each row pairing a raw input with the exact text or value expected.
 */
#include "monitor/conversions.h"

#include <gtest/gtest.h>

using namespace hb::monitor;

namespace {

TEST(Conversions, BatteryAndCurrentTexts) {
    EXPECT_EQ(batteryText(1023), "33.5 V");
    EXPECT_EQ(batteryText(0), "0.0 V");
    EXPECT_EQ(batteryText(366), "12.0 V");
    const float us = senseVolts(205);
    EXPECT_NEAR(us, 1.0, 1e-4);
    // Each current row matches volts × first factor ÷ second factor: 1.0 × 790 ÷ 1000 = 0.790.
    EXPECT_EQ(currentText(currentAmps(us, 790, 1000)), "0.790 A");
    EXPECT_EQ(currentText(currentAmps(senseVolts(1023), 5100, 1500)), "16.966 A");
    EXPECT_EQ(currentText(currentAmps(senseVolts(2000), 790, 1000)), "7.707 A");  // readings above 1023 are not clipped
}

struct BoardTempRow {
    int raw;
    const char* text;
    ThermoBands bands;
};

// Rows 610 and 609 both show 25 but fall on either side of the lowest band edge.
class BoardTemperature : public ::testing::TestWithParam<BoardTempRow> {};

TEST_P(BoardTemperature, TextAndBands) {
    const float t = boardTemperature(GetParam().raw);
    EXPECT_EQ(boardTemperatureText(t), GetParam().text);
    EXPECT_EQ(thermoBands(t), GetParam().bands);
}

INSTANTIATE_TEST_SUITE_P(Conversions, BoardTemperature, ::testing::Values(
    BoardTempRow{700, " 69 \u00B0C", ThermoBands::Lower},
    BoardTempRow{800, "118 \u00B0C", ThermoBands::Both},
    BoardTempRow{610, " 25 \u00B0C", ThermoBands::Lower},  // 25.14: just above 25
    BoardTempRow{609, " 25 \u00B0C", ThermoBands::None},
    BoardTempRow{0, "-273 \u00B0C", ThermoBands::None}));

// The bands are None up to 25 included, Lower above it up to 100 included, and Both above 100.
TEST(Conversions, ThermometerBandBoundaries) {
    EXPECT_EQ(thermoBands(25.0f), ThermoBands::None);
    EXPECT_EQ(thermoBands(100.0f), ThermoBands::Lower);
    EXPECT_EQ(thermoBands(100.01f), ThermoBands::Both);
}

struct PortTempRow {
    uint8_t raw;
    const char* caption;
    int cover;
};

class PortTemperatureTable : public ::testing::TestWithParam<PortTempRow> {};

TEST_P(PortTemperatureTable, CaptionAndCover) {
    const PortTemperature t = portTemperature(GetParam().raw);
    EXPECT_EQ(t.caption, GetParam().caption);
    EXPECT_EQ(t.coverHeight, GetParam().cover);
    // A raw value is in range exactly when its caption is not empty.
    EXPECT_EQ(t.inRange, *GetParam().caption != '\0');
}

// Raws 121 to 242 give a caption; 120, 243, 0 and 255 give none and a cover of 70, while 242 gives
// -1.
INSTANTIATE_TEST_SUITE_P(Conversions, PortTemperatureTable, ::testing::Values(
    PortTempRow{141, "1 \u00B0C", 58}, PortTempRow{177, "71 \u00B0C", 36}, PortTempRow{200, "116 \u00B0C", 23},
    PortTempRow{120, "", 70}, PortTempRow{121, "-38 \u00B0C", 69}, PortTempRow{242, "199 \u00B0C", -1},
    PortTempRow{243, "", 70}, PortTempRow{0, "", 70}, PortTempRow{255, "", 70}));

TEST(Conversions, CordaxAndThreshold) {
    // 128 and 255 give 2.5 V and 5.0 V, and 0 gives 0.0 V.
    EXPECT_EQ(cordaxText(128), " 2.5 [V]");
    EXPECT_EQ(cordaxText(255), " 5.0 [V]");
    EXPECT_EQ(cordaxText(0), " 0.0 [V]");
    EXPECT_EQ(thresholdText(0, 0), "3.64");   // n = 7, m = 7
    EXPECT_EQ(thresholdText(6, 7), "0.31");   // n = 1, m = 0
    EXPECT_EQ(thresholdText(7, 0), "0.00");   // n = 0
    EXPECT_EQ(thresholdText(4, 2), "1.38");   // n = 3, m = 5
    // Negative indexes stand for combo boxes with nothing selected.
    EXPECT_EQ(thresholdText(-1, -1), "0.00");  // nothing selected
}

TEST(Conversions, FactorEntries) {
    struct Row {
        const char* text;
        int value;
        bool accepted;
    };
    // Accepted only from 1 to 65000; "65001", "0" and "-5" parse to their values but are refused.
    // Text that is not a whole number, or that overflows, gives 65535, which is refused.
    for (const Row& r : {Row{"65000", 65000, true}, Row{"1", 1, true}, Row{"790", 790, true},
                         Row{"65001", 65001, false}, Row{"0", 0, false}, Row{"-5", -5, false},
                         Row{"7100.5", 65535, false}, Row{"abc", 65535, false}, Row{"", 65535, false},
                         Row{"12abc", 65535, false}, Row{"99999999999999", 65535, false}}) {
        EXPECT_EQ(factorValue(r.text), r.value) << r.text;
        EXPECT_EQ(factorAccepted(factorValue(r.text)), r.accepted) << r.text;
    }
    // The factor text is the plain decimal number, with no separators.
    EXPECT_EQ(factorText(790), "790");
    EXPECT_EQ(factorText(1500), "1500");
    EXPECT_EQ(factorText(65000), "65000");
}

}  // namespace
