/*
 * Drives ReplyDecoder with single reply frames and checks the exact order of the calls it makes on
 * its view. Recorder stands in for the view and turns each call into a short text. DecoderTest
 * clears that list before each frame, so every result holds the calls of one frame only.
 * BoardState is shared by the decoder and the recorder, so what one frame stores, such as the
 * factors or the fitted board codes, shapes the calls made for later frames. A separate table
 * checks the fault-panel colours worked out from a fault reply.
 */
#include "monitor/reply_decoder.h"

#include <gtest/gtest.h>

#include "util/format.h"

using namespace hb;
using namespace hb::monitor;

namespace {

// Renders the six panels as seven characters with a space between A and B. An unset panel, which
// keeps its colour, shows '.'. Normal shows 'n', fault shows 'R', and any other colour shows 'O'.
std::string colours(const FaultPanels& p) {
    auto c = [](const std::optional<PanelColour>& x) {
        if (!x) return '.';
        return *x == PanelColour::Normal ? 'n' : *x == PanelColour::Fault ? 'R' : 'O';
    };
    // A: fault, over-temperature, over-current; then B the same.
    return {c(p.faultA), c(p.overTempA), c(p.overCurrentA), ' ', c(p.faultB), c(p.overTempB), c(p.overCurrentB)};
}

// Records every call as a short text, in order.
class Recorder : public DecoderView {
public:
    explicit Recorder(BoardState& b) : board(b) {}
    BoardState& board;
    std::vector<std::string> calls;
    // Filter's answer and the pause state, set by tests to see when the log line is dropped.
    bool filterAnswer = true, paused = false;

    void startApplication() override {
        calls.push_back("handshake");
        // Clearing the stored daughter board code lets the next port status apply a profile even
        // when its codes match the last ones.
        board.DaughterBoardCode = monitor::kCodeNotSeen;
    }
    void showRevision(uint8_t r) override { calls.push_back(format("revision %d", r)); }
    void showBoardType(uint8_t code) override { calls.push_back(format("type %d", code)); }
    void showFactors(float k, float r) override { calls.push_back(format("factors %g %g", k, r)); }
    void showBattery(const std::string& t) override { calls.push_back("battery " + t); }
    void showCurrent(const std::string& t) override { calls.push_back("current " + t); }
    void sendToIoutBuffer(float us) override { calls.push_back(format("iout %.4f", us)); }
    void showBoardTemperature(const std::string& t, ThermoBands b) override {
        calls.push_back(format("temperature %s bands %d", t.c_str(), static_cast<int>(b)));
    }
    void showFaultPanels(const FaultPanels& p) override { calls.push_back("faults " + colours(p)); }
    void Temperature(uint8_t raw) override { calls.push_back(format("port temperature %d", raw)); }
    void Temperature_Cordax(uint8_t raw) override { calls.push_back(format("cordax %d", raw)); }
    void applyDaughterBoard(uint8_t c) override { calls.push_back(format("daughter %d", c)); }
    void applyPowerStage(uint8_t c) override { calls.push_back(format("power %02X", c)); }
    void incompatibleFirmware() override { calls.push_back("incompatible"); }
    void spiActivity() override { calls.push_back("spi light"); }
    void showGlobalStatus(uint8_t v) override { calls.push_back(format("global %02X", v)); }
    void showStatusRegister(uint8_t v) override { calls.push_back(format("status %02X", v)); }
    void showIdentity(int i, uint8_t v) override { calls.push_back(format("id %d %02X", i, v)); }
    void CheckErrorFlag() override { calls.push_back("check flags"); }
    void SPI_History(const proto::Frame&, const std::string& name) override { calls.push_back("history " + name); }
    bool Filter(const proto::Frame&) override { return filterAnswer; }
    bool pauseDown() const override { return paused; }
    void logReceived(const std::string& line) override { calls.push_back("log" + line); }
};

// The members are declared board, view, decoder, so each is built before anything that holds a
// reference to it.
class DecoderTest : public ::testing::Test {
protected:
    BoardState board;
    Recorder view{board};
    ReplyDecoder decoder{board, view};

    std::vector<std::string> decode(proto::Frame f) {
        view.calls.clear();
        decoder.Decode_MSG(f);
        return view.calls;
    }
};

using Calls = std::vector<std::string>;

// The value 0x03FF shows as 33.5 V. A current reply also feeds the Iout buffer. The project number
// reply is silent for 7 and reports incompatible firmware for 6 and 8.
TEST_F(DecoderTest, ReadingsAndTheirLogNames) {
    EXPECT_EQ(decode({1, 0x0C, 3, 0xFF, 0}), (Calls{"battery 33.5 V", "log 01 0C 03 FF 00  ->  VBat"}));
    EXPECT_EQ(decode({1, 0x0D, 0, 0xCD, 0}),
              (Calls{"current 0.790 A", "iout 1.0000", "log 01 0D 00 CD 00  ->  Current Sense"}));
    EXPECT_EQ(decode({1, 0x0B, 2, 0xBC, 0}),
              (Calls{"temperature  69 \u00B0C bands 1", "log 01 0B 02 BC 00  ->  Temperature"}));
    EXPECT_EQ(decode({1, 2, 6, 0, 12}), (Calls{"revision 12", "log 01 02 06 00 0C  ->  Mivra version"}));
    EXPECT_EQ(decode({1, 0x1F, 0, 0, 7}), (Calls{"log 01 1F 00 00 07  ->  Number of Project"}));
    EXPECT_EQ(decode({1, 0x1F, 0, 0, 6}), (Calls{"incompatible", "log 01 1F 00 00 06  ->  Number of Project"}));
    EXPECT_EQ(decode({1, 0x1F, 0, 0, 8}), (Calls{"incompatible", "log 01 1F 00 00 08  ->  Number of Project"}));
    // Only the firmware-version reply (01 02 06) sets the revision text.
    EXPECT_EQ(decode({1, 2, 5, 0, 12}), (Calls{"log 01 02 05 00 0C  ->  ?"}));
    // A group byte of 2 decodes to nothing but the log line.
    EXPECT_EQ(decode({2, 0x0C, 3, 0xFF, 0}), (Calls{"log 02 0C 03 FF 00  ->  ?"}));
}

// Code 2 stores and shows Kfact 5100 and Rsense 1500. The unknown code 7 shows no type and only
// shows the kept factors again. Code 3 stores Kfact 7100.
TEST_F(DecoderTest, BoardTypeSetsFactorsAndAnUnknownCodeOnlyRefreshesTheEdits) {
    EXPECT_EQ(decode({1, 6, 2, 0, 0}), (Calls{"type 2", "factors 5100 1500", "log 01 06 02 00 00  ->  ?"}));
    EXPECT_EQ(board.Kfact, 5100.0f);
    EXPECT_EQ(board.Rsense, 1500.0f);
    EXPECT_EQ(decode({1, 6, 7, 0, 0}), (Calls{"factors 5100 1500", "log 01 06 07 00 00  ->  ?"}));
    decode({1, 6, 3, 0, 0});
    EXPECT_EQ(board.Kfact, 7100.0f);
    // The new factors act on the next current reply.
    EXPECT_EQ(decode({1, 0x0D, 0, 0xCD, 0})[0], "current 4.733 A");
}

struct FaultRow {
    proto::Frame reply;
    const char* panels;  // A: fault, OT, OC; B: fault, OT, OC  (R red, O orange, n normal, . kept)
};

class FaultSenses : public ::testing::TestWithParam<FaultRow> {};

TEST_P(FaultSenses, Panels) { EXPECT_EQ(colours(faultPanels(GetParam().reply)), GetParam().panels); }

// Byte 3 is the fault flag, byte 2 selects side A (bit 0) and side B (bit 1), and byte 4 picks the
// kind. A selected side with no kind bit, as B in the third row, shows a fault and keeps its kind
// panels.
INSTANTIATE_TEST_SUITE_P(Decoder, FaultSenses, ::testing::Values(
    FaultRow{{1, 0x0A, 3, 1, 1}, "ROn RnO"},  // bit 0: over-temperature for A, over-current for B
    FaultRow{{1, 0x0A, 3, 1, 2}, "RnO ROn"},  // bit 1: the other way round
    FaultRow{{1, 0x0A, 2, 1, 0}, "nnn R.."},  // A not selected: normal; B's kinds kept
    FaultRow{{1, 0x0A, 3, 0, 3}, "nnn nnn"},  // no fault flag: all normal
    FaultRow{{1, 0x0A, 1, 1, 3}, "ROn nnn"}));  // both kind bits: bit 0 wins

// Profiles are applied only when a code differs from the stored one, so the repeated frame makes
// no daughter or power calls. 0xD4 stores daughter 4 and power 0x10 but calls neither, which
// leaves three calls. 0x02 then also applies power 00, because 0x10 was stored.
TEST_F(DecoderTest, PortStatusStartsProfilesOncePerChange) {
    EXPECT_EQ(decode({1, 5, 0x80, 0x91, 0x39}),
              (Calls{"port temperature 145", "cordax 128", "daughter 1", "power 38",
                     "log 01 05 80 91 39  ->  Port Status"}));
    EXPECT_EQ(decode({1, 5, 0x80, 0x91, 0x39}), (Calls{"port temperature 145", "cordax 128",
                                                      "log 01 05 80 91 39  ->  Port Status"}));
    // Codes 4..7 and power 0x10 are stored but start nothing; bits 6 and 7 are ignored.
    EXPECT_EQ(decode({1, 5, 0, 0, 0xD4}).size(), 3u);
    EXPECT_EQ(board.DaughterBoardCode, 4);
    EXPECT_EQ(board.PowerStageCode, 0x10);
    const Calls c = decode({1, 5, 0, 0, 0x02});
    EXPECT_EQ(c[2], "daughter 2");
    EXPECT_EQ(c[3], "power 00");
    const Calls dralm = decode({1, 5, 0, 0, 0x1B});  // Dralm (3) on a Pelmar stage (0x18)
    EXPECT_EQ(dralm[2], "daughter 3");
    EXPECT_EQ(dralm[3], "power 18");
    // After a reset notice the same board applies its profile again.
    decode({0, 0, 0, 0, 0});
    EXPECT_EQ(decode({1, 5, 0, 0, 0x02})[2], "daughter 2");
}

// Power stage codes sit in bits 3..5, so code c is looked up as c << 3; for example, 0x18 is
// Pelmar and 0x38 is Torq74. Codes without a name give null.
TEST(FittedBoards, NamesOfEveryCodeThePortStatusCanCarry) {
    const char* daughters[] = {"none", "Kestro", "Pivon", "Dralm", nullptr, nullptr, nullptr, nullptr};
    const char* powers[] = {"none", "Cordax", nullptr, "Pelmar", nullptr, nullptr, nullptr, "Torq74"};
    for (uint8_t c = 0; c < 8; ++c) {
        EXPECT_STREQ(daughterBoardName(c), daughters[c]) << int(c);
        EXPECT_STREQ(powerStageName(static_cast<uint8_t>(c << 3)), powers[c]) << int(c << 3);
    }
}

TEST_F(DecoderTest, ResetRunsTheHandshakeBeforeTheNoticeIsLogged) {
    EXPECT_EQ(decode({0, 0x12, 0x34, 0x56, 0x78}), (Calls{"handshake", "log 00 12 34 56 78  ->  RESET"}));
}

// Each of these SPI replies lights the SPI indicator, shows byte 3 as the global status, checks
// the flags and records history. 0x40 also shows byte 4 as the status register, and 0xC2 shows
// identity 2, its offset from 0xC0. 0x41 adds neither.
TEST_F(DecoderTest, SpiRepliesInOrder) {
    EXPECT_EQ(decode({3, 0x40, 0, 0x21, 0x1C}),
              (Calls{"spi light", "global 21", "status 1C", "check flags", "history SPI reg Kestro",
                     "log 03 40 00 21 1C  ->  SPI reg Kestro"}));
    EXPECT_EQ(decode({3, 0xC2, 0, 0x00, 0x5A}),
              (Calls{"spi light", "global 00", "id 2 5A", "check flags", "history SPI reg Kestro",
                     "log 03 C2 00 00 5A  ->  SPI reg Kestro"}));
    EXPECT_EQ(decode({3, 0x41, 0, 0x10, 0xF0})[2], "check flags");  // no status register update
}

// A false Filter or a held pause drops only the log line: the SPI frame keeps its other five
// calls, and the battery is still shown.
TEST_F(DecoderTest, FilterAndPauseOnlyKeepTheLineOut) {
    view.filterAnswer = false;
    EXPECT_EQ(decode({3, 0x40, 0, 0, 0}).size(), 5u);
    view.filterAnswer = true;
    view.paused = true;
    EXPECT_EQ(decode({1, 0x0C, 0, 0, 0}), (Calls{"battery 0.0 V"}));
}

}  // namespace
