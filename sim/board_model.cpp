/*
 * Simulates the board's firmware over a byte stream. receive cuts bytes into five-byte frames, and
 * handleFrame answers the board test, stores offline-flagged frames, or hands the frame to apply,
 * which updates bridge state and appends replies. advance moves simulated time: it drops a stale
 * partial frame, plays the offline buffer through apply with no reply buffer, integrates current,
 * battery voltage and two temperatures, then latches limit faults. Every reply goes through reply,
 * so setSilent mutes them; junk bypasses it. Raw readings are computed on demand from the physics
 * fields, with optional one-step noise from the seeded generator.
 */
#include "sim/board_model.h"

#include <algorithm>
#include <cmath>

namespace hb::sim {
namespace {

constexpr double kMotorOhms = 4.0;        // winding resistance: 3 A at full duty on 12 V
constexpr double kCurrentTauMs = 80.0;    // electrical/mechanical lag of the current
constexpr double kBoardTauMs = 20000.0;   // board warms and cools within about a minute
constexpr double kStageTauMs = 15000.0;
constexpr double kAmbientC = 25.0;
constexpr double kOverTemperatureC = 125.0;  // power stage limit
constexpr double kOverCurrentA = 3.6;
constexpr int kPartialTimeoutMs = 100;       // a partial frame older than this is dropped
constexpr int kOfflineStepMs = 10;           // pace of stand-alone playback
constexpr size_t kOfflineCapacity = 4096;

// Rounds to the nearest integer, then clamps to 0..max; 609.7 becomes 610.
int clampRaw(double v, int max) { return std::clamp(static_cast<int>(std::lround(v)), 0, max); }

// Current-sense factors of the fitted board type; an unknown code reads as the default type.
monitor::BoardType factorsFor(int boardType) {
    // Codes outside 0..255, or codes boardType does not know, fall back to kDefaultBoardType,
    // which must be a known code because it is dereferenced unchecked.
    const auto t = boardType >= 0 && boardType <= 0xFF ? monitor::boardType(static_cast<uint8_t>(boardType))
                                                        : std::nullopt;
    return t ? *t : *monitor::boardType(monitor::kDefaultBoardType);
}

}  // namespace

BoardModel::BoardModel(BoardConfig config, uint32_t seed) : config_(config), rng_(seed) {}

void BoardModel::reply(Bytes& out, std::initializer_list<uint8_t> bytes) const {
    if (!silent_) out.insert(out.end(), bytes.begin(), bytes.end());
}

void BoardModel::reply(Bytes& out, const Frame& frame) const {
    if (!silent_) out.insert(out.end(), frame.begin(), frame.end());
}

std::vector<Frame> BoardModel::receive(const uint8_t* data, size_t n, Bytes& out) {
    std::vector<Frame> frames;
    for (size_t i = 0; i < n; ++i) {
        partial_.push_back(data[i]);
        if (partial_.size() == 5) {
            const Frame f{partial_[0], partial_[1], partial_[2], partial_[3], partial_[4]};
            partial_.clear();
            frames.push_back(f);
            handleFrame(f, out);
        }
    }
    // Any arrival of bytes restarts the age of the partial frame, so advance drops only a partial
    // frame that got no bytes for over kPartialTimeoutMs.
    partialAgeMs_ = 0;
    return frames;
}

void BoardModel::handleFrame(const Frame& f, Bytes& out) {
    if (f == proto::kBoardTestFrame) {
        reply(out, proto::boardTestAnswer(static_cast<uint8_t>(config_.revision)));
        return;
    }
    if (f[0] & proto::kOfflineBit) {  // into the offline buffer
        // At kOfflineCapacity frames, further offline frames are dropped with no reply; they are
        // stored with the top bit of the group byte cleared, so playback sees ordinary frames.
        if (offline_.size() < kOfflineCapacity)
            offline_.push_back({static_cast<uint8_t>(f[0] & 0x7F), f[1], f[2], f[3], f[4]});
        return;
    }
    apply(f, &out);
}

void BoardModel::apply(const Frame& f, Bytes* out) {
    Bytes scratch;
    // A null out marks a frame from stand-alone playback: queries then reply into scratch, where
    // the bytes are discarded, and only playback may set a delay.
    Bytes& o = out ? *out : scratch;  // stand-alone playback answers nobody
    if (f[0] == proto::kGroupSpi) {
        spi(f, out);
        return;
    }
    if (f[0] != proto::kGroupBoard) return;
    // Bytes 3 and 4 form a big-endian value: 0x01, 0xF4 gives 500.
    const int value16 = f[3] * 256 + f[4];
    using namespace proto;
    switch (f[1]) {
        case kPwm:
            switch (f[2]) {
                case kPwmPeriod: periodUs_ = std::max(1, value16); break;
                // Duty takes only the low byte and is capped at 100 percent; the period has a
                // floor of 1 µs.
                case kPwmDuty: duty_ = std::min<int>(f[4], 100); break;
                case kPwmRun: running_ = f[4] != 0; break;
                case kPwmPolarity: polarity_ = f[4]; break;
            }
            break;
        case kQuery:
            if (!out) break;
            if (f[2] == kQueryRevision)
                reply(o, {kGroupBoard, kQuery, kQueryRevision, 0x00, static_cast<uint8_t>(config_.revision)});
            if (f[2] == kQueryPortStatus)
                reply(o, {kGroupBoard, kPortStatus, cordaxRaw(), portTemperatureRaw(),
                          static_cast<uint8_t>(static_cast<uint8_t>(config_.daughter) |
                                               static_cast<uint8_t>(config_.power))});
            break;
        case kSwitch:
            if (f[2] == kSwitchWatchdog) watchdog_ = f[4] != 0;
            if (f[2] == kSwitchRotation) forward_ = f[4] != 0, brake_ = false;
            if (f[2] == kSwitchEnable) enable_ = f[4] != 0;
            break;
        case kSetup:
            if (f[2] == kSetupBrake) brake_ = true, brakeToVcc_ = f[4] != 0;
            if (f[2] == kSetupSampleTime) sampleTime_ = f[4];
            if (f[2] == kSetupChannel) channel_ = f[4];
            break;
        case kBoardType:
            if (out) reply(o, {kGroupBoard, kBoardType, static_cast<uint8_t>(config_.boardType), 0x00, 0x00});
            break;
        case kCsDisable: csDisable_ = f[2] != 0; break;
        case kFaults:
            if (f[2] == kFaultsClear) clearFaults(o);
            break;
        case kTemperature:
        case kBattery:
        case kCurrent: {
            const int raw = sampledRaw(f[1]);
            if (out) reply(o, {kGroupBoard, f[1], static_cast<uint8_t>(raw >> 8), static_cast<uint8_t>(raw), 0x00});
            break;
        }
        case kOffline:
            if (f[2] == kOfflineClear) offline_.clear(), playing_ = false;
            // Play comes only from the PC and only with a non-empty buffer. passesLeft_ takes the
            // 16-bit value, so 2 plays the buffer twice and 0 plays it until stopped.
            if (f[2] == kOfflinePlay && out && !offline_.empty()) {
                playing_ = true, playIndex_ = 0, waitMs_ = 0, passesLeft_ = value16;
            }
            if (f[2] == kOfflineStop && out) playing_ = false;
            if (f[2] == kOfflineDelay && !out) waitMs_ = value16;  // a delay inside stand-alone playback
            break;
        case kProjectNumber:
            if (out) reply(o, {kGroupBoard, kProjectNumber, 0x00, 0x00, static_cast<uint8_t>(config_.project)});
            break;
    }
}

void BoardModel::spi(const Frame& f, Bytes* out) {
    if (config_.daughter != Daughter::Kestro) return;  // no pre-driver to answer
    const uint8_t k = f[1];
    uint8_t data = 0;
    // Codes 1..kSpiConfigRegisters write register k and echo it. A read code maps to a nonzero
    // register number, a clear resets the injected bits, and an identity code answers from a fixed
    // table; any other code answers data 0.
    if (k >= 1 && k <= proto::kSpiConfigRegisters) {
        regs_[k - 1] = f[2];
        data = regs_[k - 1];
    } else if (const int reg = proto::spiReadConfigRegister(k)) {
        data = regs_[reg - 1];
    } else if (k == proto::kSpiReadStatus) {
        data = statusRegister();
    } else if (k == proto::kSpiClearErrors) {
        injectedGlobal_ = 0, injectedStatus_ = 0;
        errorsCleared_ = true;
    } else if (const int id = proto::spiIdentityIndex(k); id >= 0) {
        static constexpr uint8_t kId[proto::kSpiIdentityCount] = {0x4B, 0x12, 0x5A, 0x01};
        data = kId[id];
    }
    if (out) reply(*out, {proto::kGroupSpi, k, f[2], globalStatus(), data});
}

uint8_t BoardModel::globalStatus() const {
    // Injected bits are ORed with the live conditions, so a live condition shows even when nothing
    // is injected. The reset bit stays set until a clear-errors command and returns with
    // resetState.
    uint8_t g = injectedGlobal_;
    if (vbat_ > 20.0) g |= 0x02;       // OV
    if (vbat_ < 6.0) g |= 0x04;        // UV
    if (stageTemp_ > 110.0) g |= 0x08;  // TW
    if (stageTemp_ > 140.0) g |= 0x10;  // TSD
    if (!errorsCleared_) g |= 0x20;     // STK_RESET_Q until the first clear
    return g;
}

uint8_t BoardModel::statusRegister() const {
    uint8_t s = injectedStatus_;
    if (fault_[0].active && fault_[0].kind == FaultKind::OverCurrent) s |= 0x10;
    if (fault_[1].active && fault_[1].kind == FaultKind::OverCurrent) s |= 0x20;
    return s;
}

int BoardModel::noisy(int raw, int max) {
    if (!config_.adcNoise) return raw;
    std::uniform_int_distribution<int> step(-1, 1);
    return std::clamp(raw + step(rng_), 0, max);
}

int BoardModel::sampledRaw(uint8_t command) {
    switch (command) {
        case proto::kTemperature: return noisy(temperatureRaw(), 1023);
        case proto::kBattery: return noisy(vbatRaw(), 1023);
        // A zero current reading stays exactly zero, so a disabled sense or a stopped motor never
        // shows noise.
        case proto::kCurrent: return currentRaw() == 0 ? 0 : noisy(currentRaw(), 1023);
        default: return 0;
    }
}

// At 12 V: 12 / 6.7 * 1023 / 5 ≈ 366.4, which gives 366.
int BoardModel::vbatRaw() const { return clampRaw(vbat_ / 6.7 * 1023.0 / 5.0, 1023); }

int BoardModel::currentRaw() const {
    if (csDisable_) return 0;
    const monitor::BoardType fa = factorsFor(config_.boardType);
    const double us = current_ * fa.rsense / fa.kfact;
    return clampRaw(us * 1023.0 / 4.99, 1023);
}

int BoardModel::temperatureRaw() const {
    // At 25 °C: 2.98 * 1023 / 5 ≈ 609.7, which gives 610.
    return clampRaw(((boardTemp_ - 25.0) / 100.0 + 2.98) * 1023.0 / 5.0, 1023);
}

uint8_t BoardModel::portTemperatureRaw() const {
    // At 25 °C: (0.25 + 2.75) * 255 / 4.99 ≈ 153.3, which gives 153.
    return static_cast<uint8_t>(clampRaw((stageTemp_ / 100.0 + 2.75) * 255.0 / 4.99, 255));
}

uint8_t BoardModel::cordaxRaw() const {
    if (config_.power != Power::Cordax) return 0;
    // Only a Cordax power stage reports this value. At 25 °C: (0.4 + 0.4875) * 255 / 4.99 ≈ 45.4,
    // which gives 45.
    return static_cast<uint8_t>(clampRaw((0.4 + 0.0195 * stageTemp_) * 255.0 / 4.99, 255));
}

void BoardModel::advance(int ms, Bytes& out) {
    if (ms <= 0) return;
    if (!partial_.empty() && (partialAgeMs_ += ms) > kPartialTimeoutMs) partial_.clear();
    // Playback runs before the physics, so a frame it applies changes the drive in this same step.
    stepOffline(ms, out);

    const bool faulted = fault_[0].active || fault_[1].active;
    // A latched fault on either half-bridge cuts the drive, so the current decays toward zero
    // until clearFaults.
    const double drive = running_ && enable_ && !brake_ && !faulted ? duty_ / 100.0 : 0.0;
    const double target = drive * vbat_ / kMotorOhms;
    // A first-order lag: after one time constant of 80 ms the current has covered about 63% of the
    // gap. At 50% duty and 12 V the target is 1.5 A.
    current_ += (target - current_) * (1.0 - std::exp(-ms / kCurrentTauMs));
    std::uniform_real_distribution<double> noise(-0.01, 0.01);
    // The battery sags 0.08 V per ampere, plus ±10 mV of noise.
    vbat_ = 12.0 - 0.08 * current_ + noise(rng_);
    const double i2 = current_ * current_;
    // The steady temperatures are 25 + 5·I² for the board and 25 + 12·I² for the stage. At 3 A the
    // stage heads for 133 °C and crosses kOverTemperatureC.
    boardTemp_ += (kAmbientC + 5.0 * i2 - boardTemp_) * (1.0 - std::exp(-ms / kBoardTauMs));
    stageTemp_ += (kAmbientC + 12.0 * i2 - stageTemp_) * (1.0 - std::exp(-ms / kStageTauMs));

    // Limits trip the half-bridge that drives the current in the present direction.
    const int driving = forward_ ? 0 : 1;
    if (stageTemp_ > kOverTemperatureC && !fault_[driving].active)
        setFault(driving, true, FaultKind::OverTemperature, out);
    // With duty capped at 100% and the battery near 12 V, the model's target stays near 3 A, so
    // only injectFault produces an over-current fault. A fault is set only on a healthy
    // half-bridge, so it is reported once per latch.
    if (current_ > kOverCurrentA && !fault_[driving].active) setFault(driving, true, FaultKind::OverCurrent, out);
}

void BoardModel::stepOffline(int ms, Bytes& out) {
    (void)out;
    // Time is spent in waits; each frame is applied and then followed by a 10 ms wait unless it
    // set its own delay. For three frames and ms = 25, frames 0, 1 and 2 are applied and 5 ms of
    // wait carries over to the next call.
    while (playing_ && ms > 0) {
        if (waitMs_ > 0) {
            const int step = std::min(waitMs_, ms);
            waitMs_ -= step, ms -= step;
            continue;
        }
        if (playIndex_ >= offline_.size()) {
            playIndex_ = 0;
            // A pass count of 0 never reaches the stop branch, so playback loops until a stop or
            // clear command.
            if (passesLeft_ > 0 && --passesLeft_ == 0) {
                playing_ = false;
                break;
            }
        }
        apply(offline_[playIndex_++], nullptr);
        if (waitMs_ == 0) waitMs_ = kOfflineStepMs;
    }
}

void BoardModel::setFault(int hb, bool active, FaultKind kind, Bytes& out) {
    fault_[hb] = {active, kind};
    reportFaults(out);
}

void BoardModel::reportFaults(Bytes& out) const {
    // One reply describes both half-bridges: a half-bridge whose selector bit is
    // clear reads as healthy. The kind bits are shared: bit 0 means over-temperature
    // for A and over-current for B, bit 1 the other way round.
    uint8_t select = 0, kindBits = 0;
    for (int hb = 0; hb < 2; ++hb) {
        if (!fault_[hb].active) continue;
        select |= static_cast<uint8_t>(1 << hb);
        const bool ot = fault_[hb].kind == FaultKind::OverTemperature;
        // A over-current together with B over-temperature gives select 0x03 and kind bits 0x02,
        // because each side maps the same kind to a different bit.
        kindBits |= static_cast<uint8_t>(hb == 0 ? (ot ? 0x01 : 0x02) : (ot ? 0x02 : 0x01));
    }
    reply(out, {proto::kGroupBoard, proto::kBridgeFault, select, static_cast<uint8_t>(select ? 1 : 0), kindBits});
}

void BoardModel::injectFault(char halfBridge, FaultKind kind, Bytes& out) {
    // Any character other than 'b' selects half-bridge A.
    setFault(halfBridge == 'b' ? 1 : 0, true, kind, out);
}

void BoardModel::clearFaults(Bytes& out) {
    fault_[0] = {}, fault_[1] = {};
    reportFaults(out);
}

void BoardModel::resetState() {
    // Only bridge settings, SPI registers and playback are reset. The offline buffer, latched
    // faults, physics and sample settings stay as they were.
    periodUs_ = 50, duty_ = 0, polarity_ = 0;
    running_ = false, forward_ = true, enable_ = true, brake_ = false;
    watchdog_ = false, csDisable_ = false;
    regs_ = {};
    errorsCleared_ = false;
    playing_ = false;
}

void BoardModel::resetNotice(Bytes& out) {
    resetState();
    reply(out, {proto::kGroupReset, 0x00, 0x00, 0x00, 0x00});
}

void BoardModel::junk(size_t n, Bytes& out) {
    std::uniform_int_distribution<int> byte(0, 255);
    // Appended directly rather than through reply, so junk is sent even while silent.
    for (size_t i = 0; i < n; ++i) out.push_back(static_cast<uint8_t>(byte(rng_)));
}

}  // namespace hb::sim
