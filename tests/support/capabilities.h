// Runs part of a test as an ordinary user would: without a capability root has
// (CAP_SYS_ADMIN lets root open a terminal in exclusive mode, CAP_DAC_OVERRIDE
// lets it open a file whatever its mode). Capabilities belong to the calling
// thread; the effective set is restored when the object goes. Without the
// capability in the first place (an ordinary user) it does nothing.
#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace hb::test {

class WithoutCapabilities {
public:
    explicit WithoutCapabilities(std::initializer_list<int> caps) {
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        header_.pid = 0;
        if (syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        for (int cap : caps) lowered[cap / 32].effective &= ~(1u << (cap % 32));
        active_ = syscall(SYS_capset, &header_, lowered) == 0;
    }
    ~WithoutCapabilities() {
        if (active_) syscall(SYS_capset, &header_, saved_);
    }
    WithoutCapabilities(const WithoutCapabilities&) = delete;
    WithoutCapabilities& operator=(const WithoutCapabilities&) = delete;

private:
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
    bool active_ = false;
};

}  // namespace hb::test
