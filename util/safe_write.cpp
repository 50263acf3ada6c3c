#include "util/safe_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace hb {
namespace {

std::string reason(int e) { return std::strerror(e); }

std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a path finally names: symbolic links followed, also when the last
// one leads to a file that does not exist yet.
std::string finalTarget(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        const ssize_t n = readlink(path.c_str(), target.data(), target.size());
        if (n <= 0) return path;
        target.resize(static_cast<size_t>(n));
        path = target[0] == '/' ? target : folderOf(path) + "/" + target;
    }
    return path;
}

// The process's umask, read without changing it (other threads may create files).
mode_t currentUmask() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "Umask:") {
            std::string value;
            status >> value;
            return static_cast<mode_t>(std::strtoul(value.c_str(), nullptr, 8));
        }
        status.ignore(4096, '\n');
    }
    const mode_t m = umask(022);
    umask(m);
    return m;
}

bool writeAll(int fd, const std::string& bytes, off_t at = -1) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t w = at < 0 ? ::write(fd, bytes.data() + done, bytes.size() - done)
                                 : ::pwrite(fd, bytes.data() + done, bytes.size() - done, at + static_cast<off_t>(done));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            if (w == 0) errno = EIO;
            return false;
        }
        done += static_cast<size_t>(w);
    }
    return true;
}

// The system's reason as a sentence of its own.
std::string sentence(int e) { return reason(e) + "."; }

std::string notRegular(mode_t mode) { return S_ISDIR(mode) ? "It is a folder, not a file." : "It is not a regular file."; }

WriteResult failed(const char* what, const std::string& path, const std::string& why, const std::string& more = "") {
    return {false, std::string(what) + " file \"" + path + "\". " + why + (more.empty() ? "" : " " + more)};
}

// Reads a whole open file from its start; false on a read error.
bool readAll(int fd, std::string* out) {
    char buf[65536];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, buf, sizeof buf, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        out->append(buf, static_cast<size_t>(n));
        at += n;
    }
}

// The folder takes no new file, but the file itself may be written: in place.
// Room for the new bytes is claimed before the old ones are touched, and the old
// bytes are put back when the write fails anyway, so a failed save never leaves
// less than was there.
WriteResult writeInPlace(const std::string& shown, const std::string& target, const std::string& bytes, int whyNot) {
    const int fd = ::open(target.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return failed("Cannot create", shown, sentence(whyNot));
    struct stat st {};
    std::string old;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !readAll(fd, &old)) {
        ::close(fd);
        return failed("Cannot create", shown, sentence(whyNot));
    }
    const std::string kept = "The file was left as it was.";
    if (bytes.size() > old.size()) {
        const int e = posix_fallocate(fd, 0, static_cast<off_t>(bytes.size()));
        if (e != 0) {
            // Nothing was written: the file keeps its bytes and its times.
            struct stat now {};
            if (fstat(fd, &now) == 0 && now.st_size != st.st_size) (void)::ftruncate(fd, st.st_size);
            ::close(fd);
            return failed("Cannot write", shown, sentence(e), kept);
        }
    }
    bool ok = writeAll(fd, bytes, 0) && ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 && ::fsync(fd) == 0;
    const int e = errno;
    if (!ok) {
        const bool restored =
            writeAll(fd, old, 0) && ::ftruncate(fd, static_cast<off_t>(old.size())) == 0 && ::fsync(fd) == 0;
        ::close(fd);
        return failed("Cannot write", shown, sentence(e), restored ? kept : "The file may now be incomplete.");
    }
    if (::close(fd) != 0) return failed("Cannot write", shown, sentence(errno), "The file may now be incomplete.");
    return {true, {}};
}

// Where a save's new file goes and what it replaces, or why the target cannot be replaced.
struct Target {
    std::string path;        // the file the name finally leads to
    bool exists = false;
    struct stat st {};
    std::string refusal;     // a sentence; empty when the target may be replaced
};

Target inspect(const std::string& path) {
    Target t;
    t.path = finalTarget(path);
    t.exists = ::stat(t.path.c_str(), &t.st) == 0;
    struct stat link {};
    if (!t.exists && errno == ELOOP) t.refusal = "Its symbolic links lead round in a circle.";
    else if (t.exists && !S_ISREG(t.st.st_mode)) t.refusal = notRegular(t.st.st_mode);
    else if (!t.exists && ::lstat(t.path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
        t.refusal = "Its symbolic links lead round in a circle.";
    return t;
}

// A new file beside the target, with the mode the target has or a new file gets.
int makeNewFile(const Target& t, std::string* tmp) {
    *tmp = folderOf(t.path) + "/.hbridge-save-XXXXXX";
    const int fd = mkostemp(tmp->data(), O_CLOEXEC);
    if (fd >= 0) fchmod(fd, t.exists ? (t.st.st_mode & 07777) : (0666 & ~currentUmask()));
    return fd;
}

}  // namespace

WriteResult writeFileSafely(const std::string& path, const std::string& bytes) {
    const Target t = inspect(path);
    if (!t.refusal.empty()) return failed("Cannot write", path, t.refusal);
    std::string tmp;
    const int fd = makeNewFile(t, &tmp);
    if (fd < 0) {
        const int e = errno;
        if (t.exists && (e == EACCES || e == EPERM) && access(t.path.c_str(), W_OK) == 0)
            return writeInPlace(path, t.path, bytes, e);
        return failed("Cannot create", path, sentence(e));
    }
    bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
    int e = errno;
    if (::close(fd) != 0 && ok) ok = false, e = errno;
    const std::string kept = t.exists ? "The file was left as it was." : "";
    if (!ok) {
        ::unlink(tmp.c_str());
        return failed("Cannot write", path, sentence(e), kept);
    }
    if (::rename(tmp.c_str(), t.path.c_str()) != 0) {
        e = errno;
        ::unlink(tmp.c_str());
        return failed("Cannot create", path, sentence(e), kept);
    }
    return {true, {}};
}

SafeStream::~SafeStream() { discard(); }

bool SafeStream::open(const std::string& path, const Refuse& refuse) {
    discard();
    shown_ = path;
    error_.clear();
    const Target t = inspect(path);
    std::string refusal = t.refusal;
    if (refusal.empty() && t.exists && refuse.ino != 0 && t.st.st_dev == refuse.dev && t.st.st_ino == refuse.ino)
        refusal = refuse.why;
    if (refusal.empty() && t.exists && refuse.linkedFile && t.st.st_nlink > 1)
        refusal = "It has more than one name (hard links), and the other names would keep the old content.";
    if (!refusal.empty()) {
        error_ = failed("Cannot write", path, refusal).error;
        return false;
    }
    target_ = t.path;
    existed_ = t.exists;
    fd_ = makeNewFile(t, &tmp_);
    if (fd_ < 0) {
        error_ = failed("Cannot create", path, sentence(errno)).error;
        tmp_.clear();
        return false;
    }
    return true;
}

bool SafeStream::write(const std::string& bytes) {
    if (fd_ < 0) return false;
    if (writeAll(fd_, bytes)) return true;
    const int e = errno;
    discard();
    error_ = failed("Cannot write", shown_, sentence(e), existed_ ? "The file was left as it was." : "").error;
    return false;
}

bool SafeStream::commit() {
    if (fd_ < 0) return false;
    bool ok = ::fsync(fd_) == 0;
    int e = errno;
    if (::close(fd_) != 0 && ok) ok = false, e = errno;
    fd_ = -1;
    if (ok && ::rename(tmp_.c_str(), target_.c_str()) != 0) ok = false, e = errno;
    if (!ok) {
        ::unlink(tmp_.c_str());
        error_ = failed("Cannot write", shown_, sentence(e), existed_ ? "The file was left as it was." : "").error;
    }
    tmp_.clear();
    return ok;
}

void SafeStream::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!tmp_.empty()) ::unlink(tmp_.c_str());
    tmp_.clear();
}

}  // namespace hb
