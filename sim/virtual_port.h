// The simulator's side of a virtual adapter: a pseudo-terminal published as
// /tmp/hbridge-<uid>/adapters/<name>/ with `tty`, `description`, `info` and `eeprom`.
#pragma once

#include <string>

#include "link/adapter/adapter_driver.h"
#include "link/adapter/virtual_adapters.h"

namespace hb::sim {

class VirtualPort {
public:
    VirtualPort() = default;
    ~VirtualPort();
    VirtualPort(const VirtualPort&) = delete;
    VirtualPort& operator=(const VirtualPort&) = delete;

    // Creates the pseudo-terminal and publishes the folder; false with a reason on failure.
    // root: the folder that holds the adapters (the user's standard one by default).
    bool open(const std::string& description, const adapter::DeviceInfo& info, size_t eepromSize, std::string* error,
              const std::string& root = adapter::virtualAdapterRoot());
    // Removes the folder and closes the terminal.
    void close();

    int masterFd() const { return master_; }
    const std::string& folder() const { return folder_; }
    const std::string& slavePath() const { return slavePath_; }

private:
    int master_ = -1;
    int slave_ = -1;  // kept open so the terminal stays usable while no program is attached
    int lock_ = -1;   // the folder's publisher lock, held while the folder is ours
    std::string folder_;
    std::string slavePath_;
};

// The folder name for a description, reversible so that two descriptions never
// share a folder: letters, digits, '.' and '-' stay, every other byte becomes
// %XX (upper-case hex), and so does a leading '.' (no hidden, "." or ".." folder).
std::string adapterFolderName(const std::string& description);

// The longest folder name the file system takes (NAME_MAX).
inline constexpr size_t kMaxFolderName = 255;

// Why a description cannot be published, or "" when it can: it must not be
// empty, must be UTF-8 text without a line break or a control character, and its
// folder name must fit in kMaxFolderName bytes.
std::string descriptionProblem(const std::string& description);

}  // namespace hb::sim
