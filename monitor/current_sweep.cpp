/*
 * Holds samples between the reply decoder and the chart. The add methods store into fixed arrays
 * up to a limit, and each tick hands over only the points stored since the previous tick, clearing
 * the chart when a run starts again at zero. The current sweep converts stored sense voltages with
 * its own copies of Kfact and Rsense, and either wraps or stops when it is full.
 */
#include "monitor/current_sweep.h"

namespace hb::monitor {

void CurrentSweep::Send_to_Iout_buffer(float us) {
    // Samples beyond SampleCapacity are dropped, so a finished single sweep keeps its points until
    // a restart.
    if (SampleCount < SampleCapacity && SampleCount < kBufferSize) buffer_[static_cast<std::size_t>(SampleCount++)] = us;
}

void CurrentSweep::formShow() {
    SampleTimeFactor = 1;
    SampleCount = 0;
    PlottedCount = 0;
    SingleSweep = 1;
}

PlotBatch CurrentSweep::tick() {
    PlotBatch batch;
    batch.clear = PlottedCount == 0;
    const float factor = Kfact / Rsense;  // the quotient first, as the window always did
    const int end = SampleCount;
    batch.points.reserve(static_cast<std::size_t>(end - PlottedCount));
    for (int i = PlottedCount; i < end; ++i) {
        const float y = static_cast<float>(buffer_[static_cast<std::size_t>(i)] * factor);
        batch.points.push_back({static_cast<double>(SampleTimeFactor) * i, y});
    }
    PlottedCount = end;
    // With capacity 1000 this fires once more than 996 points are plotted; a running sweep wraps
    // to zero, so the next tick clears the chart.
    if (PlottedCount > SampleCapacity - 4) {
        if (SingleSweep == 0) {
            SampleCount = PlottedCount = 0;
        } else if (PlottedCount >= SampleCapacity && runIndicator != Indicator::Red) {
            runIndicator = Indicator::Red;  // a single sweep has ended
            singleIndicator = Indicator::Neutral;
        }
    }
    return batch;
}

uint8_t CurrentSweep::chooseSampleTime(int itemIndex) {
    static constexpr uint8_t kFactors[] = {1, 10, 100};
    SampleTimeFactor = kFactors[itemIndex < 0 || itemIndex > 2 ? 0 : itemIndex];
    restart();
    // Set after the restart, so that x = factor × i stays within the 1000-wide axis: factor 10
    // allows 100 samples, with x running 0..990.
    SampleCapacity = kAxisMaximum / SampleTimeFactor;
    return SampleTimeFactor;
}

void CurrentSweep::runStop() {
    if (SingleSweep == 0) {
        SingleSweep = 1;  // the current sweep is the last
        return;
    }
    SingleSweep = 0;
    runIndicator = Indicator::Green;
    singleIndicator = Indicator::Neutral;
}

void CurrentSweep::single() {
    restart();
    SingleSweep = 1;
    singleIndicator = Indicator::Yellow;
    runIndicator = Indicator::Neutral;
}

void TemperatureHistory::AddTemperatureSample(uint8_t raw) {
    if (sampleCount < kCapacity) samples_[static_cast<std::size_t>(sampleCount++)] = raw;
}

float TemperatureHistory::celsius(uint8_t raw) { return static_cast<float>((raw * 5.0 / 255.0 - 2.75) * 100.0); }

PlotBatch TemperatureHistory::tick() {
    PlotBatch batch;
    batch.clear = plottedCount == 0;
    for (int i = plottedCount; i < sampleCount; ++i)
        batch.points.push_back({static_cast<double>(i * kTimeStep), celsius(samples_[static_cast<std::size_t>(i)])});
    plottedCount = sampleCount;
    if (plottedCount > kCapacity - 1) sampleCount = plottedCount = 0;
    return batch;
}

}  // namespace hb::monitor
