/*
 * Finds the simulator-published adapters of one user, checks them, and reads their small text
 * files. listVirtualAdapters first checks the root and its parent with trustedDirectory. It then
 * keeps each subfolder, in sorted order, that publisherServes reports live and whose tty leads to
 * a character device, and reads its description with readSmallFile. Liveness is shared through
 * each folder's alive file: the publisher takes an exclusive flock with takePublisherLock and then
 * records its terminal with recordServedTerminal, while readers probe with a non-blocking shared
 * lock. parseInfo and formatInfo turn DeviceInfo into the key=value info text and back, with
 * strictNumber reading the numbers.
 */
#include "link/adapter/virtual_adapters.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "util/format.h"

namespace hb::adapter {

// For uid 1000 this gives /tmp/hbridge-1000, so each user has a separate base.
std::string virtualAdapterBase() { return format("/tmp/hbridge-%u", static_cast<unsigned>(getuid())); }

std::string virtualAdapterRoot() { return virtualAdapterBase() + "/adapters"; }

bool trustedDirectory(const std::string& path, uid_t uid) {
    struct stat st {};
    // lstat rather than stat, so a symlink to a directory fails S_ISDIR; a missing path also gives
    // false.
    if (lstat(path.c_str(), &st) != 0) return false;
    // A folder that group or others can write is refused even when uid owns it, since other users
    // could then add or replace entries in it.
    return S_ISDIR(st.st_mode) && st.st_uid == uid && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

namespace {

// Checks type and size on the descriptor that is read, not on a path that could change in between.
// The fstat size is only a first check: reading runs to end of file, so a file that grows past
// maxSize during the read still gives nullopt.
std::optional<std::string> readOpenFile(int fd, size_t maxSize) {
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) > maxSize)
        return std::nullopt;
    std::string out;
    char buf[4096];
    ssize_t n;
    // pread at offset out.size() leaves the descriptor's own offset alone, so a descriptor such as
    // the alive lock can be read without seeking.
    while ((n = ::pread(fd, buf, sizeof buf, static_cast<off_t>(out.size()))) > 0) {
        out.append(buf, static_cast<size_t>(n));
        if (out.size() > maxSize) return std::nullopt;  // grew while being read
    }
    // n == 0 is end of file; a read error discards everything read so far.
    if (n < 0) return std::nullopt;
    return out;
}

}  // namespace

std::optional<std::string> readSmallFile(const std::string& path, size_t maxSize) {
    // O_NOFOLLOW fails on a symlink in the last component. O_NONBLOCK keeps open from waiting on a
    // FIFO, which readOpenFile then refuses as not regular.
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    auto out = readOpenFile(fd, maxSize);
    ::close(fd);
    return out;
}

int takePublisherLock(const std::string& folder) {
    // Created with mode 0600 when absent; an alive that is a symlink makes open fail.
    const int fd = open((folder + "/" + kAliveFile).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    struct stat st {};
    // An existing alive must be a regular file owned by this user. Otherwise errno is EINVAL,
    // which callers can tell apart from a held lock.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid()) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    // A program that is looking holds a shared lock for a moment only; a live
    // publisher holds its exclusive lock for good.
    for (int attempt = 0; attempt < 25; ++attempt) {
        // 25 tries 20 ms apart give a reader about half a second to drop its brief shared lock;
        // any error other than EWOULDBLOCK stops the loop at once.
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
        if (errno != EWOULDBLOCK) break;
        usleep(20000);
    }
    // errno is saved around close so the caller still sees EWOULDBLOCK when a live publisher holds
    // the folder.
    const int e = errno;
    ::close(fd);
    errno = e;
    return -1;
}

bool recordServedTerminal(int lockFd, const std::string& terminal) {
    // Truncating first removes the tail of a longer earlier name. A short write counts as failure.
    if (ftruncate(lockFd, 0) != 0) return false;
    return pwrite(lockFd, terminal.data(), terminal.size(), 0) == static_cast<ssize_t>(terminal.size());
}

bool publisherServes(const std::string& folder) {
    const int fd = open((folder + "/" + kAliveFile).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    bool served = false;
    // A non-blocking shared lock succeeds only when nobody holds the exclusive one, so success
    // means the folder is abandoned. EWOULDBLOCK means a publisher holds it; any other error
    // leaves served false.
    if (flock(fd, LOCK_SH | LOCK_NB) == 0) {
        flock(fd, LOCK_UN);  // nobody holds it: the publisher is gone
    } else if (errno == EWOULDBLOCK) {
        char target[4096];
        const ssize_t n = readlink((folder + "/tty").c_str(), target, sizeof target);
        const auto terminal = readOpenFile(fd, kMaxSmallFile);
        // readlink adds no terminator, so the target is built from its length n. A tty leading to
        // /dev/pts/5 while alive records /dev/pts/4 is not served.
        served = n > 0 && terminal && *terminal == std::string(target, static_cast<size_t>(n));
    }
    ::close(fd);
    return served;
}

namespace {

std::string firstLine(const std::string& s) {
    // "Board\r\nx" gives "Board"; a text with neither CR nor LF is returned whole.
    const auto end = s.find_first_of("\r\n");
    return end == std::string::npos ? s : s.substr(0, end);
}

}  // namespace

std::vector<VirtualAdapter> listVirtualAdapters(const std::string& root, uid_t uid) {
    std::vector<VirtualAdapter> out;
    const auto slash = root.find_last_of('/');
    // A root without any slash yields an empty list.
    if (slash == std::string::npos || !trustedDirectory(root.substr(0, slash), uid) || !trustedDirectory(root, uid))
        return out;
    DIR* dir = opendir(root.c_str());
    if (!dir) return out;
    std::vector<std::string> names;
    while (dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    // Sorting makes the result independent of readdir order.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::string folder = root + "/" + name;
        if (!trustedDirectory(folder, uid) || !publisherServes(folder)) continue;
        const std::string tty = folder + "/tty";
        struct stat st {};
        // stat follows the tty symlink, so the check applies to the terminal it leads to.
        if (stat(tty.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) continue;
        const auto desc = readSmallFile(folder + "/description");
        if (!desc) continue;
        out.push_back({folder, tty, firstLine(*desc)});
    }
    return out;
}

std::optional<uint32_t> strictNumber(const std::string& s, int base, size_t maxDigits) {
    // The digit limit comes before any arithmetic. Eight hex digits top out at 0xFFFFFFFF, and ten
    // decimal digits (9999999999) still fit in 64 bits, so v cannot overflow before the 32-bit
    // check rejects it.
    if (s.empty() || s.size() > maxDigits) return std::nullopt;
    uint64_t v = 0;
    for (char c : s) {
        // No sign, blank or 0x prefix is accepted: "0x10" fails at 'x'.
        const int d = c >= '0' && c <= '9' ? c - '0'
                      : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : base == 16 && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                          : -1;
        if (d < 0) return std::nullopt;
        v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
    }
    if (v > 0xFFFFFFFFu) return std::nullopt;
    return static_cast<uint32_t>(v);
}

DeviceInfo parseInfo(const std::string& text) {
    DeviceInfo info;
    // These defaults stand for missing keys. Lines without '=' and unknown keys are skipped, and a
    // repeated key keeps its last value.
    info.type = kTypeUnknown;
    info.idKnown = false;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "type") {
            info.type = strictNumber(value, 10, 10).value_or(kTypeUnknown);
        } else if (key == "id") {
            const auto id = strictNumber(value, 16, 8);
            // A bad id line clears idKnown and sets id to 0, even after an earlier valid id line.
            info.idKnown = id.has_value();
            info.id = id.value_or(0);
        } else if (key == "serial") {
            info.serial = value;
        }
    }
    return info;
}

std::string formatInfo(const DeviceInfo& info) {
    std::string text = format("type=%u\n", info.type);
    // Eight upper-case hex digits, which strictNumber reads back with base 16 and at most 8
    // digits. Without idKnown no id line is written, so parseInfo leaves idKnown false.
    if (info.idKnown) text += format("id=%08X\n", info.id);
    return text + "serial=" + info.serial + "\n";
}

}  // namespace hb::adapter
