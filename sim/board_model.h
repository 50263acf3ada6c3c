// BoardModel: the board's firmware stand-in. It cuts the received byte stream
// into five-byte frames, answers the board test and every request of the
// protocol, keeps the pre-driver's registers and the offline buffer, and runs a
// small motor and thermal model so the readings move like a real board's.
// Plain C++; the hbridge-sim program and the tests drive it.
#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "link/protocol.h"
#include "monitor/reply_decoder.h"

namespace hb::sim {

using proto::Frame;
using Bytes = std::vector<uint8_t>;

// Codes as the port-status reply reports them.
enum class Daughter : uint8_t {
    None = monitor::kDaughterNone,
    Kestro = monitor::kDaughterKestro,
    Pivon = monitor::kDaughterPivon,
    Dralm = monitor::kDaughterDralm
};
enum class Power : uint8_t {
    None = monitor::kPowerNone,
    Cordax = monitor::kPowerCordax,
    Pelmar = monitor::kPowerPelmar,
    Torq74 = monitor::kPowerTorq74
};
enum class FaultKind { OverTemperature, OverCurrent };

struct BoardConfig {
    Daughter daughter = Daughter::Kestro;
    Power power = Power::Torq74;
    int boardType = monitor::kDefaultBoardType;  // a code of monitor::boardType
    int project = proto::kCompatibleProject;
    int revision = 12;
    bool adcNoise = true;  // readings wander by one step, as a real converter's do
};

class BoardModel {
public:
    explicit BoardModel(BoardConfig config = {}, uint32_t seed = 1);

    // Bytes from the PC; replies are appended to out. Returns the complete frames received.
    std::vector<Frame> receive(const uint8_t* data, size_t n, Bytes& out);
    // One complete frame from the PC.
    void handleFrame(const Frame& f, Bytes& out);
    // Advances time by ms: motor and thermal model, offline playback, fault changes.
    void advance(int ms, Bytes& out);

    // Operator actions.
    void resetNotice(Bytes& out);
    void injectFault(char halfBridge, FaultKind kind, Bytes& out);
    void clearFaults(Bytes& out);
    void setDaughter(Daughter d) { config_.daughter = d; }
    void setPower(Power p) { config_.power = p; }
    void setKestroStatus(uint8_t global, uint8_t status) { injectedGlobal_ = global, injectedStatus_ = status; }
    void setSilent(bool s) { silent_ = s; }
    void junk(size_t n, Bytes& out);

    // Readings and state.
    double batteryVolts() const { return vbat_; }
    double currentAmps() const { return current_; }
    double boardTempC() const { return boardTemp_; }
    double powerStageTempC() const { return stageTemp_; }
    int dutyPercent() const { return duty_; }
    int periodUs() const { return periodUs_; }
    bool running() const { return running_; }
    bool forward() const { return forward_; }
    bool enabled() const { return enable_; }
    bool braking() const { return brake_; }
    bool csDisabled() const { return csDisable_; }
    bool watchdogOn() const { return watchdog_; }
    uint8_t reg(int n) const { return regs_[n - 1]; }
    uint8_t globalStatus() const;
    uint8_t statusRegister() const;
    bool faultLatched(char halfBridge) const { return fault_[halfBridge == 'b'].active; }
    size_t offlineFrames() const { return offline_.size(); }
    bool offlinePlaying() const { return playing_; }
    const BoardConfig& config() const { return config_; }

    // Raw readings as the board reports them.
    int vbatRaw() const;
    int currentRaw() const;
    int temperatureRaw() const;
    // The same as sent in a reply: with the converter's noise when it is on.
    int sampledRaw(uint8_t command);
    uint8_t portTemperatureRaw() const;
    uint8_t cordaxRaw() const;

private:
    struct Fault {
        bool active = false;
        FaultKind kind = FaultKind::OverTemperature;
    };
    void reply(Bytes& out, std::initializer_list<uint8_t> bytes) const;
    void reply(Bytes& out, const Frame& frame) const;
    void apply(const Frame& f, Bytes* out);
    void spi(const Frame& f, Bytes* out);
    void setFault(int hb, bool active, FaultKind kind, Bytes& out);
    void reportFaults(Bytes& out) const;
    void resetState();
    void stepOffline(int ms, Bytes& out);
    int noisy(int raw, int max);

    BoardConfig config_;
    std::mt19937 rng_;
    Bytes partial_;
    int partialAgeMs_ = 0;
    bool silent_ = false;

    // Bridge state.
    int periodUs_ = 50, duty_ = 0, polarity_ = 0;
    bool running_ = false, forward_ = true, enable_ = true, brake_ = false, brakeToVcc_ = false;
    bool watchdog_ = false, csDisable_ = false;
    int sampleTime_ = 1, channel_ = 2;
    std::array<uint8_t, 3> regs_{};
    uint8_t injectedGlobal_ = 0, injectedStatus_ = 0;
    bool errorsCleared_ = false;
    Fault fault_[2];

    // Physics.
    double current_ = 0, vbat_ = 12.0, boardTemp_ = 25.0, stageTemp_ = 25.0;

    // Offline buffer.
    std::vector<Frame> offline_;
    bool playing_ = false;
    size_t playIndex_ = 0;
    int passesLeft_ = 0;  // 0 while playing: until stopped
    int waitMs_ = 0;
};

}  // namespace hb::sim
