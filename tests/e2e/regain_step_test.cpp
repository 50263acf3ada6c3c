// The real window in process, with the production serial adapter, against a real
// hbridge-sim process: line noise of every length puts the received stream out of
// step, and the program regains step by itself: replies decode again and an
// injected fault lights its panel. A clean run never purges. Bounds are generous
// waits, never speed targets. Usage: hbridge_regain_step_test SIM-PROGRAM
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>

#include "app/application.h"
#include "link/adapter/serial_adapter_driver.h"
#include "support/quiet_seams.h"
#include "support/sim_process.h"
#include "support/temp_dir.h"
#include "support/window_test.h"
#include "ui/widgets.h"

using namespace hb;

namespace {

std::string g_simProgram;

// Runs the event loop until the condition holds or the time is up. The bound
// only ends a wait that would never end: a loaded machine may take many times
// longer than usual.
bool waitFor(const std::function<bool()>& done, int ms = 30000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

class RegainStep : public ::testing::Test {
protected:
    test::TempDir tmp{"hbridge-step"};
    std::string adapters = tmp.path + "/adapters";
    adapter::SerialAdapterDriver driver{adapters};
    ui::QtWaiter waiter;
    test::CountingNotifier notifier;
    test::NoModal modal;
    test::NoFiles files;
    test::SimProcess sim;
    app::AppWindows windows;

    void SetUp() override {
        ASSERT_FALSE(tmp.path.empty());
        sim = test::startSim(g_simProgram, tmp.path + "/sim.log", adapters);
        ASSERT_GT(sim.pid, 0);
        windows = app::createWindows({driver, waiter, notifier, modal, files});
        windows.main->show();
    }
    void TearDown() override {
        windows = {};
        test::stopSim(sim);
    }
    app::TForm_Main& m() { return *windows.main; }
    // The newest received lines are all replies the program knows.
    bool inStep() {
        const QStringList lines = test::NamedParts(m()).widget<ui::Memo>("Memo_Rx").lines();
        if (lines.size() < 4) return false;
        for (qsizetype i = lines.size() - 4; i < lines.size(); ++i)
            if (lines[i].endsWith("->  ?")) return false;
        return true;
    }
};

TEST_F(RegainStep, AfterNoiseOfEveryLengthRepliesDecodeAndFaultsLightAgain) {
    // Connected, handshake done, the Kestro profile applied with its SPI reads, polling running.
    ASSERT_TRUE(waitFor([&] { return m().board().DaughterBoardCode == 1 && inStep(); }));
    ASSERT_TRUE(waitFor([&] { return m().boardLink().counters().RxCount > 60; }));
    EXPECT_EQ(m().boardLink().counters().PurgeCount, 0) << "a stream in step is never purged";
    EXPECT_EQ(m().statusText(0), " Board connected");

    QLabel* fault = &test::NamedParts(m()).widget<QLabel>("Panel_FAULT_OUTA");
    for (int junk = 1; junk <= 4; ++junk) {
        const int purges = m().boardLink().counters().PurgeCount;
        test::command(sim, "junk " + std::to_string(junk));
        ASSERT_TRUE(waitFor([&] { return m().boardLink().counters().PurgeCount > purges; }))
            << "junk " << junk << ": the stream never showed out of step";
        // A few ticks to settle, then the newest replies decode again.
        ASSERT_TRUE(waitFor([&] { return inStep(); })) << "junk " << junk << ": step not regained";
        test::command(sim, "fault a ot");
        EXPECT_TRUE(waitFor([&] { return ui::panelColor(fault) == ui::colors::Red; })) << "junk " << junk;
        test::command(sim, "fault clear");
        EXPECT_TRUE(waitFor([&] { return ui::panelColor(fault) != ui::colors::Red; })) << "junk " << junk;
    }
    EXPECT_EQ(m().statusText(0), " Board connected");
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: hbridge_regain_step_test SIM-PROGRAM\n");
        return 2;
    }
    g_simProgram = argv[1];
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    app::applyLook(app);
    return RUN_ALL_TESTS();
}
