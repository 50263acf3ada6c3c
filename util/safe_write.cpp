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

bool writeAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            if (w == 0) errno = EIO;
            return false;
        }
        done += static_cast<size_t>(w);
    }
    return true;
}

WriteResult failed(const char* what, const std::string& path, int e, const char* more = "") {
    return {false, std::string(what) + " file \"" + path + "\". " + reason(e) + more};
}

// The folder takes no new file, but the file itself may be written: in place.
WriteResult writeInPlace(const std::string& shown, const std::string& target, const std::string& bytes, int whyNot) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return failed("Cannot create", shown, whyNot);
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return failed("Cannot create", shown, whyNot);
    }
    const bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
    const int e = errno;
    if (::close(fd) != 0 && ok) return failed("Cannot write", shown, errno, " The file may now be incomplete.");
    if (!ok) return failed("Cannot write", shown, e, " The file may now be incomplete.");
    return {true, {}};
}

}  // namespace

WriteResult writeFileSafely(const std::string& path, const std::string& bytes) {
    const std::string target = finalTarget(path);
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) return failed("Cannot write", path, EINVAL, " It is not a regular file.");

    std::string tmp = folderOf(target) + "/.hbridge-save-XXXXXX";
    const int fd = mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) {
        const int e = errno;
        if (exists && (e == EACCES || e == EPERM) && access(target.c_str(), W_OK) == 0)
            return writeInPlace(path, target, bytes, e);
        return failed("Cannot create", path, e);
    }
    const mode_t mode = exists ? (existing.st_mode & 07777) : (0666 & ~currentUmask());
    fchmod(fd, mode);
    bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
    int e = errno;
    if (::close(fd) != 0 && ok) ok = false, e = errno;
    if (!ok) {
        ::unlink(tmp.c_str());
        return failed("Cannot write", path, e);
    }
    if (::rename(tmp.c_str(), target.c_str()) != 0) {
        e = errno;
        ::unlink(tmp.c_str());
        return failed("Cannot create", path, e);
    }
    return {true, {}};
}

}  // namespace hb
