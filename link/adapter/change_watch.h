// Tells when the adapters there are may have changed, so that a program waiting
// for one looks only then and not on every tick. It watches folders with
// inotify: the device folder (/dev, where serial ports come and go) and the
// virtual-adapter folder with each adapter folder in it. A folder that does not
// exist yet is watched through its nearest existing parent, for its own name
// only. After a change, looks stay due for a short while (a simulator publishes
// its folder in several steps); and a slow fallback makes a look due now and
// then whatever happened (containers without device events, a full event queue).
// Plain C++, Linux.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace hb::adapter {

class ChangeWatch {
public:
    struct Folder {
        std::string path;
        bool withSubfolders = false;  // also watch the folders inside (published adapters)
        bool contentWrites = false;   // writes to files count (not for /dev: /dev/null would)
    };
    static constexpr int kFallbackMs = 2000;
    static constexpr int kSettleMs = 1000;

    explicit ChangeWatch(std::vector<Folder> folders, int fallbackMs = kFallbackMs, int settleMs = kSettleMs);
    ~ChangeWatch();
    ChangeWatch(const ChangeWatch&) = delete;
    ChangeWatch& operator=(const ChangeWatch&) = delete;

    // A look is due: something changed in a watched folder (or did so a moment
    // ago), the fallback time has passed since the last look, or the system gave
    // no watch. Never blocks.
    bool due();
    // The caller is about to look: what changed so far is taken as seen, and the
    // fallback time starts again.
    void looked();
    // Blocks until a look is due or timeoutMs have passed; true when due.
    bool wait(int timeoutMs);

    // The inotify descriptor (for a caller's own poll loop), or -1.
    int fd() const { return fd_; }

private:
    using Clock = std::chrono::steady_clock;
    void rewatch();
    bool drain();  // reads pending events; true when one of them matters

    struct Watch {
        size_t folder;     // index into folders_
        std::string only;  // "": every name counts; otherwise the one name that leads to the folder
    };
    std::vector<Folder> folders_;
    int fd_ = -1;
    std::map<int, Watch> watches_;
    int fallbackMs_, settleMs_;
    Clock::time_point lastLook_{}, lastChange_{};
    bool changedSinceLook_ = true;  // the first look is always due
};

}  // namespace hb::adapter
