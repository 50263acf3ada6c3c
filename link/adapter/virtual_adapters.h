// Virtual adapters: folders /tmp/hbridge-<uid>/adapters/<name>/ published by the
// board simulator, each holding `tty` (symlink to a pseudo-terminal),
// `description`, `info` and `eeprom`. Plain C++, shared by the program and the
// simulator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "link/adapter/adapter_driver.h"

namespace hb::adapter {

// /tmp/hbridge-<uid>/adapters for the current user.
std::string virtualAdapterRoot();
std::string virtualAdapterBase();  // /tmp/hbridge-<uid>

struct VirtualAdapter {
    std::string folder;       // the adapter's folder
    std::string tty;          // folder + "/tty"
    std::string description;  // contents of `description`, line end removed
};

// A folder we may trust: a real directory (not a symlink) owned by uid that
// neither group nor others can write to.
bool trustedDirectory(const std::string& path, uid_t uid);

// Liveness of a published adapter. Its publisher holds an exclusive lock on the
// folder's `alive` file for as long as it lives, and writes into that file the
// terminal its `tty` leads to. A folder left by a publisher that died (killed,
// crashed, power lost) has no lock holder, and its terminal number may by now
// belong to a terminal the user opened: such a folder is never opened.
inline constexpr const char* kAliveFile = "alive";
// The publisher's side: takes the lock (waiting a moment for a program that is
// only looking). Returns the descriptor to keep open for the publisher's whole
// life, or -1: with errno EWOULDBLOCK when a live publisher holds the folder.
int takePublisherLock(const std::string& folder);
// The publisher's side: records the terminal that `tty` now leads to.
bool recordServedTerminal(int lockFd, const std::string& terminal);
// The program's side: a live publisher holds the folder and serves the terminal
// its `tty` leads to.
bool publisherServes(const std::string& folder);

// The largest EEPROM user area a virtual adapter may have, in bytes.
inline constexpr uint32_t kMaxEepromSize = 4096;
// The largest `description` or `info` file that is read.
inline constexpr size_t kMaxSmallFile = 4096;

// The published adapters under root that pass the safety checks: trusted root
// and parents, trusted adapter folder, a live publisher serving it, and a `tty`
// that leads to a character device.
std::vector<VirtualAdapter> listVirtualAdapters(const std::string& root, uid_t uid);

// A number written with digits only (base 10 or 16, either case), at most
// maxDigits of them and at most 32 bits; nullopt for anything else.
std::optional<uint32_t> strictNumber(const std::string& text, int base, size_t maxDigits);

// Parses the `info` file: lines type=<decimal>, id=<up to 8 hex digits>,
// serial=<text>. A value that is not a number in range is absent.
DeviceInfo parseInfo(const std::string& text);
std::string formatInfo(const DeviceInfo& info);

// Reads a whole small regular file (not a link, not a FIFO, at most maxSize
// bytes) without blocking; nullopt when it cannot be read or is anything else.
std::optional<std::string> readSmallFile(const std::string& path, size_t maxSize = kMaxSmallFile);

}  // namespace hb::adapter
