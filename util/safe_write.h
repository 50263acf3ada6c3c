// Writing a file so that a failure never damages what was there: the bytes go to
// a temporary file beside the target, which is then renamed over it. Saving over
// a symbolic link writes the file it leads to and keeps the link; a file being
// replaced keeps its permission bits; a new file follows the user's umask; only
// regular files are replaced. When the folder cannot take a temporary file but
// the file itself is writable, the file is written in place, with room for the
// new bytes claimed first and the old bytes put back when the write fails.
// Plain C++, for every file the program saves.
#pragma once

#include <sys/types.h>

#include <string>

namespace hb {

struct WriteResult {
    bool ok = false;
    std::string error;  // the message to show when not ok: whole sentences
};

WriteResult writeFileSafely(const std::string& path, const std::string& bytes);

// A file written piece by piece over a long time (a recording): the pieces go to
// a new file beside the target as they come, so another program can follow it,
// and that file replaces the target only at commit(). The target obeys the rules
// of writeFileSafely; a failure at any point leaves the target as it was. There
// is no in-place fallback: a folder that takes no new file is an error.
class SafeStream {
public:
    SafeStream() = default;
    ~SafeStream();  // a stream never committed is removed
    SafeStream(const SafeStream&) = delete;
    SafeStream& operator=(const SafeStream&) = delete;

    // What a target must not be, on top of the rules every save obeys.
    struct Refuse {
        bool linkedFile = false;  // a file with more than one name (hard links)
        dev_t dev = 0;            // the file with this device and inode number ...
        ino_t ino = 0;            // ... (for example the one being read); 0 = none
        std::string why;          // the sentence that says why, for that file
    };
    // Checks the target and creates the new file; false with error() set.
    bool open(const std::string& path, const Refuse& refuse);
    // Appends bytes; false once a write has failed (the stream is then dead).
    bool write(const std::string& bytes);
    // Replaces the target with what was written; false with error() set (the
    // target is then as it was and the new file is gone).
    bool commit();
    // Removes the new file and leaves the target as it was.
    void discard();

    const std::string& error() const { return error_; }
    const std::string& newFilePath() const { return tmp_; }

private:
    int fd_ = -1;
    std::string shown_, target_, tmp_, error_;
    bool existed_ = false;
};

}  // namespace hb
