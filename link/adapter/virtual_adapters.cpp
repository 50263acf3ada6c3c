#include "link/adapter/virtual_adapters.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "util/format.h"

namespace hb::adapter {

std::string virtualAdapterBase() { return format("/tmp/hbridge-%u", static_cast<unsigned>(getuid())); }

std::string virtualAdapterRoot() { return virtualAdapterBase() + "/adapters"; }

bool trustedDirectory(const std::string& path, uid_t uid) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == uid && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::optional<std::string> readSmallFile(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > 65536) {
        ::close(fd);
        return std::nullopt;
    }
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    ::close(fd);
    if (n < 0) return std::nullopt;
    return out;
}

namespace {

std::string firstLine(const std::string& s) {
    const auto end = s.find_first_of("\r\n");
    return end == std::string::npos ? s : s.substr(0, end);
}

}  // namespace

std::vector<VirtualAdapter> listVirtualAdapters(const std::string& root, uid_t uid) {
    std::vector<VirtualAdapter> out;
    const auto slash = root.find_last_of('/');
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
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::string folder = root + "/" + name;
        if (!trustedDirectory(folder, uid)) continue;
        const std::string tty = folder + "/tty";
        struct stat st {};
        if (stat(tty.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) continue;
        const auto desc = readSmallFile(folder + "/description");
        if (!desc) continue;
        out.push_back({folder, tty, firstLine(*desc)});
    }
    return out;
}

DeviceInfo parseInfo(const std::string& text) {
    DeviceInfo info;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "type")
            info.type = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
        else if (key == "id")
            info.id = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 16));
        else if (key == "serial")
            info.serial = value;
    }
    return info;
}

std::string formatInfo(const DeviceInfo& info) {
    return format("type=%u\nid=%08X\nserial=%s\n", info.type, info.id, info.serial.c_str());
}

std::optional<size_t> findPortByDescription(const std::vector<PortCandidate>& ports, const std::string& description) {
    for (size_t i = 0; i < ports.size(); ++i)
        if (ports[i].description == description) return i;
    return std::nullopt;
}

}  // namespace hb::adapter
