#include "link/adapter/serial_adapter_driver.h"

#include <QSerialPortInfo>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <cstring>

#include "link/adapter/custom_baud.h"

namespace hb::adapter {
namespace {

speed_t standardSpeed(int32_t baud) {
    switch (baud) {
        case 300: return B300;
        case 600: return B600;
        case 1200: return B1200;
        case 2400: return B2400;
        case 4800: return B4800;
        case 9600: return B9600;
        case 19200: return B19200;
        case 38400: return B38400;
        case 57600: return B57600;
        case 115200: return B115200;
        case 230400: return B230400;
        case 460800: return B460800;
        case 921600: return B921600;
        default: return 0;
    }
}

int elapsedMs(std::chrono::steady_clock::time_point since) {
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count());
}

// The descriptor is gone or hung up (unplugged adapter, simulator stopped).
bool hungUp(int fd) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 0) < 0) return true;
    return (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

}  // namespace

SerialAdapterDriver::SerialAdapterDriver(std::string virtualRoot, PortAccess ports)
    : virtualRoot_(std::move(virtualRoot)), ports_(std::move(ports)) {
    setLookTimes(ChangeWatch::kFallbackMs, ChangeWatch::kSettleMs);
}

void SerialAdapterDriver::setLookTimes(int fallbackMs, int settleMs) {
    if (ports_.changesIn.empty()) return;
    std::vector<ChangeWatch::Folder> folders;
    for (const std::string& f : ports_.changesIn) folders.push_back({f, false, false});
    folders.push_back({virtualRoot_, true, true});
    watch_ = std::make_unique<ChangeWatch>(std::move(folders), fallbackMs, settleMs);
    nothingFor_.clear();
}

SerialAdapterDriver::~SerialAdapterDriver() {
    for (auto& [h, d] : devices_) {
        d.rx.reset();  // the reading thread stops before its descriptor closes
        closeSerialDevice(d.fd);
    }
}

SerialAdapterDriver::Device* SerialAdapterDriver::find(Handle h) {
    auto it = devices_.find(h);
    return it == devices_.end() ? nullptr : &it->second;
}

int openSerialDevice(const std::string& path, std::string* why) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int e = errno;
        *why = e == EACCES || e == EPERM ? kNoPermission : e == EBUSY ? kInUse : path + ": " + std::strerror(e);
        return -1;
    }
    termios t{};
    if (!isatty(fd) || tcgetattr(fd, &t) != 0) {
        ::close(fd);
        *why = path + ": not a serial port";
        return -1;
    }
    // One program at a time: a second one finds the adapter in use, as with the
    // vendor's driver. The lock keeps out programs that ask for it; exclusive
    // mode then refuses every further open of the port (EBUSY), so a terminal
    // program or `cat` cannot take bytes from under the program either.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        *why = kInUse;
        return -1;
    }
    if (ioctl(fd, TIOCEXCL) != 0) {
        ::close(fd);
        *why = path + ": exclusive mode refused: " + std::strerror(errno);
        return -1;
    }
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    tcsetattr(fd, TCSANOW, &t);
    return fd;
}

void closeSerialDevice(int fd) {
    if (fd < 0) return;
    // Exclusive mode belongs to the terminal, not to this descriptor: a terminal
    // kept open by someone else (the simulator's side) would stay closed to
    // everybody but root after we let go.
    ioctl(fd, TIOCNXCL);
    ::close(fd);
}

PortAccess systemPorts() {
    PortAccess a;
    a.list = [] {
        // The toolkit's port list (udev's model names) only where sysfs has no
        // product string, and then read once per listing.
        std::optional<std::map<std::string, std::string>> toolkit;
        auto fallback = [&toolkit](const std::string& name) {
            if (!toolkit) {
                toolkit.emplace();
                for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
                    (*toolkit)[info.portName().toStdString()] = info.description().toStdString();
            }
            const auto it = toolkit->find(name);
            return it == toolkit->end() ? std::string() : it->second;
        };
        return serialPortsInSysfs("/sys", "/dev", fallback);
    };
    a.open = openSerialDevice;
    a.changesIn = {"/dev"};
    a.eeprom = [](const std::string& usbFolder, std::string* why) { return ftdi::openUsbEepromBus(usbFolder, why); };
    return a;
}

namespace {

std::string notFound(const std::string& description) { return "no adapter \"" + description + "\" found"; }

}  // namespace

OpenFailure SerialAdapterDriver::lastOpenFailure() const {
    if (lastOpenError_.empty()) return OpenFailure::None;
    if (lastOpenError_ == kInUse) return OpenFailure::InUse;
    if (lastOpenError_ == kNoPermission) return OpenFailure::NoPermission;
    if (!nothingFor_.empty()) return OpenFailure::NoAdapter;
    return OpenFailure::Other;
}

bool SerialAdapterDriver::waitForAdapterChange(int timeoutMs) {
    if (watch_) return watch_->wait(timeoutMs);
    usleep(static_cast<useconds_t>(std::clamp(timeoutMs, 0, 200)) * 1000);  // nothing to watch: look again soon
    return true;
}

int SerialAdapterDriver::openByDescription(const std::string& description, Handle* handle) {
    // Nothing was there last time and nothing changed since: still nothing.
    if (watch_ && nothingFor_ == description && !watch_->due()) {
        lastOpenError_ = notFound(description);
        return kDeviceNotFound;
    }
    if (watch_) watch_->looked();
    nothingFor_.clear();
    bool anyMatch = false;
    Device dev;
    lastOpenError_.clear();
    std::string why;
    // Real USB-serial ports first, each matching one in turn (a second board is
    // reached when the first is held or refused), then virtual adapters.
    const std::vector<PortCandidate> ports = ports_.list ? ports_.list() : std::vector<PortCandidate>{};
    for (size_t i : portsByDescription(ports, description)) {
        anyMatch = true;
        dev.fd = ports_.open(ports[i].location, &why);
        if (dev.fd >= 0) {
            dev.info = ports[i].info;
            dev.info.description = description;
            dev.usbFolder = ports[i].usbFolder;
            break;
        }
        lastOpenError_ = why;
    }
    if (dev.fd < 0) {
        for (const VirtualAdapter& v : listVirtualAdapters(virtualRoot_, getuid())) {
            if (v.description != description) continue;
            anyMatch = true;
            dev.fd = openSerialDevice(v.tty, &why);
            if (dev.fd < 0) {
                lastOpenError_ = why;
                continue;
            }
            dev.isVirtual = true;
            dev.folder = v.folder;
            // An `info` that cannot be read, is not a small regular file, or holds junk gives no values.
            dev.info = parseInfo(readSmallFile(v.folder + "/info").value_or(""));
            dev.info.description = description;
            break;
        }
    }
    if (dev.fd < 0) {
        // Ports that exist but are held or refused are tried on every call: the
        // holder letting go or a permission granted makes no event of its own.
        if (!anyMatch) nothingFor_ = description;
        if (lastOpenError_.empty()) lastOpenError_ = notFound(description);
        return kDeviceNotFound;
    }
    lastOpenError_.clear();
    dev.rx = std::make_unique<RxPump>(dev.fd);
    *handle = ++next_;
    devices_[*handle] = std::move(dev);
    return kOk;
}

int SerialAdapterDriver::close(Handle h) {
    Device* d = find(h);
    if (!d) return kBadHandle;
    d->rx.reset();
    closeSerialDevice(d->fd);
    devices_.erase(h);
    return kOk;
}

int SerialAdapterDriver::setBaudRate(Handle h, int32_t baud) {
    Device* d = find(h);
    if (!d) return kBadHandle;
    if (baud <= 0) return kInvalidParameter;
    if (const speed_t s = standardSpeed(baud)) {
        termios t{};
        if (tcgetattr(d->fd, &t) != 0) return kIoError;
        cfsetispeed(&t, s);
        cfsetospeed(&t, s);
        return tcsetattr(d->fd, TCSANOW, &t) == 0 ? kOk : kIoError;
    }
    return setCustomBaud(d->fd, baud) ? kOk : kNotSupported;
}

int SerialAdapterDriver::setDataCharacteristics(Handle h, uint8_t dataBits, uint8_t stopBits, uint8_t parity) {
    Device* d = find(h);
    if (!d) return kBadHandle;
    if ((dataBits != kBits7 && dataBits != kBits8) || (stopBits != kStopBits1 && stopBits != kStopBits2) ||
        parity > kParitySpace)
        return kInvalidParameter;
    termios t{};
    if (tcgetattr(d->fd, &t) != 0) return kIoError;
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR);
    t.c_cflag |= dataBits == kBits7 ? CS7 : CS8;
    if (stopBits == kStopBits2) t.c_cflag |= CSTOPB;
    switch (parity) {
        case kParityOdd: t.c_cflag |= PARENB | PARODD; break;
        case kParityEven: t.c_cflag |= PARENB; break;
        case kParityMark: t.c_cflag |= PARENB | CMSPAR | PARODD; break;
        case kParitySpace: t.c_cflag |= PARENB | CMSPAR; break;
        default: break;
    }
    if (tcsetattr(d->fd, TCSANOW, &t) != 0) return kIoError;
    // Some devices (pseudo-terminals) keep 8 data bits and no parity: say so.
    termios now{};
    tcgetattr(d->fd, &now);
    const tcflag_t mask = CSIZE | CSTOPB | PARENB | PARODD | CMSPAR;
    return (now.c_cflag & mask) == (t.c_cflag & mask) ? kOk : kNotSupported;
}

int SerialAdapterDriver::setFlowControl(Handle h, uint16_t flow, uint8_t xon, uint8_t xoff) {
    Device* d = find(h);
    if (!d) return kBadHandle;
    termios t{};
    if (tcgetattr(d->fd, &t) != 0) return kIoError;
    t.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    if (flow == 0x0100) t.c_cflag |= CRTSCTS;  // RTS/CTS
    if (flow == 0x0400) {                      // XON/XOFF
        t.c_iflag |= IXON | IXOFF;
        t.c_cc[VSTART] = static_cast<cc_t>(xon);
        t.c_cc[VSTOP] = static_cast<cc_t>(xoff);
    }
    return tcsetattr(d->fd, TCSANOW, &t) == 0 ? kOk : kIoError;
}

int SerialAdapterDriver::purge(Handle h, uint32_t mask) {
    Device* d = find(h);
    if (!d) return kBadHandle;
    if (d->rx->hungUp() || hungUp(d->fd)) return kIoError;
    const bool rx = mask & kPurgeRx, tx = mask & kPurgeTx;
    if (!rx && !tx) return kOk;
    const bool flushed = tcflush(d->fd, rx && tx ? TCIOFLUSH : rx ? TCIFLUSH : TCOFLUSH) == 0;
    if (rx) d->rx->clear();
    return flushed ? kOk : kIoError;
}

int SerialAdapterDriver::getStatus(Handle h, uint32_t* rxQueue, uint32_t* txQueue, uint32_t* events) {
    Device* d = find(h);
    if (!d) return kBadHandle;
    if (d->rx->hungUp() || hungUp(d->fd)) return kIoError;
    int tx = 0;
    if (ioctl(d->fd, TIOCOUTQ, &tx) != 0) tx = 0;
    *rxQueue = static_cast<uint32_t>(d->rx->queued());
    *txQueue = static_cast<uint32_t>(tx);
    *events = d->rx->takeOverflow() ? kEventRxOverflow : 0;
    return kOk;
}

int SerialAdapterDriver::getQueueStatus(Handle h, uint32_t* rxQueue) {
    uint32_t tx = 0, ev = 0;
    return getStatus(h, rxQueue, &tx, &ev);
}

namespace {

// Moves count bytes with op (read or write) on a non-blocking descriptor, waiting
// for readiness up to timeoutMs in all. done counts what was moved.
template <class Op>
int transfer(int fd, uint32_t count, uint32_t* done, short events, int timeoutMs, Op op) {
    const auto start = std::chrono::steady_clock::now();
    while (*done < count) {
        const ssize_t n = op(*done);
        if (n > 0) {
            *done += static_cast<uint32_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return kIoError;
        const int left = timeoutMs - elapsedMs(start);
        if (left <= 0) break;
        pollfd p{fd, events, 0};
        if (::poll(&p, 1, left) <= 0) break;
        if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) return *done && events == POLLIN ? kOk : kIoError;
    }
    return kOk;
}

}  // namespace

int SerialAdapterDriver::read(Handle h, uint8_t* buffer, uint32_t count, uint32_t* got) {
    *got = 0;
    Device* d = find(h);
    if (!d) return kBadHandle;
    *got = static_cast<uint32_t>(d->rx->take(buffer, count, kReadTimeoutMs));
    return *got == 0 && d->rx->hungUp() ? kIoError : kOk;
}

int SerialAdapterDriver::write(Handle h, const uint8_t* data, uint32_t count, uint32_t* written) {
    *written = 0;
    Device* d = find(h);
    if (!d) return kBadHandle;
    if (hungUp(d->fd)) return kIoError;
    return transfer(d->fd, count, written, POLLOUT, kWriteTimeoutMs,
                    [&](uint32_t done) { return ::write(d->fd, data + done, count - done); });
}

int SerialAdapterDriver::getDeviceInfo(Handle h, DeviceInfo* info) {
    Device* d = find(h);
    if (!d) return kBadHandle;
    *info = d->info;
    return kOk;
}

namespace {

// The virtual adapter's EEPROM image: a regular file of our own with no other
// name (a hard link would let a write reach another file), never a link or a
// FIFO (opened without blocking), no larger than a user area can be. Its size
// goes to *size.
int openEeprom(const std::string& folder, int flags, uint32_t* size) {
    const int fd = ::open((folder + "/eeprom").c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid() || st.st_nlink != 1 ||
        st.st_size < 0 || static_cast<uint64_t>(st.st_size) > kMaxEepromSize) {
        ::close(fd);
        return -1;
    }
    *size = static_cast<uint32_t>(st.st_size);
    return fd;
}

}  // namespace

template <class Op>
int SerialAdapterDriver::onRealEeprom(const Device& d, Op op) {
    lastEepromError_.clear();
    if (!ftdi::chipByType(d.info.type)) {
        lastEepromError_ = "EEPROM user area: adapter chip type " + std::to_string(d.info.type) +
                           " is not one this program knows; nothing read or written";
        return kNotSupported;
    }
    std::string why = "EEPROM user area: no USB device behind this port";
    std::unique_ptr<ftdi::EepromBus> bus =
        ports_.eeprom && !d.usbFolder.empty() ? ports_.eeprom(d.usbFolder, &why) : nullptr;
    if (!bus) {
        lastEepromError_ = why;
        return kOtherError;
    }
    ftdi::UserArea area(*bus, d.info.type);
    const int status = op(area);
    lastEepromError_ = area.error();
    return status;
}

int SerialAdapterDriver::eeUserAreaSize(Handle h, uint32_t* size) {
    Device* d = find(h);
    if (!d) return kBadHandle;
    if (!d->isVirtual) return onRealEeprom(*d, [&](ftdi::UserArea& a) { return a.size(size); });
    const int fd = openEeprom(d->folder, O_RDONLY, size);
    if (fd < 0) return kOtherError;
    ::close(fd);
    return kOk;
}

int SerialAdapterDriver::eeUserAreaRead(Handle h, uint8_t* buffer, uint32_t count, uint32_t* got) {
    *got = 0;
    Device* d = find(h);
    if (!d) return kBadHandle;
    if (!d->isVirtual) return onRealEeprom(*d, [&](ftdi::UserArea& a) { return a.read(buffer, count, got); });
    uint32_t size = 0;
    const int fd = openEeprom(d->folder, O_RDONLY, &size);
    if (fd < 0) return kOtherError;
    const ssize_t n = ::pread(fd, buffer, std::min(count, size), 0);
    ::close(fd);
    if (n < 0) return kOtherError;
    *got = static_cast<uint32_t>(n);
    return kOk;
}

int SerialAdapterDriver::eeUserAreaWrite(Handle h, const uint8_t* data, uint32_t count) {
    Device* d = find(h);
    if (!d) return kBadHandle;
    if (!d->isVirtual) return onRealEeprom(*d, [&](ftdi::UserArea& a) { return a.write(data, count); });
    uint32_t size = 0;
    const int fd = openEeprom(d->folder, O_WRONLY, &size);
    if (fd < 0) return kOtherError;
    if (count > size) {
        ::close(fd);
        return kInvalidParameter;
    }
    const ssize_t n = ::pwrite(fd, data, count, 0);
    ::close(fd);
    return n == static_cast<ssize_t>(count) ? kOk : kOtherError;
}

}  // namespace hb::adapter
