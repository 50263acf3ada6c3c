// Real USB-serial ports as the system describes them: the device path, the USB
// product description, and what the USB descriptors say of the adapter. Plain C++.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "link/adapter/adapter_driver.h"

namespace hb::adapter {

struct PortCandidate {
    std::string location;     // device path
    std::string description;  // USB product description
    DeviceInfo info;          // from the USB descriptors; description as above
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

}  // namespace hb::adapter
