// The single connection between the program and the board: opens and
// configures the adapter, runs the board test, sends every frame through one
// operation (with the driving-profile capture rule), polls received bytes in
// five-byte blocks, purges stale partial frames, reconnects by itself and keeps
// the link counters. It has no widgets: the main window observes it.
#pragma once

#include <cstdint>
#include <string>

#include "link/adapter/adapter_driver.h"
#include "link/protocol.h"
#include "util/waiter.h"

namespace hb::link {

inline constexpr const char* kAdapterDescription = "H-Bridge";

struct LinkSettings {
    int32_t BaudRate = 19200;
    uint8_t DataBits = adapter::kBits8;
    uint8_t StopBits = adapter::kStopBits1;
    uint8_t Parity = adapter::kParityNone;
};

struct LinkCounters {
    int32_t TxCount = 0;
    int32_t RxCount = 0;
    int32_t PurgeCount = 0;
    int32_t WriteErrorCount = 0;
    int32_t ReadErrorCount = 0;
    int32_t RxLeftover = 0;  // bytes (0..4) left queued at the end of the previous receive tick
};

enum class Counter { Tx, Rx, Purge, WriteError, ReadError };

enum class ConnectionState {
    BeforeFirstOpen,  // nothing tried yet
    NotOpened,        // adapter missing or not openable
    NotResponding,    // adapter open, board test failed
    Connected,        // board answered the test
};

// Blocking waits of the user-interface thread.
using Waiter = hb::Waiter;

// Where frames go while a driving profile is being recorded.
class CaptureSeam {
public:
    virtual ~CaptureSeam() = default;
    // Driving-profile mode is on and "Rec commands" is ticked.
    virtual bool recordingOn() const = 0;
    virtual void addCommand(const proto::Frame& frame, const std::string& text) = 0;
};

// What the link reports to, and asks of, the main window.
class LinkView {
public:
    virtual ~LinkView() = default;
    virtual void showConnectionState(ConnectionState state) = 0;
    virtual void showRevision(uint8_t revisionByte) = 0;
    // A counter changed; error and purge counters also make their label pair visible.
    virtual void showCounter(Counter which, int32_t value) = 0;
    virtual void logSent(const std::string& line) = 0;
    virtual void frameReceived(const proto::Frame& block) = 0;  // the reply decoder
    virtual void startApplication() = 0;                         // the start-up handshake
    virtual bool pauseDown() const = 0;
};

class Link {
public:
    Link(adapter::AdapterDriver& driver, Waiter& waiter, LinkView& view, CaptureSeam& capture);

    // Opens and configures the adapter, runs the board test, shows the state and,
    // when the board answered, runs the start-up handshake.
    void OpenPort();
    void ClosePort();
    // True when the board answered the test frame with the right signature.
    bool TestCommunication();
    void SendMessageA(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3, uint8_t b4, const std::string& text);
    void send(const proto::Command& c);
    // One receive tick: reads the queued five-byte blocks and hands them on.
    void receivePoll();
    // Close, open, ask for the board type: the automatic reconnect and the reset menu item.
    void reconnect();
    // Resets the five counters (not RxLeftover).
    void clearCounters();

    LinkSettings& settings() { return settings_; }
    const LinkCounters& counters() const { return counters_; }
    adapter::Handle handle() const { return handle_; }
    adapter::AdapterDriver& driver() { return driver_; }
    bool boardTestRunning() const { return testRunning_; }

    // Lets frames reach the board while a driving profile is being recorded.
    bool CaptureBypass = false;

private:
    void count(Counter which);

    adapter::AdapterDriver& driver_;
    Waiter& waiter_;
    LinkView& view_;
    CaptureSeam& capture_;
    LinkSettings settings_;
    LinkCounters counters_;
    adapter::Handle handle_ = adapter::kInvalidHandle;
    bool testRunning_ = false;
};

}  // namespace hb::link
