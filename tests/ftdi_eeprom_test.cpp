// The EEPROM user area of real FTDI chips, against images made by libftdi1's
// own image builder and a stand-in for the USB device that holds them.
#include "link/adapter/ftdi_eeprom.h"

#include <ftdi.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>

#include "link/adapter/adapter_driver.h"
#include "support/capabilities.h"
#include "support/ftdi_images.h"
#include "support/temp_dir.h"

using namespace hb::adapter;
using namespace hb::adapter::ftdi;
using hb::test::buildImage;
using hb::test::FakeEeprom;
using hb::test::Strings;

namespace {

// What libftdi1 decodes from an image: nullopt when it refuses it.
std::optional<Strings> decodedStrings(int libftdiType, const std::vector<uint8_t>& image) {
    auto built = buildImage(libftdiType, image.size() == 128 ? 0x46 : 0x56, {"x", "x", "x"});  // sets the size
    ftdi_context* ctx = ftdi_new();
    int standIn = 0;
    ctx->type = static_cast<ftdi_chip_type>(libftdiType);
    ctx->usb_dev = reinterpret_cast<libusb_device_handle*>(&standIn);
    ftdi_eeprom_initdefaults(ctx, nullptr, nullptr, nullptr);
    ftdi_set_eeprom_value(ctx, CHIP_TYPE, image.size() == 128 ? 0x46 : 0x56);
    ftdi_eeprom_build(ctx);
    std::optional<Strings> out;
    char m[128] = {}, p[128] = {}, s[128] = {};
    if (built && ftdi_set_eeprom_buf(ctx, image.data(), static_cast<int>(image.size())) == 0 &&
        ftdi_eeprom_decode(ctx, 0) == 0 && ftdi_eeprom_get_strings(ctx, m, 128, p, 128, s, 128) == 0)
        out = Strings{m, p, s};
    ctx->usb_dev = nullptr;
    ftdi_free(ctx);
    return out;
}

struct ChipCase {
    uint32_t typeCode;
    int libftdiType;
    std::vector<int> eepromChips;  // the EEPROM parts the chip is used with
};
const ChipCase kChipCases[] = {
    {0, TYPE_BM, {0x46}},           {1, TYPE_AM, {0x46}},           {4, TYPE_2232C, {0x46, 0x56}},
    {5, TYPE_R, {0x46}},            {6, TYPE_2232H, {0x46, 0x56}},  {7, TYPE_4232H, {0x46, 0x56}},
    {8, TYPE_232H, {0x46, 0x56}},
};

// The longest product string the builder accepts with the given other strings.
Strings longest(int libftdiType, int eepromChip) {
    Strings s{"FTDI", "H", "A1B2C3D4"};
    while (buildImage(libftdiType, eepromChip, {s.manufacturer, s.product + "x", s.serial})) s.product += "x";
    return s;
}

}  // namespace

// Where the user area lies for the board's strings (FTDI, H-Bridge, an
// 8-character serial) on a 93C46: after the serial number's descriptor (and the
// empty descriptor some chips keep after it), up to the checksum word.
TEST(FtdiEeprom, TheUserAreaLiesBetweenTheStringsAndTheChecksum) {
    struct Row {
        uint32_t typeCode;
        int libftdiType;
        uint32_t offset, size;
    };
    const Row rows[] = {
        {0, TYPE_BM, 0x42, 60},    {1, TYPE_AM, 0x42, 60},    {4, TYPE_2232C, 0x46, 56}, {5, TYPE_R, 0x48, 54},
        {6, TYPE_2232H, 0x4A, 52}, {7, TYPE_4232H, 0x4A, 52}, {8, TYPE_232H, 0x50, 46},
    };
    for (const Row& r : rows) {
        const auto image = buildImage(r.libftdiType, 0x46, {"FTDI", "H-Bridge", "A1B2C3D4"});
        ASSERT_TRUE(image) << r.typeCode;
        std::string why;
        const auto layout = decodeImage(*chipByType(r.typeCode), *image, &why);
        ASSERT_TRUE(layout) << r.typeCode << ": " << why;
        EXPECT_EQ(layout->size, 128u);
        EXPECT_EQ(layout->userOffset, r.offset) << r.typeCode;
        EXPECT_EQ(layout->userSize, r.size) << r.typeCode;
        FakeEeprom bus;
        bus.image = *image;
        uint32_t size = 0;
        EXPECT_EQ(UserArea(bus, r.typeCode).size(&size), kOk);
        EXPECT_EQ(size, r.size) << r.typeCode;
    }
}

// Every chip, both EEPROM sizes where the chip takes them, strings from one
// character to the longest the builder accepts: a write fills the whole user
// area, and afterwards the image still decodes with the same strings, every byte
// outside the user area and the checksum word is as it was, and only the
// user area's words and the checksum's were changed.
TEST(FtdiEeprom, AWriteChangesOnlyTheUserAreaAndKeepsTheImageValid) {
    for (const ChipCase& c : kChipCases)
        for (int part : c.eepromChips)
            for (const Strings& s : {Strings{"F", "H", "1"}, Strings{"FTDI", "H-Bridge", "A1B2C3D4"},
                                     Strings{"Maker", "H-Bridge board", "SER-0123456789"}, longest(c.libftdiType, part)}) {
                const std::string name = std::to_string(c.typeCode) + "/" + std::to_string(part) + "/" + s.product;
                const auto image = buildImage(c.libftdiType, part, s);
                ASSERT_TRUE(image) << name;
                FakeEeprom bus;
                bus.image = *image;
                UserArea area(bus, c.typeCode);
                uint32_t size = 0;
                ASSERT_EQ(area.size(&size), kOk) << name << ": " << area.error();
                std::string why;
                const Layout layout = *decodeImage(*chipByType(c.typeCode), *image, &why);
                EXPECT_EQ(layout.size, image->size()) << name;
                std::vector<uint8_t> data(size);
                for (uint32_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(0xA5 ^ (i * 7));
                ASSERT_EQ(area.write(data.data(), size), kOk) << name << ": " << area.error();

                const auto strings = decodedStrings(c.libftdiType, bus.image);
                ASSERT_TRUE(strings) << name << ": libftdi refuses the written image";
                EXPECT_EQ(strings->manufacturer, s.manufacturer) << name;
                EXPECT_EQ(strings->product, s.product) << name;
                EXPECT_EQ(strings->serial, s.serial) << name;
                for (uint32_t i = 0; i < layout.size - 2; ++i) {
                    const bool user = i >= layout.userOffset && i < layout.userOffset + size;
                    EXPECT_EQ(bus.image[i], user ? data[i - layout.userOffset] : (*image)[i]) << name << " byte " << i;
                }
                std::set<uint16_t> changed;
                for (uint16_t w = 0; w < layout.size / 2; ++w)
                    if (bus.image[2 * w] != (*image)[2 * w] || bus.image[2 * w + 1] != (*image)[2 * w + 1])
                        changed.insert(w);
                for (uint16_t w : changed)
                    EXPECT_TRUE(w == layout.size / 2 - 1 || (2u * w >= layout.userOffset && 2u * w < layout.size - 2))
                        << name << " word " << w;

                uint8_t back[256] = {};
                uint32_t got = 0;
                ASSERT_EQ(area.read(back, sizeof back, &got), kOk);
                EXPECT_EQ(std::vector<uint8_t>(back, back + got), data) << name;
            }
}

// A short write leaves the rest of the user area as it was; the checksum word
// is written after the words it covers.
TEST(FtdiEeprom, AShortWriteKeepsTheRestAndWritesTheChecksumLast) {
    const auto image = buildImage(TYPE_R, 0x46, {"FTDI", "H-Bridge", "A1B2C3D4"});
    FakeEeprom bus;
    bus.image = *image;
    UserArea area(bus, 5);
    const uint8_t all[54] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    ASSERT_EQ(area.write(all, sizeof all), kOk) << area.error();
    bus.written.clear();
    const uint8_t three[3] = {0xEE, 0xDD, 0xCC};
    ASSERT_EQ(area.write(three, 3), kOk) << area.error();
    uint8_t back[64];
    uint32_t got = 0;
    ASSERT_EQ(area.read(back, sizeof back, &got), kOk);
    ASSERT_EQ(got, 54u);
    EXPECT_EQ(std::vector<uint8_t>(back, back + 6), (std::vector<uint8_t>{0xEE, 0xDD, 0xCC, 4, 5, 6}));
    ASSERT_FALSE(bus.written.empty());
    EXPECT_EQ(bus.written.back(), 63);  // the checksum word
    EXPECT_EQ(bus.written.front(), 0x48 / 2);
    EXPECT_TRUE(decodedStrings(TYPE_R, bus.image));
}

// What is refused changes nothing: a damaged or blank image, strings that lie
// where they cannot, a chip the program does not know, more bytes than fit.
TEST(FtdiEeprom, WhatIsRefusedWritesNothing) {
    const auto good = *buildImage(TYPE_R, 0x46, {"FTDI", "H-Bridge", "A1B2C3D4"});
    auto badSum = good;
    badSum[0x50] ^= 0x01;
    auto blank = std::vector<uint8_t>(128, 0xFF);
    auto strayString = good;  // the serial's pointer runs into the checksum; checksum made right again
    strayString[0x12] = 0x80 | 0x70;
    const uint16_t sum = checksumOf(strayString);
    strayString[126] = static_cast<uint8_t>(sum);
    strayString[127] = static_cast<uint8_t>(sum >> 8);
    struct Case {
        const char* name;
        std::vector<uint8_t> image;
        uint32_t typeCode;
        uint32_t count;
        int status;
        const char* why;
    };
    const Case cases[] = {
        {"bad checksum", badSum, 5, 4, kOtherError, "checksum"},
        {"blank EEPROM", blank, 5, 4, kOtherError, "checksum"},
        {"string out of place", strayString, 5, 4, kOtherError, "string"},
        {"FT100AX", good, 2, 4, kNotSupported, "type 2"},
        {"unknown type", good, 3, 4, kNotSupported, "type 3"},
        {"X series", good, 9, 4, kNotSupported, "type 9"},
        {"one byte too many", good, 5, 55, kInvalidParameter, "54 bytes"},
    };
    for (const Case& c : cases) {
        FakeEeprom bus;
        bus.image = c.image;
        UserArea area(bus, c.typeCode);
        const std::vector<uint8_t> data(c.count, 0x42);
        EXPECT_EQ(area.write(data.data(), c.count), c.status) << c.name;
        EXPECT_NE(area.error().find(c.why), std::string::npos) << c.name << ": " << area.error();
        EXPECT_TRUE(bus.written.empty()) << c.name;
        EXPECT_EQ(bus.image, c.image) << c.name;
        uint32_t size = 0;
        if (c.status != kInvalidParameter) {
            EXPECT_NE(area.size(&size), kOk) << c.name;
        }
    }
    FakeEeprom refused;  // the system refuses the USB requests: nothing is read or written
    refused.image = good;
    refused.refuses = true;
    UserArea area(refused, 5);
    uint8_t buffer[64];
    uint32_t got = 0;
    EXPECT_EQ(area.read(buffer, sizeof buffer, &got), kOtherError);
    EXPECT_NE(area.error().find("refused"), std::string::npos) << area.error();
    EXPECT_EQ(area.write(buffer, 4), kOtherError);
    EXPECT_EQ(refused.image, good);
}

// A write the EEPROM does not keep is found by reading back.
TEST(FtdiEeprom, AWriteThatDoesNotStickIsReported) {
    FakeEeprom bus;
    bus.image = *buildImage(TYPE_BM, 0x46, {"FTDI", "H-Bridge", "A1B2C3D4"});
    bus.ignoresWritesTo = 0x42 / 2 + 1;
    const uint8_t data[4] = {9, 8, 7, 6};
    EXPECT_EQ(UserArea(bus, 0).write(data, 4), kOtherError);
    UserArea again(bus, 0);
    uint32_t size = 0;
    EXPECT_NE(again.size(&size), kOk);  // the checksum no longer fits: the image is refused from now on
    EXPECT_NE(again.error().find("checksum"), std::string::npos);
}

// The USB device behind a port, found from its sysfs folder: what stops it
// being reached is said in words.
TEST(FtdiEeprom, TheUsbDeviceThatCannotBeReachedIsNamed) {
    hb::test::TempDir tmp{"hbridge-usbdev"};
    const std::string sys = tmp.path + "/usb1/1-2", dev = tmp.path + "/bus";
    std::filesystem::create_directories(sys);
    std::filesystem::create_directories(dev + "/001");
    std::string why;
    EXPECT_EQ(openUsbEepromBus(sys, &why, dev), nullptr);
    EXPECT_EQ(why, "the adapter's USB device is not known to the system");
    std::ofstream(sys + "/busnum") << "1\n";
    std::ofstream(sys + "/devnum") << "7\n";
    EXPECT_EQ(openUsbEepromBus(sys, &why, dev), nullptr);
    EXPECT_EQ(why, dev + "/001/007: No such file or directory");
    std::ofstream(dev + "/001/007") << "";
    ASSERT_EQ(chmod((dev + "/001/007").c_str(), 0), 0);
    {
        hb::test::WithoutCapabilities user({CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH});
        EXPECT_EQ(openUsbEepromBus(sys, &why, dev), nullptr);
    }
    EXPECT_EQ(why, dev + "/001/007: no permission for the adapter's USB device: log in at the seat");
    ASSERT_EQ(chmod((dev + "/001/007").c_str(), 0600), 0);
    EXPECT_EQ(openUsbEepromBus(sys, &why, dev), nullptr);  // not a USB device
    EXPECT_NE(why.find("USB access failed"), std::string::npos) << why;
}
