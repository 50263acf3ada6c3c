// The board as hbridge-cli holds it: the adapter opened as the window opens it (the
// same link, board test and lock), the replies decoded as the window decodes them,
// the signals that end a run, and the motor a command started.
#pragma once

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "link/adapter/serial_adapter_driver.h"
#include "link/link.h"
#include "monitor/reply_decoder.h"

namespace hb::cli {

using Clock = std::chrono::steady_clock;

// The signal that ends the run (0: none yet).
extern volatile sig_atomic_t g_signal;
// Every signal that would end the process and can be caught ends the run the same
// way: the loops see g_signal, a motor the command started is stopped, the output
// is finished, and the exit code is 128 + the signal's number.
void catchEndingSignals();

// Milliseconds since the program started, and the wall-clock time of a moment
// (ISO 8601, UTC, milliseconds: "2026-12-13T05:40:15.123Z").
long msSince(Clock::time_point t);
std::string utcText(Clock::time_point t);

const char* daughterName(uint8_t code);
const char* powerName(uint8_t code);

// What the link and the reply decoder report, kept for the command to use.
class CliView : public link::LinkView, public link::CaptureSeam, public monitor::QuietDecoderView {
public:
    monitor::BoardState board;
    monitor::ReplyDecoder decoder{board, *this};
    link::ConnectionState state = link::ConnectionState::BeforeFirstOpen;
    std::optional<uint8_t> revision, project, boardTypeCode;
    bool portStatusSeen = false;
    int32_t writeErrors = 0;
    std::function<void(const proto::Frame&)> onFrame;  // every block, before it is decoded
    std::function<void(const proto::Frame&)> onSent;   // every frame that left
    FILE* sendLog = nullptr;  // HBRIDGE_SEND_LOG: every frame sent, with the time it left

    void showConnectionState(link::ConnectionState s) override { state = s; }
    void showRevision(uint8_t r) override { revision = r; }
    void showCounter(link::Counter c, int32_t v) override {
        if (c == link::Counter::WriteError) writeErrors = v;
    }
    void logSent(const std::string& line) override;
    void frameReceived(const proto::Frame& b) override;
    void startApplication() override { board.DaughterBoardCode = monitor::kCodeNotSeen; }  // the command asks for itself
    bool pauseDown() const override { return false; }
    bool recordingOn() const override { return false; }
    void addCommand(const proto::Frame&, const std::string&) override {}
    void showBoardType(uint8_t code) override { boardTypeCode = code; }
    void incompatibleFirmware() override;
};

struct OpenOptions {
    int retries = 2;          // board tests tried again before the board counts as silent
    double waitAdapterS = 0;  // how long to wait for an adapter that is absent or held
};

class Board {
public:
    Board();
    // Opens the adapter and runs the board test (again when the board did not
    // answer); an exit code when that failed.
    std::optional<int> open(const OpenOptions& o);
    void close();
    // Sends a frame; a motor it starts is remembered, so that it can be stopped.
    void send(const proto::Command& c);
    // One receive tick; false when the adapter was lost.
    bool poll();
    // Receive ticks every 50 ms until done() (when given) or the time is up or a
    // signal came; false when the adapter was lost.
    bool pollUntil(int ms, const std::function<bool()>& done = {});
    // A moment for frames that expect no answer to go out; false when the adapter
    // was lost or a write failed.
    bool settle();
    // Stops a motor that this run started, unless it is to keep running. After the
    // adapter was lost the stop is still tried, in case the write gets through.
    void stopMotorUnless(bool keepRunning);
    bool motorStarted() const { return motorStarted_; }
    // When the request a reply answers was sent: the time its reading was taken.
    Clock::time_point takenAt(const proto::Frame& reply);

    adapter::SerialAdapterDriver driver;
    CliView view;

private:
    class SleepWaiter : public link::Waiter {
    public:
        void processEvents() override {}
        void waitMs(int ms) override;
    } waiter_;
    link::Link link_;
    bool motorStarted_ = false;
    std::map<int, std::deque<Clock::time_point>> requested_;  // by group and command byte of a request
};

}  // namespace hb::cli
