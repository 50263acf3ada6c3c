#include <gtest/gtest.h>

#include <cmath>

#include "control/spi_history.h"
#include "monitor/axis_ticks.h"
#include "monitor/current_sweep.h"

using namespace hb;
using monitor::CurrentSweep;
using monitor::TemperatureHistory;

namespace {

TEST(CurrentSweepTest, StoresUpToTheCapacityAndPlotsWithTheWindowsFactors) {
    CurrentSweep s;
    s.formShow();
    EXPECT_EQ(s.SingleSweep, 1);
    for (int i = 0; i < 1001; ++i) s.Send_to_Iout_buffer(1.0f);
    EXPECT_EQ(s.SampleCount, 1000);  // the 1001st is dropped
    const auto batch = s.tick();
    EXPECT_TRUE(batch.clear);
    ASSERT_EQ(batch.points.size(), 1000u);
    EXPECT_FLOAT_EQ(static_cast<float>(batch.points[0].y), 0.79f);
    EXPECT_EQ(batch.points[999].x, 999);
    EXPECT_EQ(s.PlottedCount, 1000);  // a single sweep stays on the chart
    EXPECT_FALSE(s.tick().clear);
}

TEST(CurrentSweepTest, ContinuousSweepsStartAgainNearTheEnd) {
    CurrentSweep s;
    s.formShow();
    s.runStop();
    EXPECT_EQ(s.SingleSweep, 0);
    for (int i = 0; i < 996; ++i) s.Send_to_Iout_buffer(0.5f);
    s.tick();
    EXPECT_EQ(s.PlottedCount, 996);  // 996 is not above capacity - 4
    s.Send_to_Iout_buffer(0.5f);
    s.tick();
    EXPECT_EQ(s.PlottedCount, 0);  // 997: a new sweep begins
    EXPECT_TRUE(s.tick().clear);
}

TEST(CurrentSweepTest, RestartAndTheHiddenControls) {
    CurrentSweep s;
    s.formShow();
    for (int i = 0; i < 10; ++i) s.Send_to_Iout_buffer(1.0f);
    s.tick();
    s.restart();
    s.Send_to_Iout_buffer(2.0f);
    const auto b = s.tick();
    EXPECT_TRUE(b.clear);
    ASSERT_EQ(b.points.size(), 1u);
    EXPECT_EQ(b.points[0].x, 0);
    EXPECT_EQ(s.chooseSampleTime(1), 10);
    EXPECT_EQ(s.SampleCapacity, 100);
    s.Send_to_Iout_buffer(1.0f);
    s.Send_to_Iout_buffer(1.0f);
    EXPECT_EQ(s.tick().points[1].x, 10);  // x steps by the sample time factor
    s.single();
    EXPECT_EQ(s.singleIndicator, CurrentSweep::Indicator::Yellow);
    for (int i = 0; i < 100; ++i) s.Send_to_Iout_buffer(1.0f);
    s.tick();
    EXPECT_EQ(s.runIndicator, CurrentSweep::Indicator::Red);  // the single sweep ended
    EXPECT_EQ(s.singleIndicator, CurrentSweep::Indicator::Neutral);
}

TEST(TemperatureHistoryTest, RunsOf200Samples) {
    TemperatureHistory h;
    EXPECT_NEAR(TemperatureHistory::celsius(141), 1.47, 0.01);
    EXPECT_NEAR(TemperatureHistory::celsius(200), 117.2, 0.1);
    EXPECT_TRUE(h.tick().clear);  // nothing yet: cleared on every tick
    for (int i = 0; i < 200; ++i) h.AddTemperatureSample(141);
    h.AddTemperatureSample(0);  // dropped: 200 are stored
    const auto b = h.tick();
    ASSERT_EQ(b.points.size(), 200u);
    EXPECT_NEAR(b.points[199].x, 59.7, 1e-4);
    EXPECT_EQ(h.sampleCount, 0);  // the 200th resets at the same tick
    h.AddTemperatureSample(255);
    const auto next = h.tick();
    EXPECT_TRUE(next.clear);
    ASSERT_EQ(next.points.size(), 1u);
    EXPECT_EQ(next.points[0].x, 0);
    EXPECT_NEAR(next.points[0].y, 225, 0.01);
}

TEST(SpiHistoryTest, LineFormatFilterAndTheFiftyLineRule) {
    control::SpiHistoryLog log;
    EXPECT_EQ(control::SpiHistoryLog::line({3, 0x40, 0x00, 0x00, 0x1C}, "SPI reg Kestro"),
              " IN: <0x40, 0x00>      OUT: <0x00, 0x1C>     ->  SPI reg Kestro");
    // With the filter on from the start, an all-zero first reply is not logged.
    EXPECT_FALSE(log.add({3, 0, 0, 0, 0}, "x", 0, true).append);
    EXPECT_TRUE(log.add({3, 0x40, 0, 0, 0x1C}, "x", 0, true).append);
    EXPECT_FALSE(log.add({9, 0x40, 0, 0, 0x1C}, "x", 1, true).append);  // byte 0 is not compared
    EXPECT_TRUE(log.add({3, 0x40, 0, 0x10, 0x1C}, "x", 1, true).append);
    EXPECT_TRUE(log.add({3, 0x40, 0, 0, 0x1C}, "x", 2, true).append);  // equal to the one before: logged again
    EXPECT_TRUE(log.add({3, 0x40, 0, 0, 0x1C}, "x", 3, false).append);  // filter off: every reply
    const auto full = log.add({3, 0x41, 0, 0, 0}, "x", 50, false);
    EXPECT_TRUE(full.clearFirst);
    EXPECT_TRUE(log.add({3, 0x41, 0, 0, 0}, "x", 0, false).append);
}

TEST(AxisTicksTest, RangesEndOnRoundStepsAndLabelsNeedNoMoreDecimalsThanTheStep) {
    struct Case {
        double min, max, minStep;
        double shownMin, shownMax, step;
        int decimals;
    };
    for (const Case& c : {// Ranges that already end on a round step stay as they are.
                          Case{0, 130, 0, 0, 130, 10, 0}, Case{-40, 200, 0, -40, 200, 20, 0},
                          Case{0, 1000, 1, 0, 1000, 100, 0}, Case{0, 24, 1, 0, 24, 2, 0}, Case{0, 1, 0, 0, 1, 0.1, 1},
                          Case{0, 0.3, 0, 0, 0.3, 0.05, 2},
                          // A rubber-band zoom widens to the round steps around it.
                          Case{3.59447, 83.4716, 0, 0, 100, 20, 0}, Case{0.7801, 0.7893, 0, 0.78, 0.79, 0.002, 3},
                          Case{-0.013, 0.0041, 0, -0.015, 0.005, 0.005, 3},
                          Case{12.3, 14.1, 1, 12, 15, 1, 0},   // whole seconds at least
                          Case{0, 25, 0, 0, 25, 5, 0},         // 13 steps of 2 would not end on 25
                          Case{5, 5, 0, 5, 6, 1, 0}, Case{5.5, 5.5, 1, 5, 6, 1, 0}}) {  // an empty range
        const monitor::AxisTicks t = monitor::roundAxis(c.min, c.max, c.minStep);
        const std::string at = std::to_string(c.min) + ".." + std::to_string(c.max);
        EXPECT_NEAR(t.min, c.shownMin, 1e-12) << at;
        EXPECT_NEAR(t.max, c.shownMax, 1e-12) << at;
        EXPECT_DOUBLE_EQ(t.step, c.step) << at;
        EXPECT_EQ(t.intervals, static_cast<int>(std::lround((c.shownMax - c.shownMin) / c.step))) << at;
        EXPECT_EQ(t.decimals, c.decimals) << at;
    }
}

}  // namespace
