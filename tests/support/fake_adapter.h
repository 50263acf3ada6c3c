// A scripted adapter for tests: bytes queued for reception, a failure switch
// per operation, a record of every write and of every call.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "link/adapter/adapter_driver.h"
#include "link/protocol.h"

namespace hb::test {

// Each enumerator names one driver operation, so a test can make just that operation fail through
// failing and read how often it ran from calls.
enum class Op {
    Open, Close, SetBaudRate, SetDataCharacteristics, SetFlowControl, Purge, GetStatus,
    GetQueueStatus, Read, Write, GetDeviceInfo, EeSize, EeRead, EeWrite
};

class FakeAdapter : public adapter::AdapterDriver {
public:
    // When false, openByDescription reports kDeviceNotFound and hands out no handle.
    bool present = true;                 // whether an adapter answers to the description
    std::set<Op> failing;                // operations that fail
    std::deque<uint8_t> rxQueue;         // bytes the board has sent
    std::vector<std::vector<uint8_t>> writes;  // every successful write, in order
    std::map<Op, int> calls;             // call count per operation
    std::function<void(const std::vector<uint8_t>&)> onWrite;  // e.g. a board answering
    // Only the reported count changes: write still records all n bytes in writes and passes them
    // to onWrite, so shortWrite 3 on a 5-byte frame stores five bytes but reports three.
    uint32_t shortWrite = 0;             // when nonzero, writes report this many bytes
    // getStatus hands these flags out once and then resets them to zero.
    uint32_t events = 0;  // event flags the next status reports
    adapter::DeviceInfo info{0, 0x48420001, "FAKE0001", "H-Bridge"};
    std::vector<uint8_t> eeprom = std::vector<uint8_t>(64, 0);
    std::string openedDescription;
    int32_t baud = 0;
    uint8_t dataBits = 0, stopBits = 0, parity = 0;

    void queue(std::initializer_list<uint8_t> bytes) { rxQueue.insert(rxQueue.end(), bytes); }
    void queue(const proto::Frame& f) { rxQueue.insert(rxQueue.end(), f.begin(), f.end()); }
    // A board that answers the test frame with marker, signature and revision.
    void answerBoardTest(uint8_t revision = 12) {
        // Replaces any earlier onWrite; the answer is queued during the write itself, so the very
        // next read can already find it.
        onWrite = [this, revision](const std::vector<uint8_t>& w) {
            if (w.size() == 5 && std::equal(w.begin(), w.end(), proto::kBoardTestFrame.begin()))
                queue({0x7F, 0x34, 0x43, 0x54, revision});
        };
    }
    // Writes of any length other than five bytes are left out.
    std::vector<proto::Frame> frames() const {
        std::vector<proto::Frame> out;
        for (const auto& w : writes)
            if (w.size() == 5) out.push_back({w[0], w[1], w[2], w[3], w[4]});
        return out;
    }
    // Looks only at the most recent handle opened, so an older handle that is still open does not
    // count.
    bool isOpen() const { return open_.count(current_) != 0; }

    int openByDescription(const std::string& d, adapter::Handle* h) override {
        ++calls[Op::Open];
        openedDescription = d;
        // The call is counted and the description recorded even when the open fails; a failed open
        // leaves *h untouched.
        if (!present || failing.count(Op::Open)) return adapter::kDeviceNotFound;
        *h = current_ = ++next_;
        open_.insert(current_);
        return adapter::kOk;
    }
    int close(adapter::Handle h) override {
        ++calls[Op::Close];
        // Close does not go through check, so putting Close in failing has no effect; closing an
        // unknown or already closed handle gives kBadHandle.
        return open_.erase(h) ? adapter::kOk : adapter::kBadHandle;
    }
    int setBaudRate(adapter::Handle h, int32_t b) override {
        if (int s = check(Op::SetBaudRate, h)) return s;
        baud = b;
        return adapter::kOk;
    }
    int setDataCharacteristics(adapter::Handle h, uint8_t bits, uint8_t stop, uint8_t par) override {
        if (int s = check(Op::SetDataCharacteristics, h)) return s;
        dataBits = bits, stopBits = stop, parity = par;
        return adapter::kOk;
    }
    int setFlowControl(adapter::Handle h, uint16_t, uint8_t, uint8_t) override {
        return check(Op::SetFlowControl, h);
    }
    int purge(adapter::Handle h, uint32_t mask) override {
        if (int s = check(Op::Purge, h)) return s;
        // Only the receive bit empties the queue; there is no transmit queue to clear.
        if (mask & adapter::kPurgeRx) rxQueue.clear();
        return adapter::kOk;
    }
    int getStatus(adapter::Handle h, uint32_t* rx, uint32_t* tx, uint32_t* ev) override {
        if (int s = check(Op::GetStatus, h)) return s;
        *rx = static_cast<uint32_t>(rxQueue.size()), *tx = 0, *ev = events;
        events = 0;  // reported once, as the adapter does
        return adapter::kOk;
    }
    int getQueueStatus(adapter::Handle h, uint32_t* rx) override {
        if (int s = check(Op::GetQueueStatus, h)) return s;
        *rx = static_cast<uint32_t>(rxQueue.size());
        return adapter::kOk;
    }
    int read(adapter::Handle h, uint8_t* buf, uint32_t n, uint32_t* got) override {
        *got = 0;
        if (int s = check(Op::Read, h)) return s;
        while (*got < n && !rxQueue.empty()) {
            buf[(*got)++] = rxQueue.front();
            rxQueue.pop_front();
        }
        return adapter::kOk;
    }
    int write(adapter::Handle h, const uint8_t* data, uint32_t n, uint32_t* written) override {
        *written = 0;
        if (int s = check(Op::Write, h)) return s;
        std::vector<uint8_t> w(data, data + n);
        writes.push_back(w);
        *written = shortWrite ? shortWrite : n;
        if (onWrite) onWrite(w);
        return adapter::kOk;
    }
    int getDeviceInfo(adapter::Handle h, adapter::DeviceInfo* out) override {
        if (int s = check(Op::GetDeviceInfo, h)) return s;
        *out = info;
        return adapter::kOk;
    }
    int eeUserAreaSize(adapter::Handle h, uint32_t* size) override {
        if (int s = check(Op::EeSize, h)) return s;
        *size = static_cast<uint32_t>(eeprom.size());
        return adapter::kOk;
    }
    int eeUserAreaRead(adapter::Handle h, uint8_t* buf, uint32_t n, uint32_t* got) override {
        *got = 0;
        if (int s = check(Op::EeRead, h)) return s;
        while (*got < n && *got < eeprom.size()) buf[*got] = eeprom[*got], ++*got;
        return adapter::kOk;
    }
    int eeUserAreaWrite(adapter::Handle h, const uint8_t* data, uint32_t n) override {
        if (int s = check(Op::EeWrite, h)) return s;
        // Replaces the whole EEPROM with the n bytes, so its size becomes n and eeUserAreaSize
        // then reports n.
        eeprom.assign(data, data + n);
        return adapter::kOk;
    }

private:
    // The call is counted before anything else, so refused calls count too; a bad handle is
    // reported ahead of a failing operation.
    int check(Op op, adapter::Handle h) {
        ++calls[op];
        if (!open_.count(h)) return adapter::kBadHandle;
        if (failing.count(op)) return adapter::kIoError;
        return adapter::kOk;
    }
    adapter::Handle next_ = 0, current_ = 0;
    std::set<adapter::Handle> open_;
};

}  // namespace hb::test
