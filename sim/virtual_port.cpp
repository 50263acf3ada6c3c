/*
 * Publishes a simulated serial adapter on disk. `open` first checks the description. It then
 * creates a raw pseudo-terminal and makes private folders for the root's parent, the root and one
 * folder per description. It takes that folder's publisher lock and writes `description`, `info`
 * and a zero-filled `eeprom`. Last, it records the served terminal and links `tty` to the
 * terminal's slave. `close` removes those files and the folder while still holding the lock, then
 * releases it and closes both terminal ends. A description refused by `descriptionProblem` returns
 * before anything is created.
 */
#include "sim/virtual_port.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "link/adapter/virtual_adapters.h"
#include "util/format.h"
#include "util/utf8.h"

namespace hb::sim {
namespace {

// Makes sure dir exists as a private folder of ours.
bool ensurePrivateDir(const std::string& dir, std::string* error) {
    // An already existing folder is not an error here. Whether any folder, new or old, may be used
    // is decided by `trustedDirectory` for the current uid.
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        *error = dir + ": " + std::strerror(errno);
        return false;
    }
    if (!adapter::trustedDirectory(dir, getuid())) {
        *error = dir + " is not a private folder of this user";
        return false;
    }
    return true;
}

bool writeFile(const std::string& path, const std::string& data, std::string* error) {
    // The data goes to a sibling `.tmp` file that is then renamed over `path`. A reader of `path`
    // therefore sees either the old or the complete new content.
    const std::string tmp = path + ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f.write(data.data(), static_cast<std::streamsize>(data.size()));
        // A stream that failed to open also fails this check, because writing to it sets its fail
        // state.
        if (!f) {
            *error = tmp + ": cannot write";
            return false;
        }
    }
    if (rename(tmp.c_str(), path.c_str()) != 0) {
        *error = path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace

// `"a/b"` gives `"a%2Fb"`. `'%'` is encoded too, so `"a%2Fb"` gives `"a%252Fb"` and the two never
// meet. A `'.'` stays except at index 0, so `"."` gives `"%2E"` and `".."` gives `"%2E."`.
std::string adapterFolderName(const std::string& description) {
    std::string name;
    for (size_t i = 0; i < description.size(); ++i) {
        const auto c = static_cast<unsigned char>(description[i]);
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                          (c == '.' && i > 0);
        if (keep) {
            name += static_cast<char>(c);
        } else {
            name += '%';
            appendHex(name, c);
        }
    }
    return name;
}

// Checks run in order: empty, then each code point decoded by `utf8At` (a length of 0 means the
// bytes are not valid UTF-8), then the encoded length.
std::string descriptionProblem(const std::string& description) {
    if (description.empty()) return "the adapter description is empty";
    for (size_t i = 0; i < description.size();) {
        const auto [cp, length] = utf8At(description, i);
        if (length == 0) return "the adapter description is not UTF-8 text";
        i += length;
        // C0 and C1 controls, DEL, and the Unicode line and paragraph separators.
        if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029)
            return "the adapter description holds a line break or a control character";
    }
    // The length is measured after encoding because each escaped byte triples. 85 `'_'` give 255
    // bytes and pass; adding one `'x'` gives 256 and is refused.
    const size_t length = adapterFolderName(description).size();
    if (length > kMaxFolderName)
        return format("the adapter description is too long: its folder name would take %zu bytes, at most %zu; "
                      "a letter, a digit, '.' or '-' takes one byte there, every other byte three (%%XX)",
                      length, kMaxFolderName);
    return "";
}

VirtualPort::~VirtualPort() { close(); }

bool VirtualPort::open(const std::string& description, const adapter::DeviceInfo& info, size_t eepromSize,
                       std::string* error, const std::string& root) {
    if (const std::string problem = descriptionProblem(description); !problem.empty()) {
        *error = problem;
        return false;
    }
    // `O_NOCTTY` keeps the terminal from becoming this process's controlling terminal.
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
        *error = std::string("pseudo-terminal: ") + std::strerror(errno);
        return false;
    }
    // `ptsname` returns a shared buffer, so its text is copied into `slavePath_` before anything
    // else can overwrite it.
    slavePath_ = ptsname(master_);
    slave_ = ::open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0) {
        *error = slavePath_ + ": " + std::strerror(errno);
        return false;
    }
    // The line discipline is set on the slave side: raw bytes at 19200 baud, so frames pass
    // unchanged to whoever opens `tty`.
    termios t{};
    tcgetattr(slave_, &t);
    cfmakeraw(&t);
    cfsetspeed(&t, B19200);
    tcsetattr(slave_, TCSANOW, &t);
    // Nonblocking master, so reading it returns at once when nothing was written.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);

    // Parent of the root, e.g. `/tmp/x/adapters` gives `/tmp/x`. A root without `'/'` makes `base`
    // equal to `root`.
    const std::string base = root.substr(0, root.find_last_of('/'));
    if (!ensurePrivateDir(base, error) || !ensurePrivateDir(root, error)) return false;
    const std::string folder = root + "/" + adapterFolderName(description);
    if (!ensurePrivateDir(folder, error)) return false;
    // A live simulator holds its folder's lock for its whole life and keeps the
    // folder; a folder nobody holds was left by one that died, and is taken over.
    lock_ = adapter::takePublisherLock(folder);
    // `EWOULDBLOCK` marks a lock held by a live simulator. Any other errno is reported against the
    // lock file.
    if (lock_ < 0) {
        *error = errno == EWOULDBLOCK ? "adapter \"" + description +
                                            "\" is already published by another simulator; give this one another --name"
                                      : folder + "/" + adapter::kAliveFile + ": " + std::strerror(errno);
        return false;
    }
    // `folder_` is set only once the lock is held. A failure after this point is undone by
    // `close`, which the destructor calls.
    folder_ = folder;
    // Until the new terminal is recorded, the folder serves nothing.
    adapter::recordServedTerminal(lock_, "");
    const std::string tty = folder_ + "/tty";
    // A `tty` link left by a dead simulator is removed before the folder is refilled.
    unlink(tty.c_str());
    unlink((folder_ + "/pid").c_str());  // left by an older simulator
    if (!writeFile(folder_ + "/description", description + "\n", error) ||
        !writeFile(folder_ + "/info", adapter::formatInfo(info), error) ||
        !writeFile(folder_ + "/eeprom", std::string(eepromSize, '\0'), error))
        return false;
    // The terminal is recorded before `tty` appears, so a `tty` seen in a live
    // folder is served at once: waiting for it is waiting for the adapter.
    if (!adapter::recordServedTerminal(lock_, slavePath_)) {
        *error = folder_ + "/" + adapter::kAliveFile + ": " + std::strerror(errno);
        return false;
    }
    if (symlink(slavePath_.c_str(), tty.c_str()) != 0) {
        *error = tty + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

void VirtualPort::close() {
    if (lock_ >= 0) {
        // Only the simulator that holds the folder removes it, then lets go.
        for (const char* f : {"/tty", "/description", "/info", "/eeprom", "/alive"}) unlink((folder_ + f).c_str());
        rmdir(folder_.c_str());
        ::close(lock_);
        lock_ = -1;
    }
    folder_.clear();
    // The terminal ends close after the folder is gone, so no published `tty` points to a closed
    // terminal.
    if (slave_ >= 0) ::close(slave_), slave_ = -1;
    if (master_ >= 0) ::close(master_), master_ = -1;
}

}  // namespace hb::sim
