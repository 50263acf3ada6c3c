// Writing a file so that a failure never damages what was there: the bytes go to
// a temporary file beside the target, which is then renamed over it. Saving over
// a symbolic link writes the file it leads to and keeps the link; a file being
// replaced keeps its permission bits; a new file follows the user's umask. When
// the folder cannot take a temporary file but the file itself is writable, the
// file is written in place (then a failure may leave it incomplete, and the
// message says so). Plain C++, for every file the program saves.
#pragma once

#include <string>

namespace hb {

struct WriteResult {
    bool ok = false;
    std::string error;  // the message to show when not ok
};

WriteResult writeFileSafely(const std::string& path, const std::string& bytes);

}  // namespace hb
