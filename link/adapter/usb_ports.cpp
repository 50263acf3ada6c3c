/*
 * Lists the tty devices under a sysfs root that have a device link, in natural name order, and for
 * each one finds the USB device above it to read its ids, serial number, product string and
 * release number. Ports with no USB device are kept with an unknown type and id. Ports whose known
 * vendor is not kAdapterVendor are left out. The product string, or the caller's fallback when
 * sysfs has none, becomes the description that portsByDescription matches, in listing order.
 */
#include "link/adapter/usb_ports.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <unistd.h>

#include "link/adapter/virtual_adapters.h"

namespace hb::adapter {
namespace {

// A one-line sysfs attribute without its line end; nullopt when absent.
std::optional<std::string> attribute(const std::string& folder, const char* name) {
    auto text = readSmallFile(folder + "/" + name);
    if (!text) return std::nullopt;
    while (!text->empty() && (text->back() == '\n' || text->back() == '\r')) text->pop_back();
    return text;
}

std::optional<uint32_t> hexAttribute(const std::string& folder, const char* name, size_t digits) {
    const auto text = attribute(folder, name);
    // A present attribute that strictNumber rejects gives nullopt, just as an absent one does.
    return text ? strictNumber(*text, 16, digits) : std::nullopt;
}

}  // namespace

std::vector<size_t> portsByDescription(const std::vector<PortCandidate>& ports, const std::string& description) {
    std::vector<size_t> out;
    // Indices come in listing order, and the result is empty when nothing matches;
    // openByDescription tries them in this order.
    for (size_t i = 0; i < ports.size(); ++i)
        if (ports[i].description == description) out.push_back(i);
    return out;
}

uint32_t chipTypeFromRelease(uint16_t release) {
    // The chip family by the device release number its EEPROM reports.
    switch (release) {
        case 0x0200: return 1;  // FT232AM
        case 0x0400: return 0;  // FT232BM
        case 0x0500: return 4;  // FT2232C
        case 0x0600: return 5;  // FT232R
        case 0x0700: return 6;  // FT2232H
        case 0x0800: return 7;  // FT4232H
        case 0x0900: return 8;  // FT232H
        case 0x1000: return 9;  // X series
        default: return 3;      // unknown
    }
}

DeviceInfo usbDescriptorInfo(const std::string& folder) {
    DeviceInfo info;
    const auto vendor = hexAttribute(folder, "idVendor", 4), product = hexAttribute(folder, "idProduct", 4);
    info.idKnown = vendor && product;
    // The vendor goes in the top 16 bits and the product in the low 16: vendor 0x1234 and product
    // 0x5678 give 0x12345678.
    info.id = info.idKnown ? (*vendor << 16) | *product : 0;
    info.serial = attribute(folder, "serial").value_or("");
    info.description = attribute(folder, "product").value_or("");
    const auto release = hexAttribute(folder, "bcdDevice", 4);
    // A missing or unparsable bcdDevice gives type 3, the same as an unknown release.
    info.type = release ? chipTypeFromRelease(static_cast<uint16_t>(*release)) : 3;
    // An FT232BM with its serial number turned off reports the FT232AM's release.
    if (release == 0x0200u && !attribute(folder, "serial")) info.type = 0;
    return info;
}

std::string usbDeviceFolderOfTty(const std::string& ttyName, const std::string& sysRoot) {
    char resolved[PATH_MAX];
    // An empty result means no USB device, and the caller then treats the port as built in.
    if (!realpath((sysRoot + "/class/tty/" + ttyName + "/device").c_str(), resolved)) return {};
    // Up from the interface to the USB device: the first folder with idVendor.
    std::string folder = resolved;
    // The search goes up at most four levels and never to a path no longer than sysRoot, so it
    // cannot leave the given tree.
    for (int up = 0; up < 4 && folder.size() > sysRoot.size(); ++up) {
        if (access((folder + "/idVendor").c_str(), F_OK) == 0) return folder;
        folder = folder.substr(0, folder.find_last_of('/'));
    }
    return {};
}

namespace {

// Names with their numbers compared as numbers: ttyUSB2 before ttyUSB10.
bool naturalLess(const std::string& a, const std::string& b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (std::isdigit(static_cast<unsigned char>(a[i])) && std::isdigit(static_cast<unsigned char>(b[j]))) {
            size_t ei = i, ej = j;
            while (ei < a.size() && std::isdigit(static_cast<unsigned char>(a[ei]))) ++ei;
            while (ej < b.size() && std::isdigit(static_cast<unsigned char>(b[ej]))) ++ej;
            const std::string na = a.substr(i, ei - i), nb = b.substr(j, ej - j);
            const size_t za = na.find_first_not_of('0'), zb = nb.find_first_not_of('0');
            const std::string ta = za == std::string::npos ? "" : na.substr(za);
            const std::string tb = zb == std::string::npos ? "" : nb.substr(zb);
            // Leading zeros are stripped first, so "007" and "7" compare equal; otherwise a longer
            // run is larger: "10" against "2" has size 2 against 1, so ttyUSB2 comes first.
            if (ta.size() != tb.size()) return ta.size() < tb.size();
            if (ta != tb) return ta < tb;
            i = ei;
            j = ej;
            continue;
        }
        if (a[i] != b[j]) return a[i] < b[j];
        ++i;
        ++j;
    }
    // Once one name runs out, the one with less left is smaller; equal remainders return false
    // both ways, as "a01" and "a1" do.
    return a.size() - i < b.size() - j;
}

}  // namespace

std::vector<PortCandidate> serialPortsInSysfs(const std::string& sysRoot, const std::string& devDir,
                                              const std::function<std::string(const std::string& name)>& fallback) {
    std::vector<std::string> names;
    const std::string classDir = sysRoot + "/class/tty";
    if (DIR* dir = opendir(classDir.c_str())) {
        while (const dirent* e = readdir(dir)) {
            const std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            struct stat st {};
            // Consoles and pseudo-terminals have no device behind them.
            if (stat((classDir + "/" + name + "/device").c_str(), &st) != 0) continue;
            names.push_back(name);
        }
        closedir(dir);
    }
    // Sorting makes the order of candidates independent of the order readdir returns.
    std::sort(names.begin(), names.end(), naturalLess);
    std::vector<PortCandidate> ports;
    for (const std::string& name : names) {
        PortCandidate p;
        p.location = devDir + "/" + name;
        const std::string usb = usbDeviceFolderOfTty(name, sysRoot);
        if (usb.empty()) {  // a built-in port: never the board's USB adapter
            p.info.type = 3;
            p.info.idKnown = false;
            ports.push_back(std::move(p));
            continue;
        }
        p.info = usbDescriptorInfo(usb);
        // A port is dropped only when its id is known and the vendor differs; a port with an
        // unknown id stays.
        if (p.info.idKnown && (p.info.id >> 16) != kAdapterVendor) continue;
        p.usbFolder = usb;
        const std::optional<std::string> product = attribute(usb, "product");
        // The fallback is called only when sysfs has no product string; with no fallback the
        // description is empty.
        p.description = product ? *product : (fallback ? fallback(name) : std::string());
        p.info.description = p.description;
        ports.push_back(std::move(p));
    }
    return ports;
}

}  // namespace hb::adapter
