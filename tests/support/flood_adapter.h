// An in-memory adapter that receives a steady flood of board replies: frames
// become queued as the clock advances, at the rate a line of the given baud rate
// carries. It answers the board test like a board.
#pragma once

#include <chrono>
#include <cstring>
#include <deque>
#include <vector>

#include "link/adapter/adapter_driver.h"
#include "link/protocol.h"

namespace hb::bench {

// Every call succeeds and ignores the handle it is given; the only state is the receive queue and
// the flood clock.
class FloodAdapter : public adapter::AdapterDriver {
public:
    explicit FloodAdapter(double framesPerSecond) : rate_(framesPerSecond) {}

    // Restarting resets the clock and the count, so frames fall due from this moment on; bytes
    // already queued stay.
    void startFlood() {
        flooding_ = true;
        start_ = std::chrono::steady_clock::now();
        generated_ = 0;
    }
    // Frames not yet produced are never produced; bytes already queued remain readable.
    void stopFlood() { flooding_ = false; }
    // Puts bytes straight into the receive queue.
    void inject(const std::vector<uint8_t>& bytes) { queue_.insert(queue_.end(), bytes.begin(), bytes.end()); }
    long generated() const { return generated_; }
    // The mix of replies: readings, SPI status and firmware version, values varying.
    static proto::Frame reply(long n) {
        // v is n modulo 256, so the values repeat every 256 frames, while n % 6 cycles the six
        // kinds, two of them current readings.
        const uint8_t v = static_cast<uint8_t>(n);
        using namespace proto;
        switch (n % 6) {
            case 0: return {kGroupBoard, kBattery, 0x01, static_cast<uint8_t>(0x60 + v % 16), 0};
            case 1: return {kGroupBoard, kCurrent, 0x00, v, 0};
            case 2: return {kGroupBoard, kTemperature, 0x02, static_cast<uint8_t>(0x60 + v % 8), 0};
            case 3: return {kGroupSpi, kSpiReadStatus, 0x00, static_cast<uint8_t>(v & 0x18), static_cast<uint8_t>(v & 0x03)};
            case 4: return {kGroupBoard, kCurrent, 0x00, static_cast<uint8_t>(v + 7), 0};
            default: return {kGroupBoard, kQuery, kQueryRevision, 0x00, 12};
        }
    }

    int openByDescription(const std::string&, adapter::Handle* h) override {
        *h = 1;
        return adapter::kOk;
    }
    int close(adapter::Handle) override { return adapter::kOk; }
    int setBaudRate(adapter::Handle, int32_t) override { return adapter::kOk; }
    int setDataCharacteristics(adapter::Handle, uint8_t, uint8_t, uint8_t) override { return adapter::kOk; }
    int setFlowControl(adapter::Handle, uint16_t, uint8_t, uint8_t) override { return adapter::kOk; }
    int purge(adapter::Handle, uint32_t mask) override {
        if (mask & adapter::kPurgeRx) queue_.clear();
        return adapter::kOk;
    }
    // Nothing is ever pending to send and no event is reported.
    int getStatus(adapter::Handle h, uint32_t* rx, uint32_t* tx, uint32_t* ev) override {
        *tx = *ev = 0;
        return getQueueStatus(h, rx);
    }
    // Frames are produced only here, also when reached through getStatus, so a caller that never
    // asks for the queue status never sees flood bytes.
    int getQueueStatus(adapter::Handle, uint32_t* rx) override {
        produce();
        *rx = static_cast<uint32_t>(queue_.size());
        return adapter::kOk;
    }
    int read(adapter::Handle, uint8_t* buf, uint32_t n, uint32_t* got) override {
        *got = 0;
        while (*got < n && !queue_.empty()) {
            buf[(*got)++] = queue_.front();
            queue_.pop_front();
        }
        return adapter::kOk;
    }
    // Reports every byte written; only the exact five-byte board test gets its answer appended,
    // behind any flood bytes already queued.
    int write(adapter::Handle, const uint8_t* data, uint32_t n, uint32_t* written) override {
        *written = n;
        if (n == 5 && std::memcmp(data, proto::kBoardTestFrame.data(), 5) == 0)
            for (uint8_t b : proto::boardTestAnswer(12)) queue_.push_back(b);
        return adapter::kOk;
    }
    int getDeviceInfo(adapter::Handle, adapter::DeviceInfo* info) override {
        *info = {0, 0, "FLOOD", "H-Bridge"};
        return adapter::kOk;
    }
    int eeUserAreaSize(adapter::Handle, uint32_t* s) override {
        *s = 0;
        return adapter::kOk;
    }
    int eeUserAreaRead(adapter::Handle, uint8_t*, uint32_t, uint32_t* got) override {
        *got = 0;
        return adapter::kOk;
    }
    int eeUserAreaWrite(adapter::Handle, const uint8_t*, uint32_t) override { return adapter::kOk; }

private:
    void produce() {
        if (!flooding_) return;
        // due is recomputed from start_ each time, so no fraction is lost: at 1000 frames a
        // second, 0.0125 s gives due 12, and with generated_ at 10 frames 10 and 11 are queued.
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        const long due = static_cast<long>(seconds * rate_);
        for (; generated_ < due; ++generated_) {
            const proto::Frame f = reply(generated_);
            queue_.insert(queue_.end(), f.begin(), f.end());
        }
    }

    double rate_;
    bool flooding_ = false;
    std::chrono::steady_clock::time_point start_;
    // Counts frames queued since startFlood and doubles as the index passed to reply.
    long generated_ = 0;
    std::deque<uint8_t> queue_;
};

}  // namespace hb::bench
