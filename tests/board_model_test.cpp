#include "sim/board_model.h"

#include <gtest/gtest.h>

using namespace hb;
using namespace hb::sim;

namespace {

std::vector<Frame> frames(const Bytes& b) {
    std::vector<Frame> out;
    for (size_t i = 0; i + 5 <= b.size(); i += 5) out.push_back({b[i], b[i + 1], b[i + 2], b[i + 3], b[i + 4]});
    return out;
}

Bytes send(BoardModel& m, const Frame& f) {
    Bytes out;
    m.receive(f.data(), f.size(), out);
    return out;
}

Bytes send(BoardModel& m, const proto::Command& c) { return send(m, c.frame); }

TEST(BoardModel, AnswersTheBoardTestAndTheHandshake) {
    BoardModel m({Daughter::Dralm, Power::Cordax, 3, 6, 13});
    EXPECT_EQ(send(m, proto::kBoardTestFrame), (Bytes{0x7F, 0x34, 0x43, 0x54, 13}));
    EXPECT_EQ(frames(send(m, proto::readMivraVersion())), (std::vector<Frame>{{1, 2, 6, 0, 13}}));
    EXPECT_EQ(frames(send(m, proto::readNumberOfProject())), (std::vector<Frame>{{1, 0x1F, 0, 0, 6}}));
    EXPECT_EQ(frames(send(m, proto::checkTorq())), (std::vector<Frame>{{1, 6, 3, 0, 0}}));
    const auto ps = frames(send(m, proto::readPortStatus()));
    ASSERT_EQ(ps.size(), 1u);
    const proto::PortStatus f = proto::portStatusFields(ps[0]);
    EXPECT_EQ(f.daughterBoardCode, 3);
    EXPECT_EQ(f.powerStageCode, 0x08);
    // 25 °C at rest: (25 + 275) / 100 V on a 4.99 V, 8-bit converter = 153.3 steps.
    EXPECT_NEAR(f.temperatureReading, 153, 2);
    EXPECT_GT(f.cordaxReading, 0);
    // Commands without a reply answer nothing; a silent board answers nothing at all.
    EXPECT_TRUE(send(m, proto::motorStart()).empty());
    m.setSilent(true);
    EXPECT_TRUE(send(m, proto::kBoardTestFrame).empty());
}

TEST(BoardModel, FramesArriveInPiecesAndAStalePartialIsDropped) {
    BoardModel m;
    Bytes out;
    const uint8_t part1[] = {0x01, 0x1F};
    const uint8_t part2[] = {0x00, 0x00, 0x00};
    m.receive(part1, 2, out);
    m.receive(part2, 3, out);
    EXPECT_EQ(frames(out).size(), 1u);
    out.clear();
    m.receive(part1, 2, out);
    m.advance(150, out);  // the two bytes go stale
    const Frame vbat = proto::readVbat().frame;
    m.receive(vbat.data(), 5, out);
    ASSERT_EQ(frames(out).size(), 1u);
    EXPECT_EQ(frames(out)[0][1], 0x0C);
}

// Converter steps for a current on a Torq71A, worked by hand: I × Rsense / Kfact
// volts (× 1000 / 790) on a 4.99 V, 10-bit converter (× 1023 / 4.99).
constexpr int kSteps1A5 = 389;   // 1.5 A: 1.899 V
constexpr int kSteps3A = 779;    // 3.0 A: 3.797 V
constexpr int kSteps2A5 = 649;   // 2.5 A: 3.165 V
constexpr int kSteps50mA = 13;   // 0.05 A: 0.063 V

TEST(BoardModel, CurrentFollowsDutyEnableBrakeAndCsDisable) {
    BoardModel m;
    Bytes out;
    EXPECT_NEAR(m.vbatRaw(), 366, 2);  // 12.0 V: 12 / 6.7 V on a 5 V, 10-bit converter = 366.4 steps
    send(m, proto::pwmDuty(50));
    m.advance(1000, out);
    EXPECT_EQ(m.currentRaw(), 0);  // not started
    send(m, proto::motorStart());
    m.advance(1000, out);
    EXPECT_NEAR(m.currentRaw(), kSteps1A5, 26);  // 1.5 A, within 0.1 A
    send(m, proto::pwmDuty(100));
    m.advance(1000, out);
    EXPECT_NEAR(m.currentRaw(), kSteps3A, 39);  // 3.0 A, within 0.15 A
    EXPECT_LT(m.batteryVolts(), 11.9);  // sags under load
    send(m, proto::csDisable(true));
    EXPECT_EQ(m.currentRaw(), 0);
    send(m, proto::csDisable(false));
    send(m, proto::brake(false));
    m.advance(1000, out);
    EXPECT_LT(m.currentRaw(), kSteps50mA);
    send(m, proto::rotation(true));  // direction releases the brake
    send(m, proto::enablePin(0));
    m.advance(1000, out);
    EXPECT_LT(m.currentRaw(), kSteps50mA);
    send(m, proto::enablePin(1));
    m.advance(1000, out);
    EXPECT_GT(m.currentRaw(), kSteps2A5);
    const auto cur = frames(send(m, proto::readCurrent()));
    ASSERT_EQ(cur.size(), 1u);
    EXPECT_NEAR(proto::replyReading(cur[0]), m.currentRaw(), 1);  // one converter step of noise
}

TEST(BoardModel, RunningHotTripsOverTemperatureAndCoolsDown) {
    BoardModel m;
    Bytes out;
    send(m, proto::pwmDuty(100));
    send(m, proto::motorStart());
    for (int i = 0; i < 600 && out.empty(); ++i) m.advance(100, out);
    // Running forward, half-bridge A trips: over-temperature is bit 0 for A.
    EXPECT_EQ(frames(out), (std::vector<Frame>{{1, 0x0A, 0x01, 0x01, 0x01}}));
    EXPECT_GT(m.boardTempC(), 30.0);
    m.advance(1000, out);
    EXPECT_LT(m.currentRaw(), kSteps50mA);  // a latched fault stops the bridge
    EXPECT_EQ(frames(send(m, proto::clearFaults())), (std::vector<Frame>{{1, 0x0A, 0, 0, 0}}));
}

TEST(BoardModel, EachFaultReplyDescribesBothHalfBridges) {
    BoardModel m;
    Bytes out;
    m.injectFault('a', FaultKind::OverCurrent, out);
    m.injectFault('b', FaultKind::OverTemperature, out);  // bit 1 for both: A over-current, B over-temperature
    EXPECT_EQ(frames(out), (std::vector<Frame>{{1, 0x0A, 1, 1, 0x02}, {1, 0x0A, 3, 1, 0x02}}));
    EXPECT_TRUE(m.faultLatched('a'));
    out.clear();
    m.clearFaults(out);
    EXPECT_EQ(frames(out), (std::vector<Frame>{{1, 0x0A, 0, 0, 0}}));
}

TEST(BoardModel, KestroRegistersStatusAndIdentity) {
    BoardModel m;
    EXPECT_EQ(frames(send(m, proto::spiRegPlain(2, 0x70))), (std::vector<Frame>{{3, 2, 0x70, 0x20, 0x70}}));
    EXPECT_EQ(m.reg(2), 0x70);
    EXPECT_EQ(frames(send(m, proto::clearErrorFlag()))[0][3], 0x00);
    m.setKestroStatus(0x10, 0x03);
    EXPECT_EQ(frames(send(m, proto::spiStatusReg())), (std::vector<Frame>{{3, 0x40, 0, 0x10, 0x03}}));
    EXPECT_EQ(frames(send(m, Frame{3, 0x42, 0, 0, 0})), (std::vector<Frame>{{3, 0x42, 0, 0x10, 0x70}}));
    EXPECT_EQ(frames(send(m, proto::spiIdHeader())).size(), 1u);
    m.setDaughter(Daughter::Pivon);
    EXPECT_TRUE(send(m, proto::spiStatusReg()).empty());  // no pre-driver to answer
}

TEST(BoardModel, OfflineBufferPlaysItsFramesWithDelays) {
    BoardModel m;
    Bytes out;
    for (const auto& c : {proto::pwmDuty(40), proto::motorStart(), proto::delay(500), proto::motorStop()})
        send(m, proto::offlineFrame(c.frame));
    EXPECT_EQ(m.offlineFrames(), 4u);
    EXPECT_FALSE(m.running());  // stored, not carried out
    send(m, proto::playOffline(1));
    m.advance(100, out);
    EXPECT_EQ(m.dutyPercent(), 40);
    EXPECT_TRUE(m.running());
    m.advance(300, out);
    EXPECT_TRUE(m.running());  // still in the 500 ms delay
    m.advance(400, out);
    EXPECT_FALSE(m.running());
    m.advance(100, out);
    EXPECT_FALSE(m.offlinePlaying());  // one pass only
    send(m, proto::playOffline(0));     // 0: until stopped
    m.advance(2000, out);
    EXPECT_TRUE(m.offlinePlaying());
    send(m, proto::stopOffline());
    EXPECT_FALSE(m.offlinePlaying());
    send(m, proto::clearOfflineBuffer());
    EXPECT_EQ(m.offlineFrames(), 0u);
}

TEST(BoardModel, ResetNoticeAndJunk) {
    BoardModel m;
    Bytes out;
    send(m, proto::motorStart());
    m.resetNotice(out);
    EXPECT_EQ(out, (Bytes{0, 0, 0, 0, 0}));
    EXPECT_FALSE(m.running());
    out.clear();
    m.junk(7, out);
    EXPECT_EQ(out.size(), 7u);
}

}  // namespace
