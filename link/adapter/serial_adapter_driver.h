// The production adapter: real USB-serial ports found by their USB product
// description, then virtual adapters published by the board simulator. I/O is
// POSIX termios on a non-blocking descriptor with short time-outs, so the
// user-interface thread never hangs on the adapter. Received bytes are drained
// in the background into a queue of the program's own (RxPump); queue status
// and reads work on that queue.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "link/adapter/adapter_driver.h"
#include "link/adapter/change_watch.h"
#include "link/adapter/ftdi_eeprom.h"
#include "link/adapter/rx_pump.h"
#include "link/adapter/usb_ports.h"
#include "link/adapter/virtual_adapters.h"

namespace hb::adapter {

// How the driver reaches real ports: listing them, and opening one for this
// program alone. Tests put a table of ports and answers in their place.
struct PortAccess {
    std::function<std::vector<PortCandidate>()> list;
    // The open, configured descriptor, or -1 with the reason in *why.
    std::function<int(const std::string& path, std::string* why)> open;
    // Folders in which a port appears or goes (/dev). With none, the ports are
    // listed on every open; with them, an open that found nothing lists again
    // only once something changed there or in the virtual-adapter folder.
    std::vector<std::string> changesIn{};
    // The EEPROM of a port's USB device (its sysfs folder), or nullptr with the
    // reason: the EEPROM user area of real adapters. None: not supported.
    std::function<std::unique_ptr<ftdi::EepromBus>(const std::string& usbFolder, std::string* why)> eeprom{};
};
// The system's ports (with what their USB descriptors say) and the real open.
PortAccess systemPorts();
// Why an adapter could not be opened, as the user is told.
inline constexpr const char* kNoPermission = "no permission: join the group dialout, or log in at the seat";
inline constexpr const char* kInUse = "in use by another program";

// Opens a serial device raw and non-blocking, for this program alone: locked
// (flock) and in exclusive mode (TIOCEXCL), so a second open fails with EBUSY.
int openSerialDevice(const std::string& path, std::string* why);
// Leaves exclusive mode and closes a descriptor from openSerialDevice.
void closeSerialDevice(int fd);

class SerialAdapterDriver : public AdapterDriver {
public:
    // root: where virtual adapters are published (the user's standard folder by default).
    explicit SerialAdapterDriver(std::string virtualRoot = virtualAdapterRoot(), PortAccess ports = systemPorts());
    ~SerialAdapterDriver() override;

    // Why the last openByDescription found no adapter: no adapter "<description>"
    // found, kInUse, kNoPermission, or another reason ("" after a successful open).
    std::string lastOpenError() const override { return lastOpenError_; }
    OpenFailure lastOpenFailure() const override;

    // How long a read may wait for bytes that are not queued yet, and a write for room.
    static constexpr int kReadTimeoutMs = 50;
    static constexpr int kWriteTimeoutMs = 200;

    // While no adapter with the description is there, a repeated call costs
    // next to nothing: it looks again only when serial devices or virtual
    // adapters changed, and every ChangeWatch::kFallbackMs in any case.
    int openByDescription(const std::string& description, Handle* handle) override;
    // Blocks until openByDescription is worth calling again (serial devices or
    // virtual adapters changed, or the fallback look is due) or timeoutMs have
    // passed; true in the first case. For programs that wait for an adapter.
    bool waitForAdapterChange(int timeoutMs);
    // How long a fallback look and the looks after a change wait (tests; the
    // defaults are ChangeWatch's).
    void setLookTimes(int fallbackMs, int settleMs);
    int close(Handle h) override;
    int setBaudRate(Handle h, int32_t baud) override;
    int setDataCharacteristics(Handle h, uint8_t dataBits, uint8_t stopBits, uint8_t parity) override;
    int setFlowControl(Handle h, uint16_t flow, uint8_t xon, uint8_t xoff) override;
    int purge(Handle h, uint32_t mask) override;
    int getStatus(Handle h, uint32_t* rxQueue, uint32_t* txQueue, uint32_t* events) override;
    int getQueueStatus(Handle h, uint32_t* rxQueue) override;
    int read(Handle h, uint8_t* buffer, uint32_t count, uint32_t* got) override;
    int write(Handle h, const uint8_t* data, uint32_t count, uint32_t* written) override;
    int getDeviceInfo(Handle h, DeviceInfo* info) override;
    int eeUserAreaSize(Handle h, uint32_t* size) override;
    int eeUserAreaRead(Handle h, uint8_t* buffer, uint32_t count, uint32_t* got) override;
    int eeUserAreaWrite(Handle h, const uint8_t* data, uint32_t count) override;
    // Why the last EEPROM operation on a real adapter failed ("" when it worked).
    std::string lastEepromError() const override { return lastEepromError_; }

private:
    struct Device {
        int fd = -1;
        bool isVirtual = false;
        std::string folder;  // virtual adapter folder
        std::string usbFolder;  // a real adapter's USB device in sysfs
        DeviceInfo info;
        std::unique_ptr<RxPump> rx;  // drains fd while the device is open
    };
    Device* find(Handle h);
    template <class Op>
    int onRealEeprom(const Device& d, Op op);

    std::string virtualRoot_;
    PortAccess ports_;
    std::unique_ptr<ChangeWatch> watch_;  // only with PortAccess::changesIn
    std::string nothingFor_;              // the description the last look found nothing for
    std::string lastOpenError_;
    std::string lastEepromError_;
    std::map<Handle, Device> devices_;
    Handle next_ = 0;
};

}  // namespace hb::adapter
