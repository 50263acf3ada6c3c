#include "link/link.h"

#include <gtest/gtest.h>

#include "support/fake_adapter.h"
#include "support/link_doubles.h"

using namespace hb;
using namespace hb::test;
using link::ConnectionState;

namespace {

class LinkTest : public ::testing::Test {
protected:
    FakeAdapter adapter;
    RecordingWaiter waiter;
    RecordingView view;
    link::Link link{adapter, waiter, view, view};

    void connect() {
        adapter.answerBoardTest();
        link.OpenPort();
        adapter.writes.clear();
        view.sentLog.clear();
    }
    const link::LinkCounters& c() const { return link.counters(); }
};

TEST_F(LinkTest, OpenConfiguresTheAdapterAndRunsTheBoardTestThenTheHandshake) {
    adapter.answerBoardTest(12);
    link.OpenPort();
    EXPECT_EQ(adapter.openedDescription, "H-Bridge");
    EXPECT_EQ(adapter.baud, 19200);
    EXPECT_EQ(adapter.dataBits, 8);
    EXPECT_EQ(adapter.stopBits, 0);
    EXPECT_EQ(adapter.parity, 0);
    EXPECT_EQ(waiter.steps, (std::vector<std::string>{"events", "wait 500", "events", "wait 50"}));
    ASSERT_EQ(adapter.frames().size(), 1u);
    EXPECT_EQ(adapter.frames()[0], proto::kBoardTestFrame);
    EXPECT_EQ(view.states, std::vector<ConnectionState>{ConnectionState::Connected});
    EXPECT_EQ(view.revisions, std::vector<int>{12});
    EXPECT_EQ(view.handshakes, 1);
    // The board test is never counted or logged.
    EXPECT_EQ(c().TxCount, 0);
    EXPECT_TRUE(view.sentLog.empty());
}

struct BoardAnswer {
    const char* name;
    std::vector<uint8_t> bytes;
    bool passes;
    int revision;  // -1: none shown
};

class BoardTestAnswers : public LinkTest, public ::testing::WithParamInterface<BoardAnswer> {};

TEST_P(BoardTestAnswers, Verdict) {
    const BoardAnswer& a = GetParam();
    adapter.onWrite = [&](const std::vector<uint8_t>&) {
        adapter.rxQueue.insert(adapter.rxQueue.end(), a.bytes.begin(), a.bytes.end());
    };
    link.OpenPort();
    EXPECT_EQ(view.states.back(), a.passes ? ConnectionState::Connected : ConnectionState::NotResponding);
    EXPECT_EQ(view.handshakes, a.passes ? 1 : 0);
    if (a.revision < 0)
        EXPECT_TRUE(view.revisions.empty());
    else
        EXPECT_EQ(view.revisions, std::vector<int>{a.revision});
}

std::vector<uint8_t> junkThenAnswer(size_t junk) {
    std::vector<uint8_t> v(junk, 0x00);
    for (uint8_t b : {0x7F, 0x34, 0x43, 0x54, 0x0D}) v.push_back(b);
    return v;
}

INSTANTIATE_TEST_SUITE_P(Link, BoardTestAnswers, ::testing::Values(
    BoardAnswer{"plain", {0x7F, 0x34, 0x43, 0x54, 0x0C}, true, 12},
    BoardAnswer{"junkBefore", {0x00, 0x00, 0x7F, 0x34, 0x43, 0x54, 0x0C}, true, 12},
    BoardAnswer{"wrongFirstSignature", {0x7F, 0x00, 0x00, 0x00, 0x01, 0x7F, 0x34, 0x43, 0x54, 0x0C}, false, 1},
    BoardAnswer{"markerTooCloseToTheEnd", {0x00, 0x00, 0x00, 0x7F, 0x34, 0x43, 0x54}, false, -1},
    BoardAnswer{"fourBytesOnly", {0x7F, 0x34, 0x43, 0x54}, false, -1},
    BoardAnswer{"silent", {}, false, -1},
    BoardAnswer{"answerInSecondChunk", junkThenAnswer(100), true, 13},
    // 103 bytes without a marker in the first 100: the second chunk of 3 fails the test.
    BoardAnswer{"shortSecondChunk", junkThenAnswer(98), false, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinkTest, BoardTestFailsWhenAnEarlyStepFails) {
    for (Op op : {Op::GetDeviceInfo, Op::Purge, Op::Write, Op::GetQueueStatus, Op::Read}) {
        FakeAdapter a;
        a.answerBoardTest();
        a.failing.insert(op);
        RecordingView v;
        link::Link l{a, waiter, v, v};
        l.OpenPort();
        EXPECT_EQ(v.states.back(), ConnectionState::NotResponding) << static_cast<int>(op);
    }
    FakeAdapter a;  // a board-test frame written only in part fails the test too
    a.answerBoardTest();
    a.shortWrite = 3;
    RecordingView v;
    link::Link l{a, waiter, v, v};
    l.OpenPort();
    EXPECT_EQ(v.states.back(), ConnectionState::NotResponding);
}

TEST_F(LinkTest, ReceivePollOpenAndReconnectAreHeldOffWhileTheBoardTestWaits) {
    adapter.answerBoardTest();
    // Timers and menu items that fire while the board test lets events run.
    waiter.onEvents = [&] {
        link.receivePoll();
        link.OpenPort();
        link.reconnect();
    };
    link.OpenPort();
    EXPECT_EQ(view.states.back(), ConnectionState::Connected);
    EXPECT_TRUE(view.decoded.empty());
    EXPECT_EQ(adapter.calls[Op::Open], 1);
    EXPECT_EQ(adapter.calls[Op::Close], 0);
}

TEST_F(LinkTest, TicksWithNothingQueuedNeverPurge) {
    connect();
    for (int tick = 0; tick < 3; ++tick) link.receivePoll();
    EXPECT_EQ(c().PurgeCount, 0);
}

TEST_F(LinkTest, NoAdapterAtStartRetriesOnEveryTickAndConnectsWhenPluggedIn) {
    adapter.present = false;
    link.OpenPort();
    EXPECT_EQ(view.states, std::vector<ConnectionState>{ConnectionState::NotOpened});
    for (int tick = 1; tick <= 3; ++tick) {
        link.receivePoll();
        EXPECT_EQ(adapter.calls[Op::Open], 1 + tick);
        EXPECT_EQ(view.sentLog.size(), static_cast<size_t>(tick));
        EXPECT_EQ(view.sentLog.back(), " 01 06 00 00 00  ->  Check Torq");
        EXPECT_EQ(c().WriteErrorCount, tick);
    }
    adapter.present = true;
    adapter.answerBoardTest();
    link.receivePoll();
    EXPECT_EQ(view.states.back(), ConnectionState::Connected);
    EXPECT_EQ(view.handshakes, 1);
    EXPECT_EQ(adapter.frames().back(), proto::checkTorq().frame);  // after the handshake
    EXPECT_EQ(c().TxCount, 1);
}

TEST_F(LinkTest, StatusFailureReconnectsAndCountersSurvive) {
    connect();
    link.send(proto::readVbat());
    adapter.failing.insert(Op::GetStatus);
    link.receivePoll();
    EXPECT_EQ(adapter.calls[Op::Close], 1);
    EXPECT_EQ(adapter.calls[Op::Open], 2);
    EXPECT_EQ(c().TxCount, 2);  // counters live on across the reconnect
    EXPECT_EQ(view.sentLog.back(), " 01 06 00 00 00  ->  Check Torq");
}

TEST_F(LinkTest, TwelveQueuedBytesThenAStalePartialIsPurged) {
    connect();
    for (int i = 0; i < 12; ++i) adapter.rxQueue.push_back(static_cast<uint8_t>(i < 10 ? 1 : 9));
    link.receivePoll();
    EXPECT_EQ(view.decoded.size(), 2u);
    EXPECT_EQ(c().RxCount, 2);
    EXPECT_EQ(c().RxLeftover, 2);
    link.receivePoll();  // still the same 2 bytes
    EXPECT_EQ(c().PurgeCount, 1);
    EXPECT_TRUE(adapter.rxQueue.empty());
    EXPECT_EQ(c().RxLeftover, 0);
}

TEST_F(LinkTest, TwelveQueuedBytesThenSevenDecodesOneBlockAndLeavesTwo) {
    connect();
    adapter.queue({1, 0x0C, 1, 2, 0, 1, 0x0C, 1, 2, 0, 1, 0x0C});
    link.receivePoll();
    adapter.queue({1, 2, 0, 1, 0x0D});
    link.receivePoll();
    EXPECT_EQ(view.decoded.size(), 3u);
    EXPECT_EQ(view.decoded[2], (proto::Frame{1, 0x0C, 1, 2, 0}));
    EXPECT_EQ(c().PurgeCount, 0);
    EXPECT_EQ(c().RxLeftover, 2);
}

TEST_F(LinkTest, ThreeBytesAtTheFirstTickAreLeftAloneUntilTheNextTick) {
    connect();
    adapter.queue({1, 2, 3});
    link.receivePoll();
    EXPECT_EQ(adapter.rxQueue.size(), 3u);
    EXPECT_EQ(c().PurgeCount, 0);
    EXPECT_EQ(c().RxLeftover, 3);
    link.receivePoll();
    EXPECT_EQ(c().PurgeCount, 1);
}

// A reset notice starts the stream afresh: what is queued behind it is dropped, so
// a stream out of step (a reply's trailing zero read as a notice) cannot keep
// answering every handshake with further notices.
TEST_F(LinkTest, AResetNoticeDropsWhatIsQueuedBehindIt) {
    connect();
    // A stream out of step by one byte: a reply's trailing zero starts the block.
    adapter.queue({0x00, 0x01, 0x0B, 0x02, 0x20, 0x00, 0x01, 0x0C});
    link.receivePoll();  // "00 01 0B 02 20" reads as a notice; "00 01 0C" behind it goes
    ASSERT_EQ(view.decoded.size(), 1u);
    EXPECT_EQ(view.decoded[0], (proto::Frame{0x00, 0x01, 0x0B, 0x02, 0x20}));
    EXPECT_TRUE(adapter.rxQueue.empty());
    EXPECT_EQ(c().RxLeftover, 0);
    EXPECT_EQ(c().PurgeCount, 1);
    EXPECT_EQ(c().RxCount, 1);

    adapter.queue({0x00, 0x00, 0x00, 0x00, 0x00});  // a board restart in step: nothing to drop
    link.receivePoll();
    EXPECT_EQ(view.decoded.size(), 2u);
    EXPECT_EQ(c().PurgeCount, 1);
}

// Line noise of any length puts the stream out of step. The first block that
// starts with no group the board sends drops what is queued behind it, and the
// next replies arrive in step: the link regains step within a tick by itself.
TEST_F(LinkTest, NoiseOfAnyLengthIsLeftBehindWithinATick) {
    const std::vector<uint8_t> replies = {0x01, 0x0C, 0x01, 0x6E, 0x00, 0x01, 0x0B, 0x02, 0x61, 0x00,
                                          0x01, 0x0D, 0x00, 0xCD, 0x00};
    for (int junk = 1; junk <= 4; ++junk) {
        adapter.rxQueue.clear();
        view.decoded.clear();
        connect();
        const int purgesBefore = c().PurgeCount;
        for (int i = 0; i < junk; ++i) adapter.rxQueue.push_back(0xA5);
        for (uint8_t b : replies) adapter.rxQueue.push_back(b);  // still arriving out of step
        link.receivePoll();
        EXPECT_EQ(c().PurgeCount, purgesBefore + 1) << junk;
        EXPECT_TRUE(adapter.rxQueue.empty()) << junk;
        view.decoded.clear();
        for (uint8_t b : replies) adapter.rxQueue.push_back(b);  // the board's next replies
        link.receivePoll();
        EXPECT_EQ(view.decoded, (std::vector<proto::Frame>{{0x01, 0x0C, 0x01, 0x6E, 0x00}, {0x01, 0x0B, 0x02, 0x61, 0x00},
                                                           {0x01, 0x0D, 0x00, 0xCD, 0x00}}))
            << junk;
    }
}

// Bytes the adapter dropped because its own queue was full count as a purge.
TEST_F(LinkTest, AnAdapterQueueOverflowCountsAsAPurge) {
    connect();
    adapter.events = adapter::kEventRxOverflow;
    adapter.queue({0x01, 0x0C, 0x01, 0x6E, 0x00});
    link.receivePoll();
    link.receivePoll();
    EXPECT_EQ(c().PurgeCount, 1);
    EXPECT_EQ(view.decoded.size(), 1u);
}

// A stream in step is never purged, replies the decoder does not know included.
TEST_F(LinkTest, AStreamInStepIsNeverPurged) {
    connect();
    adapter.queue({0x01, 0x7E, 0x12, 0x34, 0x56, 0x03, 0x40, 0x00, 0x00, 0x1C, 0x01, 0x0C, 0x01, 0x6E, 0x00});
    link.receivePoll();
    EXPECT_EQ(view.decoded.size(), 3u);
    EXPECT_EQ(c().PurgeCount, 0);
}

TEST_F(LinkTest, ReadFailureCountsAndDropsTheBlock) {
    connect();
    adapter.queue({1, 0x0C, 0, 0, 0, 1, 0x0C, 0, 0, 0});
    adapter.failing.insert(Op::Read);
    link.receivePoll();
    EXPECT_EQ(c().ReadErrorCount, 2);
    EXPECT_EQ(c().RxCount, 0);
    EXPECT_TRUE(view.decoded.empty());
    EXPECT_EQ(c().RxLeftover, 0);
}

TEST_F(LinkTest, FailedAndShortWritesAreCountedAndStillLogged) {
    connect();
    adapter.shortWrite = 4;
    link.send(proto::motorStart());
    adapter.shortWrite = 0;
    adapter.failing.insert(Op::Write);
    link.send(proto::motorStop());
    EXPECT_EQ(c().TxCount, 0);
    EXPECT_EQ(c().WriteErrorCount, 2);
    EXPECT_EQ(view.sentLog, (std::vector<std::string>{" 01 01 03 00 01  ->  Motor Start",
                                                      " 01 01 03 00 00  ->  Motor Stop"}));
}

TEST_F(LinkTest, PauseStopsLoggingAndWriteErrorCountingOnly) {
    connect();
    view.paused = true;
    link.send(proto::readVbat());
    adapter.failing.insert(Op::Write);
    link.send(proto::readVbat());
    adapter.failing.clear();
    adapter.queue({1, 0x0C, 0, 0, 0, 9});
    link.receivePoll();
    link.receivePoll();  // the stale byte is purged
    EXPECT_TRUE(view.sentLog.empty());
    EXPECT_EQ(c().TxCount, 1);
    EXPECT_EQ(c().WriteErrorCount, 0);
    EXPECT_EQ(c().RxCount, 1);
    EXPECT_EQ(c().PurgeCount, 1);
}

TEST_F(LinkTest, CaptureRuleLooksAtTheCommandByteAndTheBypass) {
    connect();
    view.recording = true;
    link.SendMessageA(0x01, 0x0C, 0, 0, 0, "Read VBAT");     // exempt: reaches the board
    link.SendMessageA(0x03, 0x06, 0, 0, 0, "odd group");     // exempt whatever the group
    link.SendMessageA(0x01, 0x01, 0x03, 0, 1, "Motor Start");  // captured
    link.CaptureBypass = true;
    link.SendMessageA(0x01, 0x10, 0x03, 0, 0, "Stop Offline");  // bypass: reaches the board
    link.CaptureBypass = false;
    ASSERT_EQ(view.captured.size(), 1u);
    EXPECT_EQ(view.captured[0].first, (proto::Frame{1, 1, 3, 0, 1}));
    EXPECT_EQ(view.captured[0].second, "Motor Start");
    EXPECT_EQ(c().TxCount, 3);
    EXPECT_EQ(view.sentLog.size(), 3u);
    view.recording = false;
    link.SendMessageA(0x01, 0x01, 0x03, 0, 1, "Motor Start");
    EXPECT_EQ(c().TxCount, 4);
}

TEST_F(LinkTest, ClearCountersKeepsTheLeftover) {
    connect();
    adapter.queue({1, 0x0C, 0, 0, 0, 7});
    link.receivePoll();
    link.send(proto::readVbat());
    link.clearCounters();
    EXPECT_EQ(c().TxCount, 0);
    EXPECT_EQ(c().RxCount, 0);
    EXPECT_EQ(c().RxLeftover, 1);
}

}  // namespace
