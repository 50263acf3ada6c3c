#include "link/adapter/ftdi_eeprom.h"

#include <fcntl.h>
#include <ftdi.h>
#include <libusb.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "link/adapter/adapter_driver.h"
#include "link/adapter/virtual_adapters.h"

namespace hb::adapter::ftdi {
namespace {

constexpr Chip kChips[] = {
    {0, "FT232BM", TYPE_BM, false, true},       {1, "FT232AM", TYPE_AM, false, true},
    {4, "FT2232C", TYPE_2232C, true, false},    {5, "FT232R", TYPE_R, true, true},
    {6, "FT2232H", TYPE_2232H, true, false},    {7, "FT4232H", TYPE_4232H, true, false},
    {8, "FT232H", TYPE_232H, true, false},
};

constexpr uint32_t kStringPointers = 0x0E;  // manufacturer, product, serial: offset and length bytes

uint16_t wordAt(const std::vector<uint8_t>& image, size_t byte) {
    return static_cast<uint16_t>(image[byte] | (image[byte + 1] << 8));
}

// A libftdi1 context for image work only. Its image functions insist on a
// device handle though they never use one: a stand-in is set for them and
// taken away before the context is freed.
class ImageContext {
public:
    ImageContext() : ctx_(ftdi_new()) {}
    ~ImageContext() {
        if (!ctx_) return;
        ctx_->usb_dev = nullptr;
        ftdi_free(ctx_);
    }
    ImageContext(const ImageContext&) = delete;
    ImageContext& operator=(const ImageContext&) = delete;
    ftdi_context* get() { return ctx_; }
    void standIn() { ctx_->usb_dev = reinterpret_cast<libusb_device_handle*>(&standIn_); }

private:
    ftdi_context* ctx_;
    int standIn_ = 0;
};

}  // namespace

const Chip* chipByType(uint32_t typeCode) {
    for (const Chip& c : kChips)
        if (c.typeCode == typeCode) return &c;
    return nullptr;
}

uint16_t checksumOf(const std::vector<uint8_t>& image) {
    uint16_t sum = 0xAAAA;
    for (size_t i = 0; i + 2 < image.size(); i += 2) {
        sum ^= wordAt(image, i);
        sum = static_cast<uint16_t>((sum << 1) | (sum >> 15));
    }
    return sum;
}

std::optional<Layout> decodeImage(const Chip& chip, const std::vector<uint8_t>& image, std::string* why) {
    const uint32_t size = static_cast<uint32_t>(image.size());
    if (size != 128 && size != 256) {
        *why = "EEPROM of " + std::to_string(size) + " bytes: not a size this program knows";
        return std::nullopt;
    }
    if (checksumOf(image) != wordAt(image, size - 2)) {
        *why = "EEPROM checksum wrong (blank or damaged EEPROM): nothing written";
        return std::nullopt;
    }
    // libftdi1 decodes the image as the chip would. Its decoder takes the image
    // size from a built image, so one is built first for the same chip and size.
    ImageContext ftdi;
    if (!ftdi.get()) {
        *why = "libftdi could not start";
        return std::nullopt;
    }
    // The sizing image is built as for an FT2232H (the same sizes; its builder
    // prints nothing), then the real image is decoded as the chip's.
    ftdi.get()->type = TYPE_2232H;
    ftdi.standIn();
    int builtSize = 0;
    const bool sized = ftdi_eeprom_initdefaults(ftdi.get(), nullptr, nullptr, nullptr) == 0 &&
                       ftdi_set_eeprom_value(ftdi.get(), CHIP_TYPE, size == 128 ? 0x46 : 0x56) == 0 &&
                       ftdi_eeprom_build(ftdi.get()) >= 0 &&
                       ftdi_get_eeprom_value(ftdi.get(), CHIP_SIZE, &builtSize) == 0 &&
                       builtSize == static_cast<int>(size);
    ftdi.get()->type = static_cast<ftdi_chip_type>(chip.libftdiType);
    if (!sized || ftdi_set_eeprom_buf(ftdi.get(), image.data(), static_cast<int>(size)) != 0 ||
        ftdi_eeprom_decode(ftdi.get(), 0) != 0) {
        *why = std::string("libftdi could not decode the EEPROM: ") + ftdi_get_error_string(ftdi.get());
        return std::nullopt;
    }
    // Where the strings end: each pointer is an offset (with the EEPROM's size
    // bits above) and a length in bytes, header included.
    uint32_t end = 0;
    for (uint32_t s = 0; s < 3; ++s) {
        const uint32_t offset = image[kStringPointers + 2 * s] & (size - 1), length = image[kStringPointers + 2 * s + 1];
        if (length == 0) continue;
        if (length < 2 || length % 2 || offset % 2 || offset < kStringPointers + 6 || offset + length > size - 2 ||
            image[offset] != length || image[offset + 1] != 0x03) {
            *why = "EEPROM string descriptors out of place: nothing written";
            return std::nullopt;
        }
        end = std::max(end, offset + length);
    }
    if (end == 0) {
        *why = "EEPROM without string descriptors: no user area";
        return std::nullopt;
    }
    if (chip.emptyString) end += 2;
    if (end > size - 2) end = size - 2;
    return Layout{size, end, size - 2 - end};
}

bool UserArea::readImage(uint32_t size, std::vector<uint8_t>* image) {
    image->assign(size, 0);
    for (uint32_t w = 0; w < size / 2; ++w) {
        uint16_t value = 0;
        if (!bus_.readWord(static_cast<uint16_t>(w), &value, &error_)) return false;
        (*image)[2 * w] = static_cast<uint8_t>(value);
        (*image)[2 * w + 1] = static_cast<uint8_t>(value >> 8);
    }
    return true;
}

int UserArea::load(std::vector<uint8_t>* image, Layout* layout) {
    error_.clear();
    const Chip* chip = chipByType(typeCode_);
    if (!chip) {
        error_ = "EEPROM user area: adapter chip type " + std::to_string(typeCode_) +
                 " is not one this program knows; nothing read or written";
        return kNotSupported;
    }
    if (!readImage(chip->fixedSize ? 128 : 256, image)) return kOtherError;
    // A 93C46 (128 bytes) answers the upper addresses with the lower ones.
    if (image->size() == 256 && std::equal(image->begin(), image->begin() + 128, image->begin() + 128))
        image->resize(128);
    const auto decoded = decodeImage(*chip, *image, &error_);
    if (!decoded) return kOtherError;
    *layout = *decoded;
    return kOk;
}

int UserArea::size(uint32_t* size) {
    std::vector<uint8_t> image;
    Layout layout;
    if (const int status = load(&image, &layout); status != kOk) return status;
    *size = layout.userSize;
    return kOk;
}

int UserArea::read(uint8_t* buffer, uint32_t count, uint32_t* got) {
    *got = 0;
    std::vector<uint8_t> image;
    Layout layout;
    if (const int status = load(&image, &layout); status != kOk) return status;
    *got = std::min(count, layout.userSize);
    std::copy_n(image.begin() + layout.userOffset, *got, buffer);
    return kOk;
}

int UserArea::write(const uint8_t* data, uint32_t count) {
    std::vector<uint8_t> before;
    Layout layout;
    if (const int status = load(&before, &layout); status != kOk) return status;
    if (count > layout.userSize) {
        error_ = "EEPROM user area holds " + std::to_string(layout.userSize) + " bytes, not " + std::to_string(count);
        return kInvalidParameter;
    }
    std::vector<uint8_t> after = before;
    std::copy_n(data, count, after.begin() + layout.userOffset);
    const uint16_t sum = checksumOf(after);
    after[layout.size - 2] = static_cast<uint8_t>(sum);
    after[layout.size - 1] = static_cast<uint8_t>(sum >> 8);
    // Only changed words are written, in aligned pairs (some chips keep the first
    // word of a pair until the second arrives), in address order: the checksum's
    // pair, the last one, goes last. A pair that reaches into the strings
    // rewrites that word with its own value.
    std::vector<uint16_t> pairs;
    for (uint32_t w = 0; w < layout.size / 2; ++w)
        if (wordAt(before, 2 * w) != wordAt(after, 2 * w) && (pairs.empty() || pairs.back() != (w & ~1u)))
            pairs.push_back(static_cast<uint16_t>(w & ~1u));
    for (uint16_t pair : pairs)
        for (uint16_t w : {pair, static_cast<uint16_t>(pair + 1)})
            if (!bus_.writeWord(w, wordAt(after, 2u * w), &error_)) {
                error_ = "EEPROM write failed at word " + std::to_string(w) + ": " + error_;
                return kOtherError;
            }
    std::vector<uint8_t> back;
    if (!readImage(layout.size, &back)) return kOtherError;
    if (back != after) {
        error_ = "EEPROM read back differs from what was written";
        return kOtherError;
    }
    return kOk;
}

namespace {

class UsbEepromBus : public EepromBus {
public:
    UsbEepromBus(libusb_context* ctx, libusb_device_handle* handle, int fd) : ctx_(ctx), handle_(handle), fd_(fd) {}
    ~UsbEepromBus() override {
        libusb_close(handle_);
        libusb_exit(ctx_);
        ::close(fd_);
    }
    bool readWord(uint16_t address, uint16_t* value, std::string* why) override {
        uint8_t bytes[2] = {};
        const int n = libusb_control_transfer(handle_, kVendorToHost, SIO_READ_EEPROM_REQUEST, 0, address, bytes, 2,
                                              kTimeoutMs);
        if (n != 2) return fail(n, why);
        *value = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
        return true;
    }
    bool writeWord(uint16_t address, uint16_t value, std::string* why) override {
        const int n = libusb_control_transfer(handle_, kHostToVendor, SIO_WRITE_EEPROM_REQUEST, value, address, nullptr,
                                              0, kTimeoutMs);
        return n == 0 || fail(n, why);
    }

private:
    static constexpr unsigned kTimeoutMs = 1000;
    // Vendor requests to the device itself (not to an interface): the kernel
    // passes them without the interface being claimed from the serial driver.
    static constexpr uint8_t kVendorToHost = static_cast<uint8_t>(LIBUSB_REQUEST_TYPE_VENDOR) |
                                             static_cast<uint8_t>(LIBUSB_RECIPIENT_DEVICE) |
                                             static_cast<uint8_t>(LIBUSB_ENDPOINT_IN);
    static constexpr uint8_t kHostToVendor = static_cast<uint8_t>(LIBUSB_REQUEST_TYPE_VENDOR) |
                                             static_cast<uint8_t>(LIBUSB_RECIPIENT_DEVICE) |
                                             static_cast<uint8_t>(LIBUSB_ENDPOINT_OUT);
    static bool fail(int n, std::string* why) {
        *why = n == LIBUSB_ERROR_ACCESS ? "the system refused the request to the USB device"
                                        : std::string("USB request failed: ") + libusb_strerror(n);
        return false;
    }
    libusb_context* ctx_;
    libusb_device_handle* handle_;
    int fd_;
};

}  // namespace

std::unique_ptr<EepromBus> openUsbEepromBus(const std::string& usbFolder, std::string* why, const std::string& devRoot) {
    auto number = [&](const char* name) -> std::optional<uint32_t> {
        auto text = readSmallFile(usbFolder + "/" + name);
        if (!text) return std::nullopt;
        while (!text->empty() && (text->back() == '\n' || text->back() == ' ')) text->pop_back();
        return strictNumber(*text, 10, 3);
    };
    const auto bus = number("busnum"), dev = number("devnum");
    if (!bus || !dev) {
        *why = "the adapter's USB device is not known to the system";
        return nullptr;
    }
    char path[64];
    std::snprintf(path, sizeof path, "%s/%03u/%03u", devRoot.c_str(), *bus, *dev);
    const int fd = ::open(path, O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        const int e = errno;
        *why = std::string(path) + (e == EACCES || e == EPERM
                                        ? ": no permission for the adapter's USB device: log in at the seat"
                                        : std::string(": ") + std::strerror(e));
        return nullptr;
    }
    // No enumeration of the system's devices: only this one, through its descriptor.
    libusb_set_option(nullptr, LIBUSB_OPTION_NO_DEVICE_DISCOVERY);
    libusb_context* ctx = nullptr;
    libusb_device_handle* handle = nullptr;
    int r = libusb_init(&ctx);
    if (r == 0) r = libusb_wrap_sys_device(ctx, static_cast<intptr_t>(fd), &handle);
    if (r != 0) {
        *why = std::string("USB access failed: ") + libusb_strerror(r);
        if (ctx) libusb_exit(ctx);
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<UsbEepromBus>(ctx, handle, fd);
}

}  // namespace hb::adapter::ftdi
