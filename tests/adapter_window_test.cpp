// The main window with the production adapter, on virtual adapters published
// in a private folder: what the window tells the user about the adapter.
#include <gtest/gtest.h>

#include <QLabel>
#include <fcntl.h>
#include <sys/stat.h>

#include "link/adapter/serial_adapter_driver.h"
#include "sim/virtual_port.h"
#include "support/capabilities.h"
#include "support/ftdi_images.h"
#include "support/temp_dir.h"
#include "support/window_test.h"

using namespace hb;
using namespace hb::test;

namespace {

class AdapterWindow : public ::testing::Test {
protected:
    TempDir tmp{"hbridge-win"};
    std::string root = tmp.path + "/adapters";
    // No real ports: only the virtual adapters of this test count, looked for
    // when something changes, as in the program.
    adapter::SerialAdapterDriver driver{root, adapter::PortAccess{[] { return std::vector<adapter::PortCandidate>{}; },
                                                                  adapter::openSerialDevice, {tmp.path}, {}}};
    RecordingWaiter waiter;
    RecordingNotifier notifier;
    RecordingModal modal;
    ScriptedFilePrompt files;
    app::AppWindows windows = app::createWindows({driver, waiter, notifier, modal, files});
    app::TForm_Main& m = *windows.main;
    NamedParts parts{m};

    QString tip(const char* name) const { return parts.widget<QWidget>(name).toolTip(); }
    // The three places that show the connection state carry the same tool tip.
    QString tips() const {
        // A tip shows only on a widget that takes the mouse.
        for (const char* name : {"Shape_LedBoard", "StatusPanel0", "Label_NoConnection"})
            EXPECT_FALSE(parts.widget<QWidget>(name).testAttribute(Qt::WA_TransparentForMouseEvents)) << name;
        const QString lamp = tip("Shape_LedBoard");
        EXPECT_EQ(tip("StatusPanel0"), lamp);
        EXPECT_EQ(tip("Label_NoConnection"), lamp);
        return lamp;
    }
};

// Absent, in use and refused all show the fixed red state; the tool tip says
// which it is, and an adapter that opens clears it.
TEST_F(AdapterWindow, TheToolTipSaysWhyTheAdapterCannotBeOpened) {
    m.OpenPort();
    EXPECT_EQ(m.statusText(0), " Board not connected");
    EXPECT_EQ(tips(), "no adapter with the description H-Bridge");

    sim::VirtualPort board;
    std::string error;
    ASSERT_TRUE(board.open("H-Bridge", {0, 0x04036001, "SIM1", "H-Bridge"}, 16, &error, root)) << error;

    adapter::SerialAdapterDriver other{root, adapter::PortAccess{}};
    adapter::Handle held = adapter::kInvalidHandle;
    ASSERT_EQ(other.openByDescription("H-Bridge", &held), adapter::kOk);
    m.OpenPort();
    EXPECT_EQ(m.statusText(0), " Board not connected");
    EXPECT_EQ(tips(), "in use by another program");
    other.close(held);

    ASSERT_EQ(chmod(board.slavePath().c_str(), 0), 0);
    {
        WithoutCapabilities user({CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER});
        m.OpenPort();
    }
    EXPECT_EQ(m.statusText(0), " Board not connected");
    EXPECT_EQ(tips(), "no permission: join the group dialout, or log in at the seat");

    ASSERT_EQ(chmod(board.slavePath().c_str(), 0600), 0);
    m.OpenPort();  // opens; nothing answers the board test
    EXPECT_EQ(m.statusText(0), " Board not responding...");
    EXPECT_EQ(tips(), "");
}

// A real adapter's EEPROM user area from the window: read and written through
// its USB device while the port stays open; when the system refuses the USB
// device, the received-frames log says so under the fixed failure line.
TEST(RealAdapterWindow, ReadAndWriteEeUseTheUsbDeviceAndSayWhyTheyFail) {
    FakeEeprom eeprom;
    eeprom.image = *buildImage(TYPE_R, 0x46, {"FTDI", "H-Bridge", "A1B2C3D4"});
    std::string refusal;  // "": the USB device opens
    adapter::PortAccess access;
    access.list = [] {
        adapter::DeviceInfo info{5, 0x04036001, "A1B2C3D4", "H-Bridge", true};
        return std::vector<adapter::PortCandidate>{{"/dev/ttyUSB0", "H-Bridge", info, "/sys/devices/usb1/1-1"}};
    };
    access.open = [](const std::string&, std::string*) { return ::open("/dev/null", O_RDWR | O_CLOEXEC); };
    access.eeprom = [&](const std::string& usb, std::string* why) -> std::unique_ptr<adapter::ftdi::EepromBus> {
        EXPECT_EQ(usb, "/sys/devices/usb1/1-1");
        if (!refusal.empty()) return *why = refusal, nullptr;
        struct Borrowed : adapter::ftdi::EepromBus {
            FakeEeprom& e;
            explicit Borrowed(FakeEeprom& x) : e(x) {}
            bool readWord(uint16_t a, uint16_t* v, std::string* w) override { return e.readWord(a, v, w); }
            bool writeWord(uint16_t a, uint16_t v, std::string* w) override { return e.writeWord(a, v, w); }
        };
        return std::make_unique<Borrowed>(eeprom);
    };
    adapter::SerialAdapterDriver driver{"/nonexistent", access};
    RecordingWaiter waiter;
    RecordingNotifier notifier;
    RecordingModal modal;
    ScriptedFilePrompt files;
    app::AppWindows windows = app::createWindows({driver, waiter, notifier, modal, files});
    app::TForm_Main& m = *windows.main;
    m.OpenPort();
    auto* memo = &NamedParts(m).widget<ui::Memo>("Memo_Rx");

    m.Button_ReadEEpromClick();
    ASSERT_EQ(memo->lines().value(0), "EEPROM user area = 54 bytes :") << memo->toPlainText().toStdString();
    memo->setPlainText(memo->toPlainText().replace("( 00 00 00", "( 12 AB 00"));
    m.Button_WriteEEpromClick();
    EXPECT_EQ(memo->lines().last(), "Write to EEPROM = OK");
    EXPECT_EQ(eeprom.image[0x48], 0x12);
    EXPECT_EQ(eeprom.image[0x49], 0xAB);

    refusal = "/dev/bus/usb/001/002: no permission for the adapter's USB device: log in at the seat";
    const auto before = eeprom.image;
    m.Button_ReadEEpromClick();
    EXPECT_EQ(memo->lines().mid(memo->lines().size() - 2),
              (QStringList{"EEPROM read failed!", QString::fromStdString(refusal)}));
    memo->setPlainText("( 01 02 )");
    m.Button_WriteEEpromClick();
    EXPECT_EQ(memo->lines().mid(memo->lines().size() - 2),
              (QStringList{"Write to EEPROM not successful !", QString::fromStdString(refusal)}));
    EXPECT_EQ(eeprom.image, before);
}

}  // namespace

