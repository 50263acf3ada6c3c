/*
 * Builds the board's five-byte command frames, each with a log text, and names and decodes reply
 * frames for the log. Board commands go through board, which puts kGroupBoard in byte 0 followed
 * by group, register and a 16-bit value split by hi and lo. SPI commands go through spi, which
 * puts kGroupSpi in byte 0 and leaves the last two bytes zero. logLine and writeLogLine render a
 * frame as spaced hex followed by its text, and replyLogName and portStatusFields read replies by
 * their leading bytes.
 */
#include "link/protocol.h"

#include "util/format.h"

namespace hb::proto {
namespace {

// The text is carried beside the five bytes, not inside them.
Command board(uint8_t gid, uint8_t rid, uint8_t hi, uint8_t lo, std::string text) {
    return {{kGroupBoard, gid, rid, hi, lo}, std::move(text)};
}

Command spi(uint8_t gid, uint8_t rid, std::string text) {
    return {{kGroupSpi, gid, rid, 0, 0}, std::move(text)};
}

// Big-endian split of the low 16 bits: 1000 gives hi 0x03 and lo 0xE8; higher bits are dropped.
uint8_t hi(int v) { return static_cast<uint8_t>((v >> 8) & 0xFF); }
uint8_t lo(int v) { return static_cast<uint8_t>(v & 0xFF); }

}  // namespace

// Rounds the period up: 3000 Hz gives (1000000 + 2999) / 3000 = 334 µs. A zero or negative
// frequency gives 0.
int pwmPeriodUs(int hz) { return hz <= 0 ? 0 : (1000000 + hz - 1) / hz; }

Command pwmFreq(int hz) {
    const int p = pwmPeriodUs(hz);
    return board(kPwm, kPwmPeriod, hi(p), lo(p), format("PWM freq %d Hz", hz));
}
Command pwmFreqPlain(int periodUs) { return board(kPwm, kPwmPeriod, hi(periodUs), lo(periodUs), "PWM freq"); }
Command pwmDuty(int percent) {
    // Only the low byte of percent is sent; the high value byte is always 0.
    return board(kPwm, kPwmDuty, 0, lo(percent), format("PWM duty %d %%", percent));
}
Command pwmDutyPlain(int percent) { return board(kPwm, kPwmDuty, 0, lo(percent), "PWM duty"); }
Command motorStart() { return board(kPwm, kPwmRun, 0, 1, "Motor Start"); }
Command motorStop() { return board(kPwm, kPwmRun, 0, 0, "Motor Stop"); }
// Same frame as motorStop; only the log text differs.
Command pwmOff() { return board(kPwm, kPwmRun, 0, 0, "PWM - OFF"); }
Command pwmPolarity(uint8_t polarity) { return board(kPwm, kPwmPolarity, 0, polarity, "PWM - Polarity"); }
Command readPortStatus() { return board(kQuery, kQueryPortStatus, 0, 0, "Read Port Status"); }
Command readMivraVersion() { return board(kQuery, kQueryRevision, 0, 0, "Read Mivra version"); }
Command watchdog(bool on) { return board(kSwitch, kSwitchWatchdog, 0, on ? 1 : 0, on ? "Watchdog ON" : "Watchdog OFF"); }
Command rotation(bool forward) {
    return board(kSwitch, kSwitchRotation, 0, forward ? 1 : 0, forward ? "Rotation Forward" : "Rotation Reverse");
}
Command enablePin(uint8_t level) { return board(kSwitch, kSwitchEnable, 0, level, "EN"); }
Command brake(bool toVcc) { return board(kSetup, kSetupBrake, 0, toVcc ? 1 : 0, toVcc ? "Break to VCC" : "Break to GND"); }
Command sampleTime(uint8_t ms) { return board(kSetup, kSetupSampleTime, 0, ms, "Sample time"); }
Command channelToMeasure(uint8_t ch) { return board(kSetup, kSetupChannel, 0, ch, "Channel to measure"); }
Command checkTorq() { return board(kBoardType, 0x00, 0, 0, "Check Torq"); }
Command csDisable(bool active) {
    // The flag goes into the register byte here, not into the value bytes.
    return board(kCsDisable, active ? 1 : 0, 0, 0, active ? "CS Disable Active" : "CS Disable Inactive");
}
Command clearFaults() { return board(kFaults, kFaultsClear, 0, 0, "Clear faults"); }
Command readTemperature() { return board(kTemperature, 0x00, 0, 0, "Read Temperature"); }
Command readVbat() { return board(kBattery, 0x00, 0, 0, "Read VBAT"); }
Command readCurrent() { return board(kCurrent, 0x00, 0, 0, "Read Current"); }
Command clearOfflineBuffer() { return board(kOffline, kOfflineClear, 0, 0, "Clear Off-line_Buffer"); }
// The repeat count goes big-endian into the value bytes, as with delay below.
Command playOffline(uint16_t repeat) { return board(kOffline, kOfflinePlay, hi(repeat), lo(repeat), "Play Offline"); }
Command stopOffline() { return board(kOffline, kOfflineStop, 0, 0, "Stop Offline"); }
Command delay(uint16_t ms) { return board(kOffline, kOfflineDelay, hi(ms), lo(ms), format("Delay %d ms", ms)); }
Command readNumberOfProject() { return board(kProjectNumber, 0x00, 0, 0, "Read Number of Project"); }

Command spiRegPlain(int reg, uint8_t value) { return spi(static_cast<uint8_t>(reg), value, "SPI_REG"); }
Command spiRegNamed(int reg, uint8_t value) {
    return spi(static_cast<uint8_t>(reg), value, format("Kestro_REG%d [0x%02X]", reg, value));
}
Command spiStatusReg() { return spi(kSpiReadStatus, 0, "SPI status REG"); }
// The register address comes from spiReadConfig; the value byte is 0.
Command readSpiReg(int reg) { return spi(spiReadConfig(reg), 0, format("read reg%d", reg)); }
Command clearErrorFlag() { return spi(kSpiClearErrors, 0, "Clear Error Flag"); }
Command spiIdHeader() { return spi(kSpiIdentity, 0, "SPI ID Header"); }
// The identity reads use four consecutive addresses, kSpiIdentity to kSpiIdentity + 3.
Command spiSiliconVersion() { return spi(kSpiIdentity + 1, 0, "SPI Silicon Version"); }
Command spiProductCode() { return spi(kSpiIdentity + 2, 0, "SPI Product Code"); }
Command spiFrameId() { return spi(kSpiIdentity + 3, 0, "SPI Frame ID"); }

// Copies the row and ORs kOfflineBit into byte D_ID; other bits and bytes are untouched, and
// applying it twice changes nothing.
Frame offlineFrame(const Frame& row) {
    Frame f = row;
    f[D_ID] = static_cast<uint8_t>(f[D_ID] | kOfflineBit);
    return f;
}

// Link::SendMessageA tests byte 1 with this, so these groups still reach the board while a driving
// profile is recording.
bool isCaptureExempt(uint8_t gid) { return gid == kBoardType || gid == kTemperature || gid == kBattery || gid == kCurrent; }

const char* replyLogName(const Frame& r) {
    // Chosen by byte 0; board replies by byte 1, except that a query reply carrying the revision
    // register in byte 2 is named before the byte-1 switch.
    switch (r[0]) {
        case kGroupReset:
            return "RESET";
        case kGroupSpi:
            return "SPI reg Kestro";
        case kGroupBoard:
            if (r[1] == kQuery && r[2] == kQueryRevision) return "Mivra version";
            switch (r[1]) {
                case kPortStatus: return "Port Status";
                case kTemperature: return "Temperature";
                case kBattery: return "VBat";
                case kCurrent: return "Current Sense";
                case kProjectNumber: return "Number of Project";
                default: return "?";
            }
        default:
            return "?";
    }
}

PortStatus portStatusFields(const Frame& r) {
    // Bytes 2 and 3 are copied whole. Byte 4 is split by two masks into daughter-board and
    // power-stage fields, which are not shifted.
    return {r[2], r[3], static_cast<uint8_t>(r[4] & kDaughterBoardMask),
            static_cast<uint8_t>(r[4] & kPowerStageMask)};
}

std::string logLine(const Frame& f, const std::string& text) {
    std::string line;
    line.reserve(20 + text.size());
    writeLogLine(line, f, text.c_str());
    return line;
}

void writeLogLine(std::string& line, const Frame& f, const char* text) {
    // Clearing first lets a caller reuse one string across calls. Each byte gets a leading space
    // before its hex, and the text follows after "  ->  ".
    line.clear();
    for (uint8_t b : f) {
        line += ' ';
        appendHex(line, b);
    }
    line.append("  ->  ").append(text);
}

}  // namespace hb::proto
