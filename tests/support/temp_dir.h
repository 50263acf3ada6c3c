// A fresh folder under /tmp for one test, removed with everything in it when the
// test ends. `path` is empty when the folder could not be made.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace hb::test {

class TempDir {
public:
    explicit TempDir(const std::string& prefix) {
        std::string tmpl = "/tmp/" + prefix + "-XXXXXX";
        if (mkdtemp(tmpl.data())) path = tmpl;
    }
    ~TempDir() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string path;
};

}  // namespace hb::test
