// Keeps receiving from a serial descriptor while the user-interface thread is
// busy elsewhere (a board test's wait, a delay row, a modal box): a thread of its
// own drains the kernel's small tty buffer as bytes arrive into a queue of the
// program's own, as the adapter vendor's driver does in the background. The
// queue is bounded; when it is full, newly arriving bytes are dropped and the
// overflow is reported once. Everything shared with the reading thread is
// guarded by one mutex.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace hb::adapter {

class RxPump {
public:
    static constexpr size_t kCapacity = 1024 * 1024;

    // Starts draining fd (non-blocking, open for reading); fd stays the caller's.
    explicit RxPump(int fd);
    ~RxPump();  // stops the thread and waits for it
    RxPump(const RxPump&) = delete;
    RxPump& operator=(const RxPump&) = delete;

    size_t queued() const;
    // The descriptor hung up or failed (unplugged adapter, simulator gone).
    bool hungUp() const;
    // Takes up to count bytes, waiting up to timeoutMs for all of them to arrive.
    size_t take(uint8_t* out, size_t count, int timeoutMs);
    // Drops everything queued.
    void clear();
    // True once after bytes were dropped because the queue was full.
    bool takeOverflow();

private:
    void run();
    void append(const uint8_t* data, size_t n);

    int fd_;
    int wake_[2] = {-1, -1};  // a byte in the pipe stops the thread
    mutable std::mutex m_;
    std::condition_variable arrived_;
    std::unique_ptr<uint8_t[]> ring_;  // left uninitialised: pages become resident only when used
    size_t head_ = 0, size_ = 0;
    bool hungUp_ = false;
    bool overflow_ = false;
    std::thread thread_;
};

}  // namespace hb::adapter
