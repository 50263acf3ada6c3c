// Test doubles around the board link: a view that records what the link
// reports, a capture seam and a waiter that never sleeps.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "link/link.h"

namespace hb::test {

class RecordingWaiter : public link::Waiter {
public:
    std::vector<std::string> steps;  // "events", "wait 500", ...
    std::function<void()> onEvents;  // runs where pending events would run
    void processEvents() override {
        steps.push_back("events");
        if (onEvents) onEvents();
    }
    void waitMs(int ms) override { steps.push_back("wait " + std::to_string(ms)); }
};

class RecordingView : public link::LinkView, public link::CaptureSeam {
public:
    std::vector<link::ConnectionState> states;
    std::vector<int> revisions;
    std::vector<std::string> sentLog;
    std::vector<proto::Frame> decoded;
    int handshakes = 0;
    bool paused = false;
    bool recording = false;
    std::vector<std::pair<proto::Frame, std::string>> captured;
    std::function<void()> onHandshake;

    void showConnectionState(link::ConnectionState s) override { states.push_back(s); }
    void showRevision(uint8_t r) override { revisions.push_back(r); }
    void showCounter(link::Counter, int32_t) override {}
    void logSent(const std::string& line) override { sentLog.push_back(line); }
    void frameReceived(const proto::Frame& b) override { decoded.push_back(b); }
    void startApplication() override {
        ++handshakes;
        if (onHandshake) onHandshake();
    }
    bool pauseDown() const override { return paused; }
    bool recordingOn() const override { return recording; }
    void addCommand(const proto::Frame& f, const std::string& t) override { captured.emplace_back(f, t); }
};

}  // namespace hb::test
