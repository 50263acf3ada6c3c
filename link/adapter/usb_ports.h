// Real USB-serial ports as the system describes them: the device path, the USB
// product description, and what the USB descriptors say of the adapter. Plain C++.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "link/adapter/adapter_driver.h"

namespace hb::adapter {

struct PortCandidate {
    std::string location;     // device path
    std::string description;  // USB product description
    DeviceInfo info;          // from the USB descriptors; description as above
    std::string usbFolder{};  // the USB device's sysfs folder ("" when none)
};

// The indexes of every port whose description equals the one asked for, in order.
std::vector<size_t> portsByDescription(const std::vector<PortCandidate>& ports, const std::string& description);

// The adapter type code for a USB device release number (bcdDevice), where the
// chip family is known; otherwise the code that means "unknown type" (3).
uint32_t chipTypeFromRelease(uint16_t release);

// Device information from a USB device's descriptor folder in sysfs (idVendor,
// idProduct, serial, product, bcdDevice). Missing values are absent: no id
// without both ids, an empty serial.
DeviceInfo usbDescriptorInfo(const std::string& usbDeviceFolder);

// The USB device folder above a tty in sysfs (for example
// /sys/class/tty/ttyUSB0 leads to .../usb1/1-2), or "" when it has none.
std::string usbDeviceFolderOfTty(const std::string& ttyName, const std::string& sysRoot = "/sys");

// The vendor id of the adapters the program drives (their driver sees no others).
inline constexpr uint32_t kAdapterVendor = 0x0403;

// The serial ports under sysRoot (/sys/class/tty/<name> with a device behind
// it), as dev/<name>, in a stable order (ttyUSB2 before ttyUSB10). A port on a
// USB device is described by the device's USB product string, exactly as the
// device reports it; one whose USB device has no product string by
// fallback(name) (the port list of the toolkit, which reads udev's database). A
// port with no USB device above it has no description; ports of USB devices
// from another vendor are left out: the adapter's driver sees neither.
std::vector<PortCandidate> serialPortsInSysfs(const std::string& sysRoot, const std::string& devDir,
                                              const std::function<std::string(const std::string& name)>& fallback);

}  // namespace hb::adapter
