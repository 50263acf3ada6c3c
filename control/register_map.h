// The pre-driver's three configuration registers as named settings, both ways.
// Bits not listed are 0 in a byte built here.
#pragma once

#include <array>
#include <cstdint>

namespace hb::control {

struct DriverSettings {
    // Register 1
    bool pulsesTrainClock = false;  // bit 4 CLK_spctr: 0 = 125 kHz, 1 = pulses train
    bool overVoltage29V = false;    // bit 3 OVT: 0 = 20 V, 1 = 29 V
    bool recoveryDisabled = false;  // bit 2 OV_UV_RD
    int vdsThreshold = 0;           // bits 1-0 DIAG1..0: item index 0..3 (1 V .. 4 V)
    // Register 2
    int crossCurrentTime = 0;       // bits 6-4 COPT_2..0: item index 0..7 (250 .. 2000 µs)
    bool freeWheelingHigh = false;  // bit 3 FW
    bool amplifierCsa1 = false;     // bit 2 MCSA: 0 = CSA2, 1 = CSA1
    int gain = 0;                   // bits 1-0 GCSA_1..0: item index 0..3
    // Register 3
    bool extTs = false;             // bit 6 EXT_TS
    int nIndex = 0;                 // bits 5-3 EXTTH_5..3: item index (7 − n)
    int mIndex = 0;                 // bits 2-0 EXTTH_2..0: item index (7 − m)
    bool operator==(const DriverSettings&) const = default;
};

// Builds the three register bytes. An index without a selection (−1) counts as 0.
std::array<uint8_t, 3> encodeRegisters(const DriverSettings& s);
// Reads the settings back from three register bytes.
DriverSettings decodeRegisters(uint8_t r1, uint8_t r2, uint8_t r3);

// Which Kestro flag panels a global status G and status register S light.
struct KestroFlags {
    bool overCurrent = false, thermalWarning = false, thermalShutDown = false, overVoltage = false,
         underVoltage = false, overTempExt = false, chargePumpLow = false;
    bool operator==(const KestroFlags&) const = default;
};
KestroFlags kestroFlags(uint8_t globalStatus, uint8_t statusRegister);

// The pre-driver's registers as the window shows them: caption, the names of
// bits 0 to 7 ("-" for an unnamed bit) and the bits a user may set.
struct KestroRegister {
    const char* caption;
    std::array<const char*, 8> bits;
    uint8_t writable;
};
inline constexpr KestroRegister kKestroReg1{
    "Reg 1", {"DIAG0", "DIAG1", "OV_UV_RD", "OVT", "CLK_spctr", "OFF_CAL", "-", "RWD"}, 0x3F};
inline constexpr KestroRegister kKestroReg2{
    "Reg 2", {"GCSA_0", "GCSA_1", "MCSA", "FW", "COPT_0", "COPT_1", "COPT_2", "RWD"}, 0x7F};
inline constexpr KestroRegister kKestroReg3{
    "Reg 3", {"EXTTH_0", "EXTTH_1", "EXTTH_2", "EXTTH_3", "EXTTH_4", "EXTTH_5", "EXT_TS", "RWD"}, 0x7F};
inline constexpr KestroRegister kKestroGlobalStatus{
    "Global status", {"WDTO", "OV", "UV", "TW", "TSD", "STK_RESET_Q", "FE", "GL_ER"}, 0x00};
inline constexpr KestroRegister kKestroStatus{
    "Reg_status", {"CP_LOW", "OT_EXT", "-", "-", "DS_MON0", "DS_MON1", "DS_MON2", "DS_MON3"}, 0x00};
inline constexpr std::array<const KestroRegister*, 3> kKestroConfig{&kKestroReg1, &kKestroReg2, &kKestroReg3};
// The configuration registers the Kestro profile starts from, register 1 first.
inline constexpr std::array<uint8_t, 3> kKestroDefaults{0x04, 0x70, 0x00};
// The bits whose names stay uncoloured when a register is shown: every bit of a
// configuration register; of the status registers only the reset bit and the
// unnamed bits, the others turn red when set.
inline constexpr uint8_t kConfigUncoloured = 0xFF, kGlobalStatusUncoloured = 0x20, kStatusUncoloured = 0x0C;

// The bridge diagram for a direction and free-wheeling side.
struct BridgePicture {
    int image;        // 1..4: Image_H_Bridge_<n>
    const char* in1;  // Label_IN1
    const char* in2;  // Label_IN2
};
BridgePicture bridgePicture(bool forward, bool freeWheelingHigh);

}  // namespace hb::control
