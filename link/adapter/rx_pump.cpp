#include "link/adapter/rx_pump.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

namespace hb::adapter {
namespace {

// After a read the thread rests this long before it looks again, so a flood of
// small writes is taken in a few reads, not one wake-up per write. A tty holds
// about 4 KB, which a 921600-baud line fills in 44 ms: the rest is a quarter of that.
constexpr int kRestMs = 10;
constexpr size_t kCompactFrom = 64 * 1024, kCompactUpTo = 4096;

}  // namespace

RxPump::RxPump(int fd) : fd_(fd), ring_(new uint8_t[kCapacity]) {
    if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
        hungUp_ = true;  // cannot run: the adapter reads as gone
        return;
    }
    thread_ = std::thread([this] { run(); });
}

RxPump::~RxPump() {
    if (thread_.joinable()) {
        const char stop = 1;
        (void)!::write(wake_[1], &stop, 1);
        thread_.join();
    }
    for (int fd : wake_)
        if (fd >= 0) ::close(fd);
}

void RxPump::run() {
    std::vector<uint8_t> chunk(64 * 1024);
    for (;;) {
        pollfd p[2] = {{fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(p, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (p[1].revents) return;
        bool gone = (p[0].revents & (POLLERR | POLLNVAL)) != 0;
        if (p[0].revents & (POLLIN | POLLHUP)) {
            for (;;) {
                const ssize_t n = ::read(fd_, chunk.data(), chunk.size());
                if (n > 0) {
                    append(chunk.data(), static_cast<size_t>(n));
                    if (static_cast<size_t>(n) < chunk.size()) break;
                    continue;
                }
                if (n < 0 && errno == EINTR) continue;
                if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
                gone = true;  // end of file or an error such as EIO: the other side is gone
                break;
            }
        }
        if (gone) break;
        pollfd rest{wake_[0], POLLIN, 0};
        if (::poll(&rest, 1, kRestMs) > 0) return;
    }
    std::lock_guard<std::mutex> lock(m_);
    hungUp_ = true;
    arrived_.notify_all();
}

void RxPump::append(const uint8_t* data, size_t n) {
    std::lock_guard<std::mutex> lock(m_);
    const size_t room = kCapacity - size_;
    if (n > room) {
        overflow_ = true;  // the newest bytes go: what is queued stays in order
        n = room;
    }
    for (size_t done = 0; done < n;) {
        const size_t tail = (head_ + size_) % kCapacity;
        const size_t piece = std::min(n - done, kCapacity - tail);
        std::memcpy(ring_.get() + tail, data + done, piece);
        size_ += piece;
        done += piece;
    }
    arrived_.notify_all();
}

size_t RxPump::queued() const {
    std::lock_guard<std::mutex> lock(m_);
    return size_;
}

bool RxPump::hungUp() const {
    std::lock_guard<std::mutex> lock(m_);
    return hungUp_;
}

size_t RxPump::take(uint8_t* out, size_t count, int timeoutMs) {
    std::unique_lock<std::mutex> lock(m_);
    arrived_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return size_ >= count || hungUp_; });
    const size_t n = std::min(count, size_);
    for (size_t done = 0; done < n;) {
        const size_t piece = std::min(n - done, kCapacity - head_);
        std::memcpy(out + done, ring_.get() + head_, piece);
        head_ = (head_ + piece) % kCapacity;
        size_ -= piece;
        done += piece;
    }
    // Keep the queue at the front of the ring while it is short, so the ring's far
    // pages are never touched by a steady stream that is read every tick.
    if (size_ == 0) {
        head_ = 0;
    } else if (head_ >= kCompactFrom && size_ <= kCompactUpTo && head_ + size_ <= kCapacity) {
        std::memmove(ring_.get(), ring_.get() + head_, size_);
        head_ = 0;
    }
    return n;
}

void RxPump::clear() {
    std::lock_guard<std::mutex> lock(m_);
    head_ = size_ = 0;
}

bool RxPump::takeOverflow() {
    std::lock_guard<std::mutex> lock(m_);
    const bool was = overflow_;
    overflow_ = false;
    return was;
}

}  // namespace hb::adapter
