// The EEPROM user area of a real adapter's FTDI chip: the bytes between the end
// of the descriptor strings and the checksum word at the end of the EEPROM.
// The image is decoded with libftdi1 (checksum, strings); the user area's
// place follows from the string descriptors' places and lengths and from the
// chip. Writes change only the user area's words and the checksum word, and
// only after the whole image was read and decoded; the image is read back and
// compared afterwards. The transfers go through an EepromBus: on hardware,
// vendor control requests to the USB device through libusb, which leaves the
// port to the kernel's serial driver. Plain C++.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace hb::adapter::ftdi {

// The chip's EEPROM, word by word (a word address, little-endian words).
class EepromBus {
public:
    virtual ~EepromBus() = default;
    virtual bool readWord(uint16_t address, uint16_t* value, std::string* why) = 0;
    virtual bool writeWord(uint16_t address, uint16_t value, std::string* why) = 0;
};

// A chip the program knows, by the adapter type code (the driver interface's numbering).
struct Chip {
    uint32_t typeCode;
    const char* name;
    int libftdiType;     // enum ftdi_chip_type
    bool emptyString;    // an empty string descriptor (02 03) follows the serial number
    bool fixedSize;      // always 128 bytes; otherwise 128 or 256 (a 93C46 repeats itself)
};
const Chip* chipByType(uint32_t typeCode);

struct Layout {
    uint32_t size = 0;        // bytes in the EEPROM image
    uint32_t userOffset = 0;  // first byte of the user area
    uint32_t userSize = 0;    // bytes, up to the checksum word
};

// The checksum FTDI chips expect in the last word: over every word before it.
uint16_t checksumOf(const std::vector<uint8_t>& image);

// Checks and decodes a whole image: its checksum, libftdi1's decoding, and
// string descriptors that lie whole before the checksum word; then the user area.
std::optional<Layout> decodeImage(const Chip& chip, const std::vector<uint8_t>& image, std::string* why);

// The three user-area operations over a bus, returning adapter statuses
// (kOk, kNotSupported for a chip not known, kInvalidParameter for more bytes
// than the user area holds, kOtherError otherwise); error() says why.
class UserArea {
public:
    UserArea(EepromBus& bus, uint32_t typeCode) : bus_(bus), typeCode_(typeCode) {}
    int size(uint32_t* size);
    int read(uint8_t* buffer, uint32_t count, uint32_t* got);
    // Writes count bytes at the start of the user area; the rest of it stays.
    int write(const uint8_t* data, uint32_t count);
    const std::string& error() const { return error_; }

private:
    int load(std::vector<uint8_t>* image, Layout* layout);
    bool readImage(uint32_t size, std::vector<uint8_t>* image);
    EepromBus& bus_;
    uint32_t typeCode_;
    std::string error_;
};

// The bus of the USB device whose sysfs folder is given (busnum, devnum lead to
// devRoot/BBB/DDD), or nullptr with why. It claims no interface and detaches no
// driver: the serial port stays open and undisturbed.
std::unique_ptr<EepromBus> openUsbEepromBus(const std::string& usbFolder, std::string* why,
                                            const std::string& devRoot = "/dev/bus/usb");

}  // namespace hb::adapter::ftdi
