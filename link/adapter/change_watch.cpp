/*
 * Sets up a non-blocking inotify descriptor and keeps a map from each watch descriptor to the
 * folder it serves, plus the one name that counts when the watch sits on a parent. rewatch
 * rebuilds that map from scratch. drain reads every pending event, ignores those that do not
 * match, and calls rewatch when folders appear or vanish. due combines drain with the settle and
 * fallback timers, and looked resets them. wait sleeps in poll between due checks. Without a
 * descriptor every look is due.
 */
#include "link/adapter/change_watch.h"

#include <dirent.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace hb::adapter {
namespace {

// IN_ONLYDIR makes the watch fail on a path that is not a directory.
constexpr uint32_t kTreeEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF |
                                 IN_MOVE_SELF | IN_ONLYDIR;
constexpr uint32_t kWriteEvents = IN_CLOSE_WRITE | IN_MODIFY;

// lstat does not follow links, so a symlink to a folder is not taken as one.
bool isDirectory(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

ChangeWatch::ChangeWatch(std::vector<Folder> folders, int fallbackMs, int settleMs)
    : folders_(std::move(folders)), fallbackMs_(fallbackMs), settleMs_(settleMs) {
    // On failure fd_ is -1, and rewatch and drain then do nothing.
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    rewatch();
    lastLook_ = Clock::now();
}

ChangeWatch::~ChangeWatch() {
    if (fd_ >= 0) ::close(fd_);
}

void ChangeWatch::rewatch() {
    if (fd_ < 0) return;
    // Every watch is dropped and added again, so the map matches what exists now.
    for (const auto& [wd, w] : watches_) inotify_rm_watch(fd_, wd);
    watches_.clear();
    for (size_t i = 0; i < folders_.size(); ++i) {
        const Folder& f = folders_[i];
        const uint32_t mask = kTreeEvents | (f.contentWrites ? kWriteEvents : 0);
        if (isDirectory(f.path)) {
            const int wd = inotify_add_watch(fd_, f.path.c_str(), mask);
            if (wd >= 0) watches_[wd] = {i, ""};
            if (!f.withSubfolders) continue;
            if (DIR* dir = opendir(f.path.c_str())) {
                while (const dirent* e = readdir(dir)) {
                    const std::string name = e->d_name;
                    // Only one level of subfolders is watched, and plain files are skipped.
                    if (name == "." || name == ".." || !isDirectory(f.path + "/" + name)) continue;
                    const int sub = inotify_add_watch(fd_, (f.path + "/" + name).c_str(), mask);
                    if (sub >= 0) watches_[sub] = {i, ""};
                }
                closedir(dir);
            }
            continue;
        }
        // Not there yet: watch the nearest parent that is, for the next name on the way.
        std::string path = f.path;
        // E.g. for /a/b/c where only /a exists, /a/b is not a folder, so /a is watched for the
        // name "b". Parent watches get no write events.
        while (path.size() > 1) {
            const size_t slash = path.find_last_of('/');
            const std::string name = path.substr(slash + 1);
            const std::string parent = slash == 0 ? "/" : path.substr(0, slash);
            if (isDirectory(parent)) {
                const int wd = inotify_add_watch(fd_, parent.c_str(), kTreeEvents);
                if (wd >= 0) watches_[wd] = {i, name};
                break;
            }
            path = parent;
        }
    }
}

bool ChangeWatch::drain() {
    if (fd_ < 0) return false;
    bool matters = false, structure = false;
    // Events are read in place as inotify_event, so the buffer must have its alignment.
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        // The descriptor is non-blocking, so an empty queue ends the loop.
        if (n <= 0) break;
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            // Events were lost, so everything is treated as changed and rebuilt.
            if (e->mask & IN_Q_OVERFLOW) {
                matters = structure = true;
                continue;
            }
            const auto w = watches_.find(e->wd);
            if (w == watches_.end()) continue;
            const std::string name = e->len ? e->name : "";
            if (!w->second.only.empty() && name != w->second.only) continue;  // another file in a parent
            matters = true;
            // A matching name under a parent means more of the path exists. IN_IGNORED means the
            // kernel dropped a watch.
            if (!w->second.only.empty() || (e->mask & (IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                                       IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)))
                structure = true;
        }
    }
    // Folders appeared or went: watch what is there now.
    if (structure) rewatch();
    return matters;
}

bool ChangeWatch::due() {
    const auto now = Clock::now();
    if (fd_ < 0) return true;
    if (drain()) {
        changedSinceLook_ = true;
        lastChange_ = now;
    }
    if (changedSinceLook_) return true;
    // Looks stay due for settleMs after the last change, even after looked().
    if (now - lastChange_ < std::chrono::milliseconds(settleMs_)) return true;
    // E.g. with fallbackMs 2000 and no events, a look falls due 2000 ms after the last one.
    return now - lastLook_ >= std::chrono::milliseconds(fallbackMs_);
}

void ChangeWatch::looked() {
    // What happened before this look is seen by it (the caller looks after this call).
    if (drain()) lastChange_ = Clock::now();
    changedSinceLook_ = false;
    lastLook_ = Clock::now();
}

bool ChangeWatch::wait(int timeoutMs) {
    // A negative timeout acts as 0, so due is checked once.
    const auto end = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    for (;;) {
        if (due()) return true;
        const auto now = Clock::now();
        if (now >= end) return false;
        // Sleep until an event, the fallback look, or the caller's time-out.
        const auto fallbackAt = lastLook_ + std::chrono::milliseconds(fallbackMs_);
        const auto until = std::min(end, fallbackAt);
        // The added millisecond makes up for the truncation, so poll does not wake just before the
        // deadline and spin.
        const int ms = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count()) + 1;
        if (fd_ < 0) return true;
        pollfd p{fd_, POLLIN, 0};
        ::poll(&p, 1, std::max(ms, 1));
    }
}

}  // namespace hb::adapter
