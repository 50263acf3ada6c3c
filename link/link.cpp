#include "link/link.h"

#include <algorithm>

namespace hb::link {

using namespace hb::adapter;

Link::Link(AdapterDriver& driver, Waiter& waiter, LinkView& view, CaptureSeam& capture)
    : driver_(driver), waiter_(waiter), view_(view), capture_(capture) {}

void Link::OpenPort() {
    if (testRunning_) return;  // a board test is already waiting for its answer
    Handle h = kInvalidHandle;
    if (driver_.openByDescription(kAdapterDescription, &h) != kOk) {
        view_.showConnectionState(ConnectionState::NotOpened);
        return;
    }
    handle_ = h;
    driver_.setBaudRate(handle_, settings_.BaudRate);
    driver_.setFlowControl(handle_, kFlowNone, 0, 0);
    driver_.setDataCharacteristics(handle_, settings_.DataBits, settings_.StopBits, settings_.Parity);
    driver_.purge(handle_, kPurgeRx | kPurgeTx);
    if (TestCommunication()) {
        view_.showConnectionState(ConnectionState::Connected);
        view_.startApplication();
    } else {
        view_.showConnectionState(ConnectionState::NotResponding);
    }
}

void Link::ClosePort() { driver_.close(handle_); }

bool Link::TestCommunication() {
    struct Running {
        bool& flag;
        explicit Running(bool& f) : flag(f) { flag = true; }
        ~Running() { flag = false; }
    } running(testRunning_);

    DeviceInfo info;
    if (driver_.getDeviceInfo(handle_, &info) != kOk) return false;
    if (driver_.purge(handle_, kPurgeRx | kPurgeTx) != kOk) return false;
    waiter_.processEvents();
    waiter_.waitMs(500);
    uint32_t written = 0;
    if (driver_.write(handle_, proto::kBoardTestFrame.data(), 5, &written) != kOk || written != 5) return false;
    waiter_.processEvents();
    waiter_.waitMs(50);
    uint32_t queued = 0;
    if (driver_.getQueueStatus(handle_, &queued) != kOk || queued <= 4) return false;
    while (queued > 0) {
        uint8_t chunk[100];
        const uint32_t want = std::min<uint32_t>(queued, sizeof chunk);
        uint32_t got = 0;
        if (driver_.read(handle_, chunk, want, &got) != kOk || got < 5) return false;
        got = std::min(got, want);
        for (uint32_t i = 0; i + 4 < got; ++i) {
            if (chunk[i] != proto::kTestMarker) continue;
            view_.showRevision(chunk[i + 4]);
            return std::equal(proto::kTestSignature.begin(), proto::kTestSignature.end(), chunk + i + 1);
        }
        queued -= got;
    }
    return false;
}

void Link::SendMessageA(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3, uint8_t b4, const std::string& text) {
    const proto::Frame frame{b0, b1, b2, b3, b4};
    if (!CaptureBypass && !proto::isCaptureExempt(b1) && capture_.recordingOn()) {
        capture_.addCommand(frame, text);
        return;
    }
    uint32_t written = 0;
    const bool paused = view_.pauseDown();
    if (driver_.write(handle_, frame.data(), 5, &written) == kOk && written == 5) {
        count(Counter::Tx);
    } else if (!paused) {
        count(Counter::WriteError);
    }
    if (!paused) view_.logSent(proto::logLine(frame, text));
}

void Link::send(const proto::Command& c) {
    SendMessageA(c.frame[0], c.frame[1], c.frame[2], c.frame[3], c.frame[4], c.text);
}

void Link::receivePoll() {
    // The board test reads the answer itself; taking it away would fail the test.
    if (testRunning_) return;
    uint32_t rx = 0, tx = 0, events = 0;
    if (driver_.getStatus(handle_, &rx, &tx, &events) != kOk) {
        reconnect();
        return;
    }
    // The adapter's own queue overflowed while nobody read it: bytes were dropped.
    if (events & kEventRxOverflow) count(Counter::Purge);
    uint32_t n = rx;
    if (n != 0 && n == static_cast<uint32_t>(counters_.RxLeftover)) {
        // A partial frame that has not grown for a whole tick: regain step.
        driver_.purge(handle_, kPurgeRx | kPurgeTx);
        count(Counter::Purge);
        n = 0;
    }
    while (n >= 5) {
        proto::Frame block{};
        uint32_t got = 0;
        if (driver_.read(handle_, block.data(), 5, &got) == kOk && got == 5) {
            count(Counter::Rx);
            const bool reply = block[0] == proto::kGroupBoard || block[0] == proto::kGroupSpi;
            if (!reply) {
                // A reset notice starts the stream afresh. Bytes queued behind it are
                // either nothing or a stream out of step (a reply's trailing zero read
                // as a notice), whose blocks would be read as further notices and make
                // every handshake answer itself for ever. A block that starts with no
                // group the board sends shows the stream out of step too (line noise,
                // a board frozen mid-reply): frames carry no start marker, and the
                // polling keeps bytes arriving, so waiting for a stale partial frame
                // would never end. Dropping what is queued lets the next replies
                // arrive in step. A stream in step never meets either case.
                driver_.purge(handle_, kPurgeRx);
                if (n > 5) count(Counter::Purge);
                n = 5;
            }
            view_.frameReceived(block);
        } else {
            count(Counter::ReadError);
        }
        n -= 5;
    }
    counters_.RxLeftover = static_cast<int32_t>(n);
}

void Link::reconnect() {
    if (testRunning_) return;  // never close the adapter under a running board test
    ClosePort();
    OpenPort();
    send(proto::checkTorq());
}

void Link::clearCounters() {
    counters_.TxCount = counters_.WriteErrorCount = counters_.RxCount = 0;
    counters_.PurgeCount = counters_.ReadErrorCount = 0;
}

void Link::count(Counter which) {
    int32_t* c = nullptr;
    switch (which) {
        case Counter::Tx: c = &counters_.TxCount; break;
        case Counter::Rx: c = &counters_.RxCount; break;
        case Counter::Purge: c = &counters_.PurgeCount; break;
        case Counter::WriteError: c = &counters_.WriteErrorCount; break;
        case Counter::ReadError: c = &counters_.ReadErrorCount; break;
    }
    ++*c;
    view_.showCounter(which, *c);
}

}  // namespace hb::link
