// The board protocol: fixed five-byte frames, every command the program sends
// (bytes plus description text) and the fields of every reply it understands.
// Stateless; no user-interface code.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace hb::proto {

using Frame = std::array<uint8_t, 5>;

// Byte positions; the same names head the driving-profile table columns.
enum : size_t { D_ID = 0, G_ID = 1, R_ID = 2, D_HI = 3, D_LO = 4 };

// Group bytes.
inline constexpr uint8_t kGroupReset = 0x00;
inline constexpr uint8_t kGroupBoard = 0x01;
inline constexpr uint8_t kGroupSpi = 0x03;
inline constexpr uint8_t kOfflineBit = 0x80;  // group with bit 7 set: into the board's offline buffer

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

struct PortStatus {
    uint8_t cordaxReading;       // byte 2
    uint8_t temperatureReading;  // byte 3
    uint8_t daughterBoardCode;   // byte 4 bits 0..2
    uint8_t powerStageCode;      // byte 4 AND 0x38, unshifted
};
PortStatus portStatusFields(const Frame& r);

// A log holding more than 49 lines is cleared before its next line is added.
inline bool logMustClear(int lines) { return lines > 49; }

// One log line: each byte as " %02X", then "  ->  " and the text (no line break).
std::string logLine(const Frame& f, const std::string& text);
// The same line written over `line`, whose storage is reused.
void writeLogLine(std::string& line, const Frame& f, const char* text);

}  // namespace hb::proto
