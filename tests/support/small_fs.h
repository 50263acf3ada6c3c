// A small file system of its own for one test (tmpfs, mounted when the test runs
// as root and may mount), so a full disk is a real one. `path` is empty when no
// such file system could be made; the test then skips.
#pragma once

#include <sys/mount.h>
#include <unistd.h>

#include <string>

#include "temp_dir.h"

namespace hb::test {

class SmallFs {
public:
    explicit SmallFs(int kilobytes) {
        if (geteuid() != 0 || dir_.path.empty()) return;
        const std::string size = "size=" + std::to_string(kilobytes) + "k,mode=0755";
        if (::mount("tmpfs", dir_.path.c_str(), "tmpfs", 0, size.c_str()) == 0) path = dir_.path;
    }
    ~SmallFs() {
        if (!path.empty()) ::umount2(path.c_str(), MNT_DETACH);
    }
    SmallFs(const SmallFs&) = delete;
    SmallFs& operator=(const SmallFs&) = delete;

    std::string path;

private:
    TempDir dir_{"hbridge-smallfs"};
};

}  // namespace hb::test
