// Virtual adapters: folders /tmp/hbridge-<uid>/adapters/<name>/ published by the
// board simulator, each holding `tty` (symlink to a pseudo-terminal),
// `description`, `info` and `eeprom`. Plain C++, shared by the program and the
// simulator.
#pragma once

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

// The published adapters under root that pass the safety checks: trusted root
// and parents, trusted adapter folder, and a `tty` that leads to a character device.
std::vector<VirtualAdapter> listVirtualAdapters(const std::string& root, uid_t uid);

// Parses the `info` file: lines type=<n>, id=<8 hex digits>, serial=<text>.
DeviceInfo parseInfo(const std::string& text);
std::string formatInfo(const DeviceInfo& info);

// A serial port as the system describes it.
struct PortCandidate {
    std::string location;     // device path
    std::string description;  // USB product description
};

// The index of the first port whose description equals the one asked for.
std::optional<size_t> findPortByDescription(const std::vector<PortCandidate>& ports,
                                                   const std::string& description);

// Reads a whole small file; nullopt when it cannot be read.
std::optional<std::string> readSmallFile(const std::string& path);

}  // namespace hb::adapter
