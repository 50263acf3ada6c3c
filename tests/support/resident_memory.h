// The resident memory of this process in kB, from /proc/self/status (0 when unknown).
#pragma once

#include <fstream>
#include <string>

namespace hb::test {

inline long residentKb() {
    std::ifstream f("/proc/self/status");
    std::string key;
    long kb = 0;
    while (f >> key)
        if (key == "VmRSS:") return (f >> kb) ? kb : 0;
    return 0;
}

}  // namespace hb::test
