// FTDI EEPROM images as libftdi1's own builder makes them, and an EEPROM that
// stands in for the chip behind the USB device.
#pragma once

#include <ftdi.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "link/adapter/ftdi_eeprom.h"

namespace hb::test {

// An EEPROM on the far side of the USB device: a 93C46 (128 bytes) answers the
// addresses above its size with the ones below, as the real part does.
struct FakeEeprom : adapter::ftdi::EepromBus {
    std::vector<uint8_t> image;
    std::vector<uint16_t> written;               // word addresses, in order
    std::optional<uint16_t> ignoresWritesTo;     // a word that does not take writes
    bool refuses = false;                        // the system refuses every request
    int reads = 0;
    bool readWord(uint16_t a, uint16_t* v, std::string* why) override {
        if (refuses) return *why = "the system refused the request to the USB device", false;
        ++reads;
        const size_t at = (2u * a) % image.size();
        *v = static_cast<uint16_t>(image[at] | (image[at + 1] << 8));
        return true;
    }
    bool writeWord(uint16_t a, uint16_t v, std::string* why) override {
        if (refuses) return *why = "the system refused the request to the USB device", false;
        written.push_back(a);
        if (ignoresWritesTo == a) return true;
        const size_t at = (2u * a) % image.size();
        image[at] = static_cast<uint8_t>(v);
        image[at + 1] = static_cast<uint8_t>(v >> 8);
        return true;
    }
};

struct Strings {
    std::string manufacturer, product, serial;
};

// An image as libftdi1's builder makes it (its builder, like its decoder,
// wants a device handle it never uses: a stand-in is set and taken away).
inline std::optional<std::vector<uint8_t>> buildImage(int libftdiType, int eepromChip, Strings s) {
    ftdi_context* ctx = ftdi_new();
    int standIn = 0;
    ctx->type = static_cast<ftdi_chip_type>(libftdiType);
    ctx->usb_dev = reinterpret_cast<libusb_device_handle*>(&standIn);
    std::optional<std::vector<uint8_t>> out;
    int size = 0;
    if (ftdi_eeprom_initdefaults(ctx, s.manufacturer.data(), s.product.data(), s.serial.data()) == 0 &&
        ftdi_set_eeprom_value(ctx, CHIP_TYPE, eepromChip) == 0 && ftdi_eeprom_build(ctx) >= 0 &&
        ftdi_get_eeprom_value(ctx, CHIP_SIZE, &size) == 0) {
        out.emplace(size);
        ftdi_get_eeprom_buf(ctx, out->data(), size);
    }
    ctx->usb_dev = nullptr;
    ftdi_free(ctx);
    return out;
}

}  // namespace hb::test
