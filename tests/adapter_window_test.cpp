// The main window with the production adapter, on virtual adapters published
// in a private folder: what the window tells the user about the adapter.
#include <gtest/gtest.h>

#include <QLabel>
#include <sys/stat.h>

#include "link/adapter/serial_adapter_driver.h"
#include "sim/virtual_port.h"
#include "support/capabilities.h"
#include "support/temp_dir.h"
#include "support/window_harness.h"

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
                                                                  adapter::openSerialDevice, {tmp.path}}};
    RecordingWaiter waiter;
    RecordingNotifier notifier;
    RecordingModal modal;
    ScriptedFilePrompt files;
    app::AppWindows windows = app::createWindows({driver, waiter, notifier, modal, files});
    app::TForm_Main& m = *windows.main;

    QString tip(const char* name) const {
        auto* w = m.findChild<QWidget*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w ? w->toolTip() : QString();
    }
    // The three places that show the connection state carry the same tool tip.
    QString tips() const {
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

}  // namespace
