/*
 * Converts the named driver settings to and from the three configuration register bytes. Also
 * reads the flag panels from two status bytes and picks the bridge picture for a direction and
 * free-wheeling side. Encoding and decoding share bit positions, so decoding the encoding of
 * in-range settings gives them back.
 */
#include "control/register_map.h"

namespace hb::control {
namespace {

// A negative index becomes 0 and a larger one is cut to the mask, e.g. 9 with mask 7 gives 1.
uint8_t field(int index, int mask) { return static_cast<uint8_t>((index < 0 ? 0 : index) & mask); }

}  // namespace

std::array<uint8_t, 3> encodeRegisters(const DriverSettings& s) {
    const uint8_t r1 = static_cast<uint8_t>((s.pulsesTrainClock ? 0x10 : 0) | (s.overVoltage29V ? 0x08 : 0) |
                                            (s.recoveryDisabled ? 0x04 : 0) | field(s.vdsThreshold, 3));
    // Example: crossCurrentTime 2, freeWheelingHigh and gain 1 give (2 << 4) | 0x08 | 1 = 0x29.
    const uint8_t r2 = static_cast<uint8_t>((field(s.crossCurrentTime, 7) << 4) | (s.freeWheelingHigh ? 0x08 : 0) |
                                            (s.amplifierCsa1 ? 0x04 : 0) | field(s.gain, 3));
    const uint8_t r3 =
        static_cast<uint8_t>((s.extTs ? 0x40 : 0) | (field(s.nIndex, 7) << 3) | field(s.mIndex, 7));
    return {r1, r2, r3};
}

DriverSettings decodeRegisters(uint8_t r1, uint8_t r2, uint8_t r3) {
    DriverSettings s;
    s.pulsesTrainClock = r1 & 0x10;
    s.overVoltage29V = r1 & 0x08;
    s.recoveryDisabled = r1 & 0x04;
    s.vdsThreshold = r1 & 0x03;
    s.crossCurrentTime = (r2 >> 4) & 0x07;
    s.freeWheelingHigh = r2 & 0x08;
    s.amplifierCsa1 = r2 & 0x04;
    s.gain = r2 & 0x03;
    s.extTs = r3 & 0x40;
    s.nIndex = (r3 >> 3) & 0x07;
    s.mIndex = r3 & 0x07;
    return s;
}

KestroFlags kestroFlags(uint8_t g, uint8_t s) {
    return {
        .overCurrent = (s & 0xF0) != 0,  // DS_MON0..3
        .thermalWarning = (g & 0x08) != 0,
        .thermalShutDown = (g & 0x10) != 0,
        .overVoltage = (g & 0x02) != 0,
        .underVoltage = (g & 0x04) != 0,
        .overTempExt = (s & 0x02) != 0,
        .chargePumpLow = (s & 0x01) != 0,
    };
}

BridgePicture bridgePicture(bool forward, bool high) {
    // Forward gives the even pictures and high free-wheeling pictures 3 or 4. The input without
    // PWM is held at log 1 for high free-wheeling and at log 0 for low.
    if (forward) return high ? BridgePicture{4, "log 1", "PWM"} : BridgePicture{2, "PWM", "log 0"};
    return high ? BridgePicture{3, "PWM", "log 1"} : BridgePicture{1, "log 0", "PWM"};
}

}  // namespace hb::control
