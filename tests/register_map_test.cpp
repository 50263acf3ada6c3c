/*
 * Checks how DriverSettings is packed into and read from three driver register bytes. Encoding and
 * decoding are tested both ways on the defaults, field by field on single changes, bit by bit on
 * readback, and over every byte value. A field that moves, widens or overlaps a neighbour
 * therefore fails a row. The status-to-flag table and the four bridge pictures are checked from
 * fixed rows.
 */
#include "control/register_map.h"

#include <gtest/gtest.h>

using namespace hb::control;

namespace {

// These settings decode from 04 70 00: recovery disabled is 0x04 in the first register, and a time
// of 7 is 0x70 in the second.
DriverSettings kestroDefaults() {
    DriverSettings s;
    s.recoveryDisabled = true;
    s.crossCurrentTime = 7;  // 2000 µs
    return s;
}

TEST(RegisterMap, KestroDefaultsBothWays) {
    EXPECT_EQ(decodeRegisters(0x04, 0x70, 0x00), kestroDefaults());
    EXPECT_EQ(encodeRegisters(kestroDefaults()), (std::array<uint8_t, 3>{0x04, 0x70, 0x00}));
}

TEST(RegisterMap, SingleFieldsLandInTheirBits) {
    struct Row {
        void (*set)(DriverSettings&);
        std::array<uint8_t, 3> regs;
    };
    // Each row changes the defaults and expects all three bytes. Time 3 gives 0x30 in place of
    // 0x70. nIndex 4 and mIndex 2 give 0x20 plus 0x02. FW adds 0x08 to register 2. The pulse clock
    // adds 0x10 and 29 V adds 0x08 to register 1. A threshold of 3 fills its low two bits. CSA1
    // with gain 2 adds 0x06. EXT_TS is 0x40 of register 3. A value of -1 writes no bits.
    const Row rows[] = {
        {[](DriverSettings& s) { s.crossCurrentTime = 3; }, {0x04, 0x30, 0x00}},  // 1000 µs
        {[](DriverSettings& s) { s.nIndex = 4, s.mIndex = 2; }, {0x04, 0x70, 0x22}},  // n = 3, m = 5
        {[](DriverSettings& s) { s.freeWheelingHigh = true; }, {0x04, 0x78, 0x00}},
        {[](DriverSettings& s) { s.pulsesTrainClock = true; }, {0x14, 0x70, 0x00}},
        {[](DriverSettings& s) { s.overVoltage29V = true; }, {0x0C, 0x70, 0x00}},
        {[](DriverSettings& s) { s.vdsThreshold = 3; }, {0x07, 0x70, 0x00}},
        {[](DriverSettings& s) { s.amplifierCsa1 = true, s.gain = 2; }, {0x04, 0x76, 0x00}},
        {[](DriverSettings& s) { s.extTs = true; }, {0x04, 0x70, 0x40}},
        {[](DriverSettings& s) { s.gain = -1, s.vdsThreshold = -1; }, {0x04, 0x70, 0x00}},  // nothing selected
    };
    // Each row starts from fresh defaults, so no field set by an earlier row carries over.
    for (const Row& r : rows) {
        DriverSettings s = kestroDefaults();
        r.set(s);
        EXPECT_EQ(encodeRegisters(s), r.regs);
    }
}

// Reading back takes each field with its own width: a neighbouring bit never
// leaks into a field.
TEST(RegisterMap, FieldsAreReadBackWithTheirOwnWidths) {
    struct Row {
        std::array<uint8_t, 3> regs;
        int crossCurrentTime, nIndex, mIndex, gain, vdsThreshold;
        bool freeWheelingHigh, extTs;
    };
    // Each row sets bits beside or inside a field and expects only the listed values; for example,
    // 0x0F in register 3 gives m 7 from bits 0..2 and n 1 from bit 3.
    const Row rows[] = {
        {{0x00, 0x80, 0x00}, 0, 0, 0, 0, 0, false, false},   // register 2 bit 7 is no part of the time
        {{0x00, 0x78, 0x00}, 7, 0, 0, 0, 0, true, false},    // the time's three bits, then FW beside them
        {{0x00, 0x00, 0x80}, 0, 0, 0, 0, 0, false, false},   // register 3 bit 7 belongs to no field
        {{0x00, 0x00, 0x40}, 0, 0, 0, 0, 0, false, true},    // EXT_TS next to n
        {{0x00, 0x00, 0x38}, 0, 7, 0, 0, 0, false, false},   // n's three bits
        {{0x00, 0x00, 0x0F}, 0, 1, 7, 0, 0, false, false},   // m's three bits, n's lowest beside them
        {{0x07, 0x07, 0x00}, 0, 0, 0, 3, 3, false, false},   // two-bit fields next to a set bit
    };
    for (const Row& r : rows) {
        const DriverSettings s = decodeRegisters(r.regs[0], r.regs[1], r.regs[2]);
        const std::string at = std::to_string(r.regs[0]) + "," + std::to_string(r.regs[1]) + "," + std::to_string(r.regs[2]);
        EXPECT_EQ(s.crossCurrentTime, r.crossCurrentTime) << at;
        EXPECT_EQ(s.nIndex, r.nIndex) << at;
        EXPECT_EQ(s.mIndex, r.mIndex) << at;
        EXPECT_EQ(s.gain, r.gain) << at;
        EXPECT_EQ(s.vdsThreshold, r.vdsThreshold) << at;
        EXPECT_EQ(s.freeWheelingHigh, r.freeWheelingHigh) << at;
        EXPECT_EQ(s.extTs, r.extTs) << at;
    }
}

// Decoding one byte into all three registers and encoding again keeps bits 0..4 of the first
// register and bits 0..6 of the others, so the round trip drops the remaining bits.
TEST(RegisterMap, EveryRegisterValueRoundTripsExceptTheBitsNoFieldOwns) {
    for (int v = 0; v < 256; ++v) {
        const auto b = static_cast<uint8_t>(v);
        const auto regs = encodeRegisters(decodeRegisters(b, b, b));
        EXPECT_EQ(regs[0], b & 0x1F);  // OFF_CAL, bit 6 and RWD are never built
        EXPECT_EQ(regs[1], b & 0x7F);
        EXPECT_EQ(regs[2], b & 0x7F);
    }
}

// In the second byte, bits 4, 5 and 7 each light overCurrent alone, and all four high bits
// together light only it. A first byte of 0x21 or a second byte of 0x0C lights nothing.
TEST(KestroFlagsTable, StatusBitsLightTheirPanels) {
    struct Row {
        uint8_t g, s;
        KestroFlags lit;
    };
    const KestroFlags none{};
    // Returns the all-false flags with one member, chosen by pointer to member, set true.
    auto with = [&](auto member) {
        KestroFlags f = none;
        f.*member = true;
        return f;
    };
    const Row rows[] = {
        {0x10, 0x00, with(&KestroFlags::thermalShutDown)},
        {0x08, 0x00, with(&KestroFlags::thermalWarning)},
        {0x02, 0x00, with(&KestroFlags::overVoltage)},
        {0x04, 0x00, with(&KestroFlags::underVoltage)},
        {0x21, 0x00, none},  // WDTO and STK_RESET_Q light nothing
        {0x00, 0x20, with(&KestroFlags::overCurrent)},
        {0x00, 0x10, with(&KestroFlags::overCurrent)},  // DS_MON0 alone
        {0x00, 0x80, with(&KestroFlags::overCurrent)},  // DS_MON3 alone
        {0x00, 0x01, with(&KestroFlags::chargePumpLow)},
        {0x00, 0x02, with(&KestroFlags::overTempExt)},
        {0x00, 0x0C, none},
        {0x00, 0xF0, with(&KestroFlags::overCurrent)},
        {0x00, 0x03, KestroFlags{.overTempExt = true, .chargePumpLow = true}},
    };
    for (const Row& r : rows) EXPECT_EQ(kestroFlags(r.g, r.s), r.lit) << int(r.g) << " " << int(r.s);
}

TEST(BridgePictureTable, FourRows) {
    struct Row {
        bool forward, high;
        int image;
        std::string in1, in2;
    };
    // In every row exactly one input carries PWM and the other a fixed level.
    for (const Row& r : {Row{true, true, 4, "log 1", "PWM"}, Row{true, false, 2, "PWM", "log 0"},
                         Row{false, true, 3, "PWM", "log 1"}, Row{false, false, 1, "log 0", "PWM"}}) {
        const BridgePicture p = bridgePicture(r.forward, r.high);
        EXPECT_EQ(p.image, r.image);
        EXPECT_EQ(p.in1, r.in1);
        EXPECT_EQ(p.in2, r.in2);
    }
}

}  // namespace
