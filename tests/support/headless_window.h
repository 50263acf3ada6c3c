// The board link and reply decoder without widgets: a stand-in for the main
// window that decodes every block and keeps the received-frames log with its
// 50-line rule. Used by the receive-path benchmark and the receive fuzzer.
#pragma once

#include <string>
#include <vector>

#include "link/link.h"
#include "monitor/reply_decoder.h"

namespace hb::test {

class HeadlessWindow : public link::LinkView, public link::CaptureSeam, public monitor::QuietDecoderView {
public:
    monitor::BoardState board;
    monitor::ReplyDecoder decoder{board, *this};
    std::vector<std::string> log;
    std::string battery, current, temperature;
    int handshakes = 0;

    // link::LinkView
    void showConnectionState(link::ConnectionState) override {}
    void showRevision(uint8_t) override {}
    void showCounter(link::Counter, int32_t) override {}
    void logSent(const std::string&) override {}
    void frameReceived(const proto::Frame& b) override { decoder.Decode_MSG(b); }
    void startApplication() override {
        ++handshakes;
        board.DaughterBoardCode = monitor::kCodeNotSeen;
    }
    bool pauseDown() const override { return false; }
    // link::CaptureSeam
    bool recordingOn() const override { return false; }
    void addCommand(const proto::Frame&, const std::string&) override {}
    // monitor::DecoderView
    void showBattery(const std::string& t) override { battery = t; }
    void showCurrent(const std::string& t) override { current = t; }
    void showBoardTemperature(const std::string& t, monitor::ThermoBands) override { temperature = t; }
    void logReceived(const std::string& line) override {
        if (proto::logMustClear(static_cast<int>(log.size()))) log.clear();  // the program's own rule
        log.push_back(line);
    }
};

class NoWait : public link::Waiter {
public:
    void processEvents() override {}
    void waitMs(int) override {}
};

}  // namespace hb::test
