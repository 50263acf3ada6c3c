// The board protocol: fixed five-byte frames, every command the program sends
// (bytes plus description text) and the fields of every reply it understands.
// Stateless; no user-interface code.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "util/log_limit.h"

namespace hb::proto {

using Frame = std::array<uint8_t, 5>;

// Byte positions; the same names head the driving-profile table columns.
enum : size_t { D_ID = 0, G_ID = 1, R_ID = 2, D_HI = 3, D_LO = 4 };

// Group bytes.
inline constexpr uint8_t kGroupReset = 0x00;
inline constexpr uint8_t kGroupBoard = 0x01;
inline constexpr uint8_t kGroupSpi = 0x03;
inline constexpr uint8_t kOfflineBit = 0x80;  // group with bit 7 set: into the board's offline buffer

// Command bytes (G_ID) of the board group, with the sub-command bytes (R_ID)
// of the commands that have them. A reply names its reading with the command
// byte of the request it answers, except where noted.
inline constexpr uint8_t kPwm = 0x01;             // PWM settings:
inline constexpr uint8_t kPwmPeriod = 0x01;       //   period in microseconds (D_HI, D_LO)
inline constexpr uint8_t kPwmDuty = 0x02;         //   duty in percent
inline constexpr uint8_t kPwmRun = 0x03;          //   motor running (1) or stopped (0)
inline constexpr uint8_t kPwmPolarity = 0x04;     //   output polarity
inline constexpr uint8_t kQuery = 0x02;           // questions about the board:
inline constexpr uint8_t kQueryPortStatus = 0x05; //   port status; answered under kPortStatus
inline constexpr uint8_t kQueryRevision = 0x06;   //   firmware revision; answered under the same two bytes
inline constexpr uint8_t kSwitch = 0x03;          // switched outputs:
inline constexpr uint8_t kSwitchWatchdog = 0x03;  //   watchdog on (1) or off (0)
inline constexpr uint8_t kSwitchRotation = 0x04;  //   rotation forward (1) or reverse (0)
inline constexpr uint8_t kSwitchEnable = 0x05;    //   enable pin level
inline constexpr uint8_t kSetup = 0x04;           // brake and measurement setup:
inline constexpr uint8_t kSetupBrake = 0x00;      //   brake to VCC (1) or to GND (0)
inline constexpr uint8_t kSetupSampleTime = 0x02; //   sample time in ms
inline constexpr uint8_t kSetupChannel = 0x03;    //   channel to measure
inline constexpr uint8_t kPortStatus = 0x05;      // reply: port status (see PortStatus)
inline constexpr uint8_t kBoardType = 0x06;       // board type query; the reply carries the type code in byte 2
inline constexpr uint8_t kCsDisable = 0x07;       // current-sense disable; R_ID 1 active, 0 inactive
inline constexpr uint8_t kFaults = 0x09;          // fault handling:
inline constexpr uint8_t kFaultsClear = 0x01;     //   clear the latched faults
inline constexpr uint8_t kBridgeFault = 0x0A;     // reply only: the half-bridge fault report
inline constexpr uint8_t kTemperature = 0x0B;     // board temperature reading
inline constexpr uint8_t kBattery = 0x0C;         // battery voltage reading
inline constexpr uint8_t kCurrent = 0x0D;         // current-sense reading
inline constexpr uint8_t kOffline = 0x10;         // the offline buffer:
inline constexpr uint8_t kOfflineClear = 0x01;    //   empty it
inline constexpr uint8_t kOfflinePlay = 0x02;     //   play it, D_HI/D_LO times (0: without end)
inline constexpr uint8_t kOfflineStop = 0x03;     //   stop playing
inline constexpr uint8_t kOfflineDelay = 0x04;    //   wait D_HI/D_LO ms during playback
inline constexpr uint8_t kProjectNumber = 0x1F;   // firmware project number; the reply carries it in byte 4

// The firmware project this program speaks to.
inline constexpr uint8_t kCompatibleProject = 7;

// Command bytes (G_ID) of the SPI group, to the pre-driver. Writing configuration
// register n (1..3) uses n itself; the reply repeats the command byte.
inline constexpr int kSpiConfigRegisters = 3;
inline constexpr uint8_t kSpiReadStatus = 0x40;    // read the status register
inline constexpr uint8_t kSpiClearErrors = 0x80;   // clear the error flags
inline constexpr uint8_t kSpiIdentity = 0xC0;      // first of the identity registers:
inline constexpr int kSpiIdentityCount = 4;        //   ID header, silicon version, product code, frame ID
// Reading configuration register n (1..3) back.
inline constexpr uint8_t spiReadConfig(int reg) { return static_cast<uint8_t>(kSpiReadStatus + reg); }
// The configuration register (1..3) a read-back command byte asks for, or 0.
inline constexpr int spiReadConfigRegister(uint8_t gid) {
    return gid > kSpiReadStatus && gid <= kSpiReadStatus + kSpiConfigRegisters ? gid - kSpiReadStatus : 0;
}
// The identity register (0..3) a command byte asks for, or -1.
inline constexpr int spiIdentityIndex(uint8_t gid) {
    return gid >= kSpiIdentity && gid < kSpiIdentity + kSpiIdentityCount ? gid - kSpiIdentity : -1;
}

// A frame together with the description text it is sent with.
struct Command {
    Frame frame;
    std::string text;
    bool operator==(const Command&) const = default;
};

// ---- Board test (written directly, never through the send operation) ----
inline constexpr Frame kBoardTestFrame{0x7F, 0x5A, 0x55, 0xAA, 0x01};
inline constexpr uint8_t kTestMarker = 0x7F;
inline constexpr std::array<uint8_t, 3> kTestSignature{0x34, 0x43, 0x54};  // "4CT"
// The board's answer to the test frame: marker, signature, firmware revision x 10.
inline constexpr Frame boardTestAnswer(uint8_t revision) {
    return {kTestMarker, kTestSignature[0], kTestSignature[1], kTestSignature[2], revision};
}

// ---- Board commands (group 0x01) ----
// PWM period in microseconds for a frequency: 1000000 / hz rounded up.
int pwmPeriodUs(int hz);
Command pwmFreq(int hz);                 // "PWM freq %d Hz", carries the period
Command pwmFreqPlain(int periodUs);      // "PWM freq", carries the given period
Command pwmDuty(int percent);            // "PWM duty %d %%"
Command pwmDutyPlain(int percent);       // "PWM duty"
Command motorStart();                    // "Motor Start"
Command motorStop();                     // "Motor Stop"
Command pwmOff();                        // "PWM - OFF" (same bytes as Motor Stop)
Command pwmPolarity(uint8_t polarity);   // "PWM - Polarity"
Command readPortStatus();                // "Read Port Status"
Command readMivraVersion();              // "Read Mivra version"
Command watchdog(bool on);               // "Watchdog ON" / "Watchdog OFF"
Command rotation(bool forward);          // "Rotation Forward" / "Rotation Reverse"
Command enablePin(uint8_t level);        // "EN"
Command brake(bool toVcc);               // "Break to VCC" / "Break to GND"
Command sampleTime(uint8_t ms);          // "Sample time"
Command channelToMeasure(uint8_t ch);    // "Channel to measure"
Command checkTorq();                     // "Check Torq"
Command csDisable(bool active);          // "CS Disable Active" / "CS Disable Inactive"
Command clearFaults();                   // "Clear faults"
Command readTemperature();               // "Read Temperature"
Command readVbat();                      // "Read VBAT"
Command readCurrent();                   // "Read Current"
Command clearOfflineBuffer();            // "Clear Off-line_Buffer"
Command playOffline(uint16_t repeat);    // "Play Offline"
Command stopOffline();                   // "Stop Offline"
Command delay(uint16_t ms);              // "Delay %d ms"
Command readNumberOfProject();           // "Read Number of Project"

// ---- SPI commands (group 0x03) to the pre-driver ----
Command spiRegPlain(int reg, uint8_t value);  // "SPI_REG", reg 1..3
Command spiRegNamed(int reg, uint8_t value);  // "Kestro_REG<n> [0x%02X]"
Command spiStatusReg();                       // "SPI status REG"
Command readSpiReg(int reg);                  // "read reg<n>", reg 1..3
Command clearErrorFlag();                     // "Clear Error Flag"
Command spiIdHeader();                        // "SPI ID Header"
Command spiSiliconVersion();                  // "SPI Silicon Version"
Command spiProductCode();                     // "SPI Product Code"
Command spiFrameId();                         // "SPI Frame ID"

// Text of frames typed into the frame console and of played profile rows.
inline constexpr const char* kConsoleText = "Command";
inline constexpr const char* kPlayText = "Play command";

// The frame a profile row becomes when downloaded into the offline buffer.
Frame offlineFrame(const Frame& row);

// Frames whose command byte is one of these are never captured into a driving
// profile: the board-type query and the three periodic measurement requests.
bool isCaptureExempt(uint8_t gid);

// ---- Replies ----
// Name of a reply in the received-frames log ("?" when the reply has none).
const char* replyLogName(const Frame& reply);

// 16-bit big-endian reading carried in bytes 2 (high) and 3 (low).
inline int replyReading(const Frame& r) { return r[2] * 256 + r[3]; }

// Byte 4 of the port-status reply: which boards are fitted.
inline constexpr uint8_t kDaughterBoardMask = 0x07;  // bits 0..2: the daughter board's code
inline constexpr uint8_t kPowerStageMask = 0x38;     // bits 3..5: the power stage's code, unshifted

struct PortStatus {
    uint8_t cordaxReading;       // byte 2
    uint8_t temperatureReading;  // byte 3
    uint8_t daughterBoardCode;   // byte 4 bits 0..2
    uint8_t powerStageCode;      // byte 4 AND 0x38, unshifted
};
PortStatus portStatusFields(const Frame& r);

// A log holding more than 49 lines is cleared before its next line is added.
using hb::logMustClear;

// One log line: each byte as " %02X", then "  ->  " and the text (no line break).
std::string logLine(const Frame& f, const std::string& text);
// The same line written over `line`, whose storage is reused.
void writeLogLine(std::string& line, const Frame& f, const char* text);

}  // namespace hb::proto
