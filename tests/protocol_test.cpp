/*
 * Checks the board protocol's command builders and reply helpers against fixed five-byte frames.
 * Each builder returns a Command whose frame and text are compared with a table row, so a changed
 * byte or label fails the row that holds it. Reply frames are checked for their log name, the
 * fields read from their data bytes, the capture exemption, the offline marking and the hex log
 * line.
 */
#include "link/protocol.h"

#include <gtest/gtest.h>

using namespace hb::proto;

namespace {

// One expected command: the Command a builder returned, the five bytes it must carry and the label
// it must show.
struct Row {
    Command actual;
    Frame frame;
    const char* text;
};

class CommandTable : public ::testing::TestWithParam<Row> {};

TEST_P(CommandTable, BytesAndText) {
    const Row& r = GetParam();
    // The label goes into the failure message, so a byte mismatch names its row.
    EXPECT_EQ(r.actual.frame, r.frame) << r.text;
    EXPECT_EQ(r.actual.text, r.text);
}

// The rows expect the last two frequency bytes, high byte first, to hold 1000000 divided by the
// frequency: 20000 Hz gives 50 (0x0032), 16 Hz gives 62500 (0xF424), and 30000 Hz gives 33.3,
// expected as 34. motorStop and pwmOff build the same bytes and differ only in text. playOffline
// and delay also put their argument there, 300 as 01 2C.
INSTANTIATE_TEST_SUITE_P(BoardCommands, CommandTable, ::testing::Values(
    Row{pwmFreq(20000), {1, 1, 1, 0x00, 0x32}, "PWM freq 20000 Hz"},
    Row{pwmFreq(16), {1, 1, 1, 0xF4, 0x24}, "PWM freq 16 Hz"},
    Row{pwmFreq(30000), {1, 1, 1, 0x00, 34}, "PWM freq 30000 Hz"},
    Row{pwmFreq(1000), {1, 1, 1, 0x03, 0xE8}, "PWM freq 1000 Hz"},
    Row{pwmFreqPlain(50), {1, 1, 1, 0, 0x32}, "PWM freq"},
    Row{pwmDuty(40), {1, 1, 2, 0, 40}, "PWM duty 40 %"},
    Row{pwmDutyPlain(0), {1, 1, 2, 0, 0}, "PWM duty"},
    Row{motorStart(), {1, 1, 3, 0, 1}, "Motor Start"},
    Row{motorStop(), {1, 1, 3, 0, 0}, "Motor Stop"},
    Row{pwmOff(), {1, 1, 3, 0, 0}, "PWM - OFF"},
    Row{pwmPolarity(1), {1, 1, 4, 0, 1}, "PWM - Polarity"},
    Row{readPortStatus(), {1, 2, 5, 0, 0}, "Read Port Status"},
    Row{readMivraVersion(), {1, 2, 6, 0, 0}, "Read Mivra version"},
    Row{watchdog(true), {1, 3, 3, 0, 1}, "Watchdog ON"},
    Row{watchdog(false), {1, 3, 3, 0, 0}, "Watchdog OFF"},
    Row{rotation(true), {1, 3, 4, 0, 1}, "Rotation Forward"},
    Row{rotation(false), {1, 3, 4, 0, 0}, "Rotation Reverse"},
    Row{enablePin(1), {1, 3, 5, 0, 1}, "EN"},
    Row{brake(true), {1, 4, 0, 0, 1}, "Break to VCC"},
    Row{brake(false), {1, 4, 0, 0, 0}, "Break to GND"},
    Row{sampleTime(10), {1, 4, 2, 0, 10}, "Sample time"},
    Row{channelToMeasure(2), {1, 4, 3, 0, 2}, "Channel to measure"},
    Row{checkTorq(), {1, 6, 0, 0, 0}, "Check Torq"},
    Row{csDisable(true), {1, 7, 1, 0, 0}, "CS Disable Active"},
    Row{csDisable(false), {1, 7, 0, 0, 0}, "CS Disable Inactive"},
    Row{clearFaults(), {1, 9, 1, 0, 0}, "Clear faults"},
    Row{readTemperature(), {1, 0x0B, 0, 0, 0}, "Read Temperature"},
    Row{readVbat(), {1, 0x0C, 0, 0, 0}, "Read VBAT"},
    Row{readCurrent(), {1, 0x0D, 0, 0, 0}, "Read Current"},
    Row{clearOfflineBuffer(), {1, 0x10, 1, 0, 0}, "Clear Off-line_Buffer"},
    Row{playOffline(300), {1, 0x10, 2, 0x01, 0x2C}, "Play Offline"},
    Row{stopOffline(), {1, 0x10, 3, 0, 0}, "Stop Offline"},
    Row{delay(250), {1, 0x10, 4, 0x00, 0xFA}, "Delay 250 ms"},
    Row{readNumberOfProject(), {1, 0x1F, 0, 0, 0}, "Read Number of Project"}));

// The named form prints the address as two uppercase hex digits, so 0x0a shows as [0x0A].
INSTANTIATE_TEST_SUITE_P(SpiCommands, CommandTable, ::testing::Values(
    Row{spiRegPlain(1, 0x04), {3, 1, 0x04, 0, 0}, "SPI_REG"},
    Row{spiRegNamed(2, 0x78), {3, 2, 0x78, 0, 0}, "Kestro_REG2 [0x78]"},
    Row{spiRegNamed(3, 0x0a), {3, 3, 0x0A, 0, 0}, "Kestro_REG3 [0x0A]"},
    Row{spiStatusReg(), {3, 0x40, 0, 0, 0}, "SPI status REG"},
    Row{clearErrorFlag(), {3, 0x80, 0, 0, 0}, "Clear Error Flag"},
    Row{spiIdHeader(), {3, 0xC0, 0, 0, 0}, "SPI ID Header"},
    Row{spiSiliconVersion(), {3, 0xC1, 0, 0, 0}, "SPI Silicon Version"},
    Row{spiProductCode(), {3, 0xC2, 0, 0, 0}, "SPI Product Code"},
    Row{spiFrameId(), {3, 0xC3, 0, 0, 0}, "SPI Frame ID"}));

struct ReplyRow {
    Frame reply;
    const char* name;
};

class ReplyNames : public ::testing::TestWithParam<ReplyRow> {};

TEST_P(ReplyNames, LogName) { EXPECT_STREQ(replyLogName(GetParam().reply), GetParam().name); }

// 01 02 is named only with 06 in byte 2. The unknown group bytes 0x02 and 0x7F, and the replies
// starting 01 06 and 01 0A, all log as "?".
INSTANTIATE_TEST_SUITE_P(Replies, ReplyNames, ::testing::Values(
    ReplyRow{{0x00, 0x12, 0x34, 0x56, 0x78}, "RESET"},
    ReplyRow{{0x01, 0x02, 0x06, 0x00, 0x0C}, "Mivra version"},
    ReplyRow{{0x01, 0x02, 0x05, 0x00, 0x0C}, "?"},
    ReplyRow{{0x01, 0x05, 0x80, 0x90, 0x39}, "Port Status"},
    ReplyRow{{0x01, 0x06, 0x01, 0x00, 0x00}, "?"},
    ReplyRow{{0x01, 0x0A, 0x03, 0x01, 0x01}, "?"},
    ReplyRow{{0x01, 0x0B, 0x02, 0xBC, 0x00}, "Temperature"},
    ReplyRow{{0x01, 0x0C, 0x03, 0xFF, 0x00}, "VBat"},
    ReplyRow{{0x01, 0x0D, 0x00, 0xCD, 0x00}, "Current Sense"},
    ReplyRow{{0x01, 0x1F, 0x00, 0x00, 0x07}, "Number of Project"},
    ReplyRow{{0x03, 0x40, 0x00, 0x21, 0x1C}, "SPI reg Kestro"},
    ReplyRow{{0x7F, 0x34, 0x43, 0x54, 0x0C}, "?"},
    ReplyRow{{0x02, 0x0C, 0x00, 0x00, 0x00}, "?"}));

TEST(Protocol, ReplyFields) {
    EXPECT_EQ(replyReading({1, 0x0C, 0x03, 0xFF, 0}), 1023);
    const PortStatus ps = portStatusFields({1, 5, 0x80, 0x91, 0xF9});
    EXPECT_EQ(ps.cordaxReading, 0x80);
    EXPECT_EQ(ps.temperatureReading, 0x91);
    EXPECT_EQ(ps.daughterBoardCode, 1);
    EXPECT_EQ(ps.powerStageCode, 0x38);  // bits 6 and 7 ignored, bits 3..5 unshifted
}

// All 256 values are tried, so a fifth exempt value would fail here.
TEST(Protocol, CaptureExemptionsLookAtTheCommandByteOnly) {
    for (int gid = 0; gid < 256; ++gid) {
        const bool exempt = gid == 0x06 || gid == 0x0B || gid == 0x0C || gid == 0x0D;
        EXPECT_EQ(isCaptureExempt(static_cast<uint8_t>(gid)), exempt) << gid;
    }
}

// Only byte 0 changes, from 0x01 to 0x81; a delay's 01 F4 for 500 ms passes through.
TEST(Protocol, OfflineFrameSetsBit7OfTheGroup) {
    EXPECT_EQ(offlineFrame({1, 3, 4, 0, 1}), (Frame{0x81, 3, 4, 0, 1}));
    EXPECT_EQ(offlineFrame(delay(500).frame), (Frame{0x81, 0x10, 4, 0x01, 0xF4}));
}

// Each byte is written as a space and two uppercase hex digits, followed by two spaces, an arrow,
// two spaces and the name.
TEST(Protocol, LogLine) {
    EXPECT_EQ(logLine(readVbat().frame, "Read VBAT"), " 01 0C 00 00 00  ->  Read VBAT");
    EXPECT_EQ(logLine({0xAB, 0xcd, 0, 1, 0xFF}, "?"), " AB CD 00 01 FF  ->  ?");
}

}  // namespace
